// The listening history on a real history.ini in a folder of its own.
#include "history/ListeningHistory.h"

#include "core/Gbk.h"
#include "support/UnreadableFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Checks the listening history by filling it with invented books, saving it, and loading the file
// again through a second object, so what is compared has really passed through the disk. The
// fixture makes a fresh folder for each test and removes it afterwards, so no test sees another's
// history.ini. Text goes through g, because the history holds and writes GBK while these sources
// are UTF-8. Books are told apart by their page address, which is also what find and forget take.
std::string g(const char* utf8) { return gbkFromUtf8(utf8); }

// The address is what tells books apart, so two records with the same id count as the same book,
// whatever their other fields say.
std::string bookAddress(int id)
{
    return "http://127.0.0.1:8765/yousheng/" + std::to_string(id) + "/play_" + std::to_string(id) + "_0.htm";
}

// Fills the fields with values that differ from an empty record, so a field lost in saving shows
// up. Index and name agree: id 135001 leaves 6 when divided by 7, so episodeIndex is 6 and the
// name is 第7集.
HistoryRecord book(int id, const std::string& title = g("鬼吹灯"))
{
    HistoryRecord record;
    record.bookPageAddress = bookAddress(id);
    record.title = title;
    record.coverAddress = "http://127.0.0.1:8765/pic/" + std::to_string(id) + ".gif";
    record.episodeIndex = id % 7;
    record.episodeName = g("第") + std::to_string(id % 7 + 1) + g("集");
    record.position = 61.25;
    record.speed = 1.5;
    record.introSkip = 12;
    record.outroSkip = 30;
    // A higher id means a later time. The tests on order use this: a book with an old time still
    // goes to the front when it is remembered last.
    record.lastHeard = 1'780'000'000 + id;
    return record;
}

// Compares field by field without stopping, so one run names each field that differs. A field
// added to HistoryRecord is not checked until it gets a line here.
void expectSame(const HistoryRecord& read, const HistoryRecord& written)
{
    EXPECT_EQ(read.bookPageAddress, written.bookPageAddress);
    EXPECT_EQ(read.title, written.title);
    EXPECT_EQ(read.coverAddress, written.coverAddress);
    EXPECT_EQ(read.episodeIndex, written.episodeIndex);
    EXPECT_EQ(read.episodeName, written.episodeName);
    EXPECT_EQ(read.position, written.position);
    EXPECT_EQ(read.speed, written.speed);
    EXPECT_EQ(read.introSkip, written.introSkip);
    EXPECT_EQ(read.outroSkip, written.outroSkip);
    EXPECT_EQ(read.lastHeard, written.lastHeard);
}

std::vector<std::string> addressesOf(const ListeningHistory& history)
{
    std::vector<std::string> addresses;
    for (const HistoryRecord& record : history.records())
        addresses.push_back(record.bookPageAddress);
    return addresses;
}

class History : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "songtao-history-XXXXXX").string();
        // mkdtemp writes the final name over the six X characters, so it needs the string's own
        // writable buffer and not a constant.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Set only once the folder exists. gtest runs TearDown even after a failed SetUp, and the
        // path is then empty, so nothing is removed.
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    [[nodiscard]] std::string path() const { return m_folder + "/history.ini"; }
    [[nodiscard]] std::string fileBytes() const
    {
        // Binary mode keeps the GBK bytes and line ends as they are on disk. A file that cannot be
        // opened reads as empty.
        std::ifstream in(path(), std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
    // What a restarted program reads back.
    [[nodiscard]] ListeningHistory reread() const
    {
        ListeningHistory history(path());
        // EXPECT and not ASSERT, because an ASSERT returns without a value and so does not compile
        // in a function that returns one.
        EXPECT_TRUE(history.load());
        return history;
    }

    std::string m_folder;
};

} // namespace

TEST_F(History, MissingFileLoadsEmptyAndTheFirstSaveCreatesIt)
{
    ListeningHistory history(path());
    // A missing file makes load return false, yet the history stays usable: empty, at speed 1.0,
    // and free to save. An unreadable file also gives false, but there save must refuse.
    EXPECT_FALSE(history.load());
    EXPECT_TRUE(history.records().empty());
    EXPECT_EQ(history.defaultSpeed(), 1.0);
    history.remember(book(1));
    ASSERT_TRUE(history.save());
    // A GBK INI file: the book's section and its title in the local code page.
    EXPECT_NE(fileBytes().find(g("[书1]")), std::string::npos) << fileBytes();
    EXPECT_NE(fileBytes().find(g("书名=鬼吹灯")), std::string::npos) << fileBytes();
    // Counts the folder's entries: history.ini must be the only one after the save.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1) << "no temporary left";
}

