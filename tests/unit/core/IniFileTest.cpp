// INI files as the program keeps them beside itself: GBK bytes, Windows line ends when
// they come from an older copy, one key written at a time.
#include "core/IniFile.h"

#include "core/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives the bytes as stored, line ends included. A file that cannot be opened gives an empty
// string, just as an empty file does.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The order of a directory listing is unspecified, so comparing the result with a fixed list is
// reliable only while one name is expected.
std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Gives each test its own new folder and deletes it with everything inside afterwards, so tests
// can reuse names such as config.ini without meeting each other's files.
class IniFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // m_folder can take the path only after the call.
        std::string pattern = (fs::temp_directory_path() / "songtao-ini-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A copy of a fixture in the test's own folder, so writes never touch the original.
    std::string copyFixture(const std::string& name)
    {
        // copy_file throws when the target exists, so a test can copy a given fixture only once.
        const fs::path target = m_folder / name;
        fs::copy_file(fs::path(SONGTAO_FIXTURES) / "core" / name, target);
        return target.string();
    }

    fs::path m_folder;
};

// Section and key names are compared as GBK bytes, so the UTF-8 literals of this source are
// converted before use.
const std::string kLineSection = gbkFromUtf8("选择线路");
const std::string kLineKey = gbkFromUtf8("收听线路");
const std::string kNovels = gbkFromUtf8("有声小说");
const std::string kFavourites = gbkFromUtf8("收藏夹");

} // namespace

// Absence is not reported as an error: a missing file, section or key gives the same empty string,
// and a caller of readIniValue cannot tell which it was.
TEST_F(IniFileTest, MissingFileSectionOrKeyReadsEmpty)
{
    const std::string data = copyFixture("data.ini");
    EXPECT_EQ(readIniValue((m_folder / "absent.ini").string(), kLineSection, kLineKey), "");
    EXPECT_EQ(readIniValue(data, gbkFromUtf8("没有这节"), kLineKey), "");
    EXPECT_EQ(readIniValue(data, kLineSection, gbkFromUtf8("没有这键")), "");
    // Written by Windows with CR LF line ends; the CR is no part of the value.
    EXPECT_EQ(readIniValue(data, kLineSection, kLineKey), "t5");
}

TEST_F(IniFileTest, WriteKeepsTheRestOfTheFile)
{
    const std::string config = copyFixture("config.ini");
    const std::string favourites = readIniValue(config, kNovels, kFavourites);
    ASSERT_EQ(favourites, gbkFromUtf8("鬼吹灯|第3集|http://127.0.0.1/a.htm|http://127.0.0.1/a.jpg|,"));

    // The new record goes in front of the old ones within the same value, so the whole list is
    // read, extended and written back under one key.
    const std::string added = gbkFromUtf8("诛仙|第1集|http://127.0.0.1/b.htm|http://127.0.0.1/b.jpg|,") + favourites;
    ASSERT_TRUE(writeIniValue(config, kNovels, kFavourites, added));

    EXPECT_EQ(readIniValue(config, kNovels, kFavourites), added);
    EXPECT_EQ(readIniValue(config, kNovels, gbkFromUtf8("最近播放")), gbkFromUtf8("盗墓笔记"));
    EXPECT_EQ(readIniValue(config, gbkFromUtf8("其他"), gbkFromUtf8("音量")), "80");
    // The raw text shows what readIniValue cannot: whether the comment line survived and whether
    // the key stands there twice. First and last position being equal means one occurrence, as the
    // read above has already found the key.
    const std::string text = readFile(config);
    EXPECT_NE(text.find(gbkFromUtf8("; 收藏与设置")), std::string::npos) << "the comment line is kept";
    // The key is replaced, not written a second time.
    EXPECT_EQ(text.find(kFavourites + "="), text.rfind(kFavourites + "="));
}

TEST_F(IniFileTest, WriteCreatesTheFileAndChangesOnlyItsKey)
{
    const std::string path = (m_folder / "data.ini").string();
    ASSERT_TRUE(writeIniValue(path, kLineSection, kLineKey, "t190"));
    EXPECT_EQ(readIniValue(path, kLineSection, kLineKey), "t190");
    // A file made from nothing uses bare line feeds and has no blank line before its first
    // section.
    EXPECT_EQ(readFile(path), kLineSection.empty() ? "" : "[" + kLineSection + "]\n" + kLineKey + "=t190\n");

    ASSERT_TRUE(writeIniValue(path, kLineSection, kLineKey, "t5"));
    ASSERT_TRUE(writeIniValue(path, "other", "key", "v"));
    EXPECT_EQ(readIniValue(path, kLineSection, kLineKey), "t5");
    EXPECT_EQ(readIniValue(path, "other", "key"), "v");
    // A temporary file left by any of the three writes would appear as a second name.
    EXPECT_EQ(folderEntries(m_folder), std::vector<std::string> { "data.ini" }) << "no temporary file is left";
}

