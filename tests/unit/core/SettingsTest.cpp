// Deployment settings, program paths and the browser's address check.
#include "core/Desktop.h"
#include "core/ProgramPaths.h"
#include "core/SiteSettings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

// The fixture changes three values: the catalogue address, Performer3 and Profile. Adding another
// key to it means changing the comparisons in the test that loads it.
const std::string kSitesFixture = std::string(SONGTAO_FIXTURES) + "/core/sites.ini";

// Two tests walk this list: one wants a built-in text for each key, the other wants each text
// unchanged by the fixture unless the fixture sets it. A key listed here without a built-in text
// therefore fails the first test.
const std::vector<QString> kTextKeys = { "DiscussionGroup", "Performer1", "Performer2", "Performer3", "Performer4",
    "Performer5", "Performer6", "Performer7", "Performer8", "FeedbackContact", "HotSearchNarrator", "LegalNotice",
    "Profile", "ContactNotice" };

} // namespace

TEST(SiteSettings, MissingFileGivesTheBuiltInValues)
{
    const SiteSettings builtIn = builtInSiteSettings();
    const SiteSettings loaded = loadSiteSettings(std::string(SONGTAO_BINARY_DIR) + "/no-such-sites.ini");
    EXPECT_EQ(loaded.CatalogueSite, builtIn.CatalogueSite);
    EXPECT_EQ(loaded.CatalogueDomain, builtIn.CatalogueDomain);
    EXPECT_EQ(loaded.DownloadSite, builtIn.DownloadSite);
    EXPECT_EQ(loaded.MakerSiteAddress, builtIn.MakerSiteAddress);
    EXPECT_EQ(loaded.texts, builtIn.texts);
    for (const std::string* address : { &builtIn.CatalogueSite, &builtIn.DownloadSite, &builtIn.MakerSiteAddress }) {
        // The built-in addresses must have the same form as loaded ones, a web scheme and no
        // closing slash, so code that uses them need not ask where they came from.
        EXPECT_TRUE(isWebAddress(*address)) << *address;
        EXPECT_NE(address->back(), '/') << *address;
    }
    for (const QString& key : kTextKeys)
        EXPECT_FALSE(builtIn.text(key).isEmpty()) << key.toStdString();
    // Qt treats a null and an empty QString as equal, so this accepts either for an unknown key.
    EXPECT_EQ(builtIn.text("NoSuchText"), QString());
}

TEST(SiteSettings, AKeyInTheFileReplacesOnlyItself)
{
    const SiteSettings builtIn = builtInSiteSettings();
    const SiteSettings loaded = loadSiteSettings(kSitesFixture);
    // The file begins with a byte-order mark and writes the address with a closing "/".
    EXPECT_EQ(loaded.CatalogueSite, "http://127.0.0.1:9999");
    EXPECT_EQ(loaded.CatalogueDomain, builtIn.CatalogueDomain);
    EXPECT_EQ(loaded.DownloadSite, builtIn.DownloadSite);
    EXPECT_EQ(loaded.MakerSiteAddress, builtIn.MakerSiteAddress);
    EXPECT_EQ(loaded.text("Performer3"), QStringLiteral("评书艺人"));
    // The expected text holds a real line break between the two lines, not a backslash and an "n".
    EXPECT_EQ(loaded.text("Profile"), QStringLiteral("第一行\n第二行"));
    for (const QString& key : kTextKeys) {
        // These two keys were compared with the fixture's own values above, so they are left out
        // here.
        if (key != "Performer3" && key != "Profile") {
            EXPECT_EQ(loaded.text(key), builtIn.text(key)) << key.toStdString();
        }
    }
}

TEST(ProgramPaths, FilesLieBesideTheProgram)
{
    // The folder is kept for the whole process, so each test sets it before asking for paths. The
    // closing slash is dropped, which leaves a single slash when a file name is joined on.
    setProgramDir("/opt/songtao/");
    EXPECT_EQ(programDir(), "/opt/songtao");
    EXPECT_EQ(besideProgram("data.ini"), "/opt/songtao/data.ini");
    setProgramDir("/srv/listen");
    EXPECT_EQ(besideProgram("config/temp.dat"), "/srv/listen/config/temp.dat");
}

TEST(ProgramPaths, UserFilesFollowTheChosenFolderAndDeploymentFilesStayWithTheProgram)
{
    // The program folder has to be set first, because setting it also resets the user folder, as
    // the end of this test shows.
    setProgramDir("/usr/lib/songtao");
    setUserFilesDir("/home/reader/.local/share/songtao/");
    EXPECT_EQ(userFilesDir(), "/home/reader/.local/share/songtao");
    EXPECT_EQ(besideProgram("data.ini"), "/home/reader/.local/share/songtao/data.ini");
    EXPECT_EQ(besideProgram("down"), "/home/reader/.local/share/songtao/down");
    // inProgramDir ignores the chosen user folder, while besideProgram follows it.
    EXPECT_EQ(inProgramDir("sites.ini"), "/usr/lib/songtao/sites.ini");
    EXPECT_EQ(inProgramDir("stations/feature-music.txt"), "/usr/lib/songtao/stations/feature-music.txt");
    // A new program folder brings the user's files back beside it until chosen again.
    setProgramDir("/srv/listen");
    EXPECT_EQ(besideProgram("config.ini"), "/srv/listen/config.ini");
}

TEST(ProgramPaths, UserFilesLeaveAProgramFolderThatCannotBeWritten)
{
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string.
    // After the call it holds the name of the new folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "songtao-paths-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path scratch(pattern);
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // cases run.
    std::ofstream(scratch / "a-file") << "x";
    const std::string data = "/home/reader/.local/share/songtao";
    struct Case {
        std::string folder;
        std::string expected;
        std::string problem;
    };
    // The problem texts come from strerror rather than literals, so they match the wording of the
    // system that runs the test. In the last case a plain file stands in the middle of the path,
    // which gives ENOTDIR and not ENOENT.
    const std::vector<Case> cases = {
        { scratch.string(), scratch.string(), "" },
        { (scratch / "missing").string(), data, std::strerror(ENOENT) },
        // A plain file is no folder, whatever its own permissions say.
        { (scratch / "a-file").string(), data, std::strerror(ENOTDIR) },
        { (scratch / "a-file" / "songtao").string(), data, std::strerror(ENOTDIR) },
    };
    for (const Case& c : cases) {
        // The folder itself comes back only when it has no write problem; otherwise the fallback
        // is returned as given.
        EXPECT_EQ(chooseUserFilesDir(c.folder, data), c.expected) << c.folder;
        EXPECT_EQ(folderWriteProblem(c.folder), c.problem) << c.folder;
    }
    std::filesystem::remove_all(scratch);
}

TEST(Desktop, OnlyWebAddressesGoToTheBrowser)
{
    struct Case {
        std::string address;
        bool expected;
    };
    // The scheme is compared without regard to letter case and must stand at the very first byte,
    // so a leading blank is refused. Nothing needs to follow the two slashes, and "httpx" shows
    // that a longer scheme does not pass.
    const std::vector<Case> cases = {
        { "http://127.0.0.1/book", true },
        { "https://127.0.0.1/", true },
        { "HTTP://127.0.0.1/", true },
        { "HttpS://127.0.0.1/", true },
        { "http:/127.0.0.1/", false },
        { "http://", true },
        { "mms://127.0.0.1/live", false },
        { "rtsp://127.0.0.1/live", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { " http://127.0.0.1/", false },
        { "", false },
        { "httpx://127.0.0.1/", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWebAddress(c.address), c.expected) << c.address;
}
