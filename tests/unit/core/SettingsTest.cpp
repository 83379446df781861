// Deployment settings, program paths and the browser's address check.
#include "core/Desktop.h"
#include "core/ProgramPaths.h"
#include "core/SiteSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kSitesFixture = std::string(SONGTAO_FIXTURES) + "/core/sites.ini";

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
        EXPECT_TRUE(isWebAddress(*address)) << *address;
        EXPECT_NE(address->back(), '/') << *address;
    }
    for (const QString& key : kTextKeys)
        EXPECT_FALSE(builtIn.text(key).isEmpty()) << key.toStdString();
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
    EXPECT_EQ(loaded.text("Profile"), QStringLiteral("第一行\n第二行"));
    for (const QString& key : kTextKeys) {
        if (key != "Performer3" && key != "Profile") {
            EXPECT_EQ(loaded.text(key), builtIn.text(key)) << key.toStdString();
        }
    }
}

TEST(ProgramPaths, FilesLieBesideTheProgram)
{
    setProgramDir("/opt/songtao/");
    EXPECT_EQ(programDir(), "/opt/songtao");
    EXPECT_EQ(besideProgram("data.ini"), "/opt/songtao/data.ini");
    setProgramDir("/srv/listen");
    EXPECT_EQ(besideProgram("config/temp.dat"), "/srv/listen/config/temp.dat");
}

TEST(Desktop, OnlyWebAddressesGoToTheBrowser)
{
    struct Case {
        std::string address;
        bool expected;
    };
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