TEST_F(IniFileTest, GbkNamesAndValuesKeepTheirBytes)
{
    const std::string path = (m_folder / "config.ini").string();
    // 癆 is B0 41 and 癮 B0 61: names that differ only in the letter case of a second byte.
    const std::string first = "\xB0\x41";
    const std::string second = "\xB0\x61";
    // The value holds brackets, blanks and an equals sign. Only the first "=" of a line parts key
    // from value, so the later one stays in the value.
    const std::string value = gbkFromUtf8("第12集：天眼 [上] = 完");
    ASSERT_TRUE(writeIniValue(path, first, first, value));
    // If names were compared byte by byte without regard to ASCII letter case, 0x41 and 0x61 would
    // be equal, and this write would replace the value stored just before.
    ASSERT_TRUE(writeIniValue(path, second, second, "other"));
    EXPECT_EQ(readIniValue(path, first, first), value);
    EXPECT_EQ(readIniValue(path, second, second), "other");
    EXPECT_EQ(readIniValue(path, first, second), "");
}

TEST_F(IniFileTest, LongValueRoundTrips)
{
    const std::string path = copyFixture("config.ini");
    // Running numbers make the pieces differ, so a lost or repeated stretch shows in the
    // comparison. The first piece takes 11 bytes: 4 for 书名, 1 digit, 3 for |第, 1 digit and 2 for
    // the closing |, and the loop stops once 20,480 bytes are reached.
    std::string value;
    for (int i = 0; value.size() < 20 * 1024; ++i)
        value += gbkFromUtf8("书名") + std::to_string(i) + gbkFromUtf8("|第") + std::to_string(i) + "|,";
    ASSERT_TRUE(writeIniValue(path, kNovels, kFavourites, value));
    EXPECT_EQ(readIniValue(path, kNovels, kFavourites), value);
    EXPECT_EQ(readIniValue(path, gbkFromUtf8("其他"), gbkFromUtf8("音量")), "80");
    EXPECT_EQ(folderEntries(m_folder), std::vector<std::string> { "config.ini" });
}

TEST_F(IniFileTest, RefusedWritesLeaveTheFileAsItWas)
{
    const std::string config = copyFixture("config.ini");
    const std::string before = readFile(config);
    // Written as it is, this value would end its own line and open a section named evil. The key
    // a=b two lines below would read back as key a with the value b=v.
    EXPECT_FALSE(writeIniValue(config, kNovels, kFavourites, "one\r\n[evil]\r\nx=y"));
    EXPECT_FALSE(writeIniValue(config, kNovels, "", "v"));
    EXPECT_FALSE(writeIniValue(config, kNovels, "a=b", "v"));
    EXPECT_EQ(readFile(config), before);

    // The writer does not create missing parent folders; it reports failure instead.
    const std::string nowhere = (m_folder / "no-such-folder" / "data.ini").string();
    EXPECT_FALSE(writeIniValue(nowhere, kLineSection, kLineKey, "t5"));
    EXPECT_EQ(folderEntries(m_folder), std::vector<std::string> { "config.ini" });
}

TEST_F(IniFileTest, WholeFileReadsItsSectionsAndKeysInFileOrder)
{
    const std::string path = (m_folder / "history.ini").string();
    // A missing file gives an empty list, not nullopt, which is kept for something that exists but
    // cannot be read as a file.
    EXPECT_EQ(readIniSections(path), std::vector<IniSection> {}) << "a missing file has no sections";

    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. Sections and keys are out of sorted order, so a reader that sorted
    // them would fail.
    std::ofstream(path, std::ios::binary) << gbkFromUtf8("; 注释\r\n[书2]\r\n乙=2\r\n甲=1\r\n[书1]\r\nk=v = w\r\n");
    const std::optional<std::vector<IniSection>> sections = readIniSections(path);
    ASSERT_TRUE(sections);
    ASSERT_EQ(sections->size(), 2u);
    EXPECT_EQ((*sections)[0].name, gbkFromUtf8("书2"));
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ((*sections)[0].entries, (Entries { { gbkFromUtf8("乙"), "2" }, { gbkFromUtf8("甲"), "1" } }));
    EXPECT_EQ((*sections)[1].name, gbkFromUtf8("书1"));
    EXPECT_EQ((*sections)[1].entries, (Entries { { "k", "v = w" } }));
}