TEST_F(History, EveryFieldAndTheDefaultSpeedRoundTrip)
{
    ListeningHistory history(path());
    HistoryRecord first = book(135001);
    // 1234.567 has no exact binary form, so the exact comparison after reading holds only if the
    // file keeps enough digits to give back the same double.
    first.position = 1234.567;
    first.speed = 0.75;
    HistoryRecord second = book(135002, g("盗墓笔记"));
    second.episodeIndex = 0;
    second.position = 0;
    second.speed = 2.5;
    second.introSkip = 0;
    second.outroSkip = 0;
    history.remember(first);
    history.remember(second);
    history.setDefaultSpeed(1.25);
    ASSERT_TRUE(history.save());

    const ListeningHistory read = reread();
    ASSERT_EQ(read.records().size(), 2u);
    // The book remembered last comes first, in the file as in memory.
    expectSame(read.records()[0], second);
    expectSame(read.records()[1], first);
    EXPECT_EQ(read.defaultSpeed(), 1.25);
}

TEST_F(History, NamesWithSeparatorsRoundTripAndLineBreaksBecomeBlanks)
{
    struct Case {
        const char* title;
        const char* stored;
    };
    // Left is what goes in, right is what must come back. Separators, brackets and semicolons
    // survive, a line break (\r\n counts as one) becomes one blank, and blanks at the ends are
    // dropped.
    const Case cases[] = {
        { "鬼吹灯|精绝古城", "鬼吹灯|精绝古城" },
        { "三国,演义", "三国,演义" },
        { "a=b 第3集=完", "a=b 第3集=完" },
        { "[书2] 假的一节", "[书2] 假的一节" },
        { "；像注释的书名", "；像注释的书名" },
        { ";半角分号", ";半角分号" },
        { "上\r\n[书9]\r\n地址=x", "上 [书9] 地址=x" },
        { "下\n集", "下 集" },
        { "  两边空白  ", "两边空白" },
    };
    ListeningHistory history(path());
    int id = 0;
    for (const Case& c : cases) {
        HistoryRecord record = book(++id, g(c.title));
        record.episodeName = g(c.title);
        // The awkward text goes into the address as well, after an id that keeps the addresses
        // distinct.
        record.bookPageAddress += g("?名=") + g(c.title);
        history.remember(record);
    }
    ASSERT_TRUE(history.save());

    const ListeningHistory read = reread();
    ASSERT_EQ(read.records().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Records come newest first, so they run against the table: with nine cases, record 0 is
        // case 8 and record 2 is case 6, which was given id 7.
        const Case& c = cases[std::size(cases) - 1 - i];
        const HistoryRecord& record = read.records()[i];
        EXPECT_EQ(record.title, g(c.stored)) << c.title;
        EXPECT_EQ(record.episodeName, g(c.stored)) << c.title;
        // An untouched position shows that text such as 地址=x inside a title was not taken for a
        // section or key of its own.
        EXPECT_EQ(record.position, 61.25) << c.title;
    }
    // An address keeps its bytes on one line: its line breaks are percent-encoded.
    EXPECT_EQ(read.records()[2].bookPageAddress, bookAddress(7) + g("?名=上%0D%0A[书9]%0D%0A地址=x"));
    EXPECT_EQ(read.records()[8].bookPageAddress, bookAddress(1) + g("?名=鬼吹灯|精绝古城"));
}

TEST_F(History, NewestFirstAndARepeatedBookMovesToTheFront)
{
    ListeningHistory history(path());
    history.remember(book(1));
    history.remember(book(2));
    history.remember(book(3));
    EXPECT_EQ(addressesOf(history), (std::vector { bookAddress(3), bookAddress(2), bookAddress(1) }));

    // Its lastHeard is still the lowest of the three, so the move to the front comes from the call
    // to remember and not from the time. The old entry is replaced, not doubled.
    HistoryRecord again = book(1);
    again.episodeIndex = 42;
    again.position = 9.5;
    history.remember(again);
    EXPECT_EQ(addressesOf(history), (std::vector { bookAddress(1), bookAddress(3), bookAddress(2) }));
    ASSERT_NE(history.find(bookAddress(1)), nullptr);
    EXPECT_EQ(history.find(bookAddress(1))->episodeIndex, 42);
    EXPECT_EQ(history.find(bookAddress(1))->position, 9.5);

    ASSERT_TRUE(history.save());
    const ListeningHistory read = reread();
    EXPECT_EQ(addressesOf(read), (std::vector { bookAddress(1), bookAddress(3), bookAddress(2) }));
    EXPECT_EQ(read.find(bookAddress(1))->episodeIndex, 42);
}