TEST_F(IniFileTest, WholeFileWriteReplacesTheFileInTheGivenOrder)
{
    const std::string path = copyFixture("config.ini");
    const std::vector<IniSection> sections {
        { gbkFromUtf8("书2"), { { gbkFromUtf8("书名"), gbkFromUtf8("鬼吹灯|上,下=[完]") }, { "empty", "" } } },
        { gbkFromUtf8("书1"), { { "a", "1" } } },
    };
    ASSERT_TRUE(writeIniSections(path, sections));
    // Nothing of the copied fixture remains, not even its comment line, unlike a write of one key.
    // Two blank lines part the sections, and none follows the last.
    EXPECT_EQ(readFile(path), gbkFromUtf8("[书2]\n书名=鬼吹灯|上,下=[完]\nempty=\n\n\n[书1]\na=1\n"));
    EXPECT_EQ(readIniSections(path), sections);
    EXPECT_EQ(folderEntries(m_folder), std::vector<std::string> { "config.ini" });
}

TEST_F(IniFileTest, WholeFileWriteRefusesWhatOneLineCannotHold)
{
    const std::string config = copyFixture("config.ini");
    const std::string before = readFile(config);
    // Each list breaks one rule: a line break in a value, a line break in a section name, a
    // closing bracket in a section name, an equals sign in a key, and an empty key. One such item
    // refuses the whole write.
    const std::vector<std::vector<IniSection>> refused {
        { { "a", { { "k", "one\n[evil]" } } } },
        { { "a\r\nb", { { "k", "v" } } } },
        { { "a]b", { { "k", "v" } } } },
        { { "a", { { "k=v", "v" } } } },
        { { "a", { { "", "v" } } } },
    };
    for (const std::vector<IniSection>& sections : refused)
        EXPECT_FALSE(writeIniSections(config, sections));
    EXPECT_EQ(readFile(config), before);
}

TEST(OneLineValue, LineBreaksBecomeOneBlankAndOuterBlanksGo)
{
    // CR LF counts as one break and gives one blank, while two line feeds give two. A text of
    // nothing but a break turns into a blank, which is then trimmed away as an outer one.
    const std::pair<const char*, const char*> cases[] = {
        { "鬼吹灯", "鬼吹灯" },
        { "上\r\n下", "上 下" },
        { "上\n\n下", "上  下" },
        { "上\r下", "上 下" },
        { "  两边 \t", "两边" },
        { "\r\n", "" },
        { "a|b,c=d[e]", "a|b,c=d[e]" },
    };
    for (const auto& [text, stored] : cases)
        EXPECT_EQ(oneLineValue(gbkFromUtf8(text)), gbkFromUtf8(stored)) << text;
}

TEST(OneLineAddress, LineBreaksArePercentEncodedAndTheRestKept)
{
    EXPECT_EQ(oneLineAddress("http://127.0.0.1/a|b?c=d,e"), "http://127.0.0.1/a|b?c=d,e");
    // Unlike in oneLineValue, each byte of a CR LF pair is kept in escaped form, so the pair
    // becomes %0D%0A and nothing of the address is lost.
    EXPECT_EQ(oneLineAddress("http://127.0.0.1/a\r\nb\nc\rd"), "http://127.0.0.1/a%0D%0Ab%0Ac%0Dd");
    EXPECT_EQ(oneLineAddress(gbkFromUtf8("http://127.0.0.1/书?名=鬼")), gbkFromUtf8("http://127.0.0.1/书?名=鬼"));
}

TEST_F(IniFileTest, AFolderInPlaceOfTheFileIsUnreadableAndKept)
{
    const fs::path folder = m_folder / "history.ini";
    fs::create_directory(folder);
    // The inner folder makes the directory non-empty, and its presence at the end shows that
    // neither refused write cleared or replaced it.
    fs::create_directory(folder / "inside");
    EXPECT_EQ(readIniValue(folder.string(), kLineSection, kLineKey), "");
    EXPECT_EQ(readIniSections(folder.string()), std::nullopt);
    EXPECT_FALSE(writeIniValue(folder.string(), kLineSection, kLineKey, "t5"));
    EXPECT_FALSE(writeIniSections(folder.string(), { { "a", { { "k", "v" } } } }));
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
}