TEST_F(History, ForgetRemovesOnlyThatBook)
{
    ListeningHistory history(path());
    history.remember(book(1));
    history.remember(book(2));
    history.forget(bookAddress(1));
    // Forgetting an address that is not in the list changes nothing.
    history.forget(bookAddress(99));
    EXPECT_EQ(addressesOf(history), (std::vector { bookAddress(2) }));
    EXPECT_EQ(history.find(bookAddress(1)), nullptr);
    ASSERT_TRUE(history.save());
    EXPECT_EQ(addressesOf(reread()), (std::vector { bookAddress(2) }));
}

TEST_F(History, TheTwoHundredAndFirstBookDropsTheOldest)
{
    ListeningHistory history(path());
    for (int id = 1; id <= 201; ++id)
        history.remember(book(id));
    ASSERT_EQ(history.records().size(), ListeningHistory::MaxBooks);
    EXPECT_EQ(history.records().front().bookPageAddress, bookAddress(201));
    // Book 1 was remembered first and is pushed out by book 201, which leaves 201 down to 2,
    // exactly 200 books.
    EXPECT_EQ(history.records().back().bookPageAddress, bookAddress(2));
    EXPECT_EQ(history.find(bookAddress(1)), nullptr);

    ASSERT_TRUE(history.save());
    const ListeningHistory read = reread();
    ASSERT_EQ(read.records().size(), 200u);
    EXPECT_EQ(read.records().front().bookPageAddress, bookAddress(201));
    EXPECT_EQ(read.records().back().bookPageAddress, bookAddress(2));
}

TEST_F(History, ARecordWithoutAnAddressOrAnUnknownSpeedIsNotKept)
{
    ListeningHistory history(path());
    HistoryRecord nameless = book(1);
    nameless.bookPageAddress.clear();
    history.remember(nameless);
    EXPECT_TRUE(history.records().empty());
    // An unknown speed is refused and not moved to the nearest known one: the value stays 1.0,
    // while 1.75 is taken.
    history.setDefaultSpeed(3.0);
    EXPECT_EQ(history.defaultSpeed(), 1.0);
    history.setDefaultSpeed(1.75);
    EXPECT_EQ(history.defaultSpeed(), 1.75);
}

TEST_F(History, AHandEditedFileIsReadWithSoundValues)
{
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before load. Of the five book-like sections two survive: 书3 has no address, 书4 repeats the
    // address of 书1, and 别的 is not a numbered book.
    std::ofstream(path(), std::ios::binary)
        << g("[设置]\r\n默认速度=9\r\n"
             "[书2]\r\n地址=http://127.0.0.1/b.htm\r\n书名=第二\r\n速度=abc\r\n位置=-5\r\n集=-1\r\n片头=x\r\n"
             "[书1]\r\n地址=http://127.0.0.1/a.htm\r\n书名=第一\r\n集=3\r\n位置=12.5\r\n速度=2\r\n"
             "[书3]\r\n书名=没有地址\r\n"
             "[书4]\r\n地址=http://127.0.0.1/a.htm\r\n书名=重复\r\n"
             "[别的]\r\n地址=http://127.0.0.1/c.htm\r\n");
    ListeningHistory history(path());
    ASSERT_TRUE(history.load());
    EXPECT_EQ(history.defaultSpeed(), 1.0);
    ASSERT_EQ(history.records().size(), 2u);
    // 书1 comes first although 书2 stands above it in the file: the number in the section name gives
    // the order.
    const HistoryRecord& first = history.records()[0];
    EXPECT_EQ(first.title, g("第一"));
    EXPECT_EQ(first.episodeIndex, 3);
    EXPECT_EQ(first.position, 12.5);
    EXPECT_EQ(first.speed, 2.0);
    // Bad values fall back one by one and the book is kept: speed abc becomes 1.0, position -5 and
    // episode -1 become 0, and intro x becomes 0.
    const HistoryRecord& second = history.records()[1];
    EXPECT_EQ(second.title, g("第二"));
    EXPECT_EQ(second.episodeIndex, 0);
    EXPECT_EQ(second.position, 0);
    EXPECT_EQ(second.speed, 1.0);
    EXPECT_EQ(second.introSkip, 0);
}

TEST_F(History, AFileThatCannotBeReadIsNeverOverwritten)
{
    const std::string kept = g("[书1]\n地址=http://127.0.0.1/a.htm\n书名=别丢\n");
    layUnreadableFile(path(), kept);
    const std::string file = path();
    // True needs three things: load fails, no records appear, and save refuses even after a new
    // book was remembered.
    EXPECT_TRUE(runWhereUnreadable([&file] {
        ListeningHistory history(file);
        if (history.load() || !history.records().empty())
            return false;
        history.remember(book(2));
        return !history.save();
    }));
    // Gives the owner access again so that fileBytes can open the file and compare it byte for
    // byte.
    fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fileBytes(), kept);
}
