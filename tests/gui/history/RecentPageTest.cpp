// The "最近收听" page over a listening history: its rows, newest first, and resuming
// the book of a row by a double-click, Enter or its button.
#include "history/RecentPage.h"

#include "core/Gbk.h"
#include "support/PageContext.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <tuple>

namespace {

// Fills a listening history with three books, opens the recent page over it, and compares the rows
// and the books it asks to resume. The page is built on first use, so a test can change the
// history beforehand. Clicks and keys go to the list or the button, and the resume handler records
// the address of the chosen book. Addresses are built from the book's number, so a row is matched
// to its book by that number. The last test checks the episode and position texts without a page.
std::string bookAddress(int id) { return "http://127.0.0.1:8765/yousheng/" + std::to_string(id) + "/play_0.htm"; }

// Title and episode name come in as UTF-8 and are stored as GBK. The episode index counts from
// zero, so 41 is shown as episode 42, and lastHeard is in seconds since 1970.
HistoryRecord record(
    int id, const char* title, int episodeIndex, const char* episodeName, double position, std::int64_t lastHeard)
{
    HistoryRecord r;
    r.bookPageAddress = bookAddress(id);
    r.title = gbkFromUtf8(title);
    r.coverAddress = "http://127.0.0.1:8765/pic/" + std::to_string(id) + ".jpg";
    r.episodeIndex = episodeIndex;
    r.episodeName = gbkFromUtf8(episodeName);
    r.position = position;
    r.lastHeard = lastHeard;
    return r;
}

// The history and context come from the base class, which is destroyed after the members, so the
// page goes before the history it reads.
class Recent : public ::testing::Test, protected PageContext {
protected:
    static void SetUpTestSuite()
    {
        // The last-heard column shows local time; the test reads it in UTC.
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the new zone.
        tzset();
    }

    void SetUp() override
    {
        // Remembered oldest first, so listed in the opposite order.
        history.remember(record(1, "鬼吹灯", 0, "第1集.mp3", 5, 1'781'000'000));
        // The title holds a vertical bar, which must come back unchanged in the row.
        history.remember(record(2, "三国|演义", 41, "第42集 草船借箭", 3725.9, 1'781'003'600));
        history.remember(record(3, "盗墓笔记", 2, "", 0, 1'781'090'000));
    }

    // Builds and shows the page at the first call, so the history should be prepared before that.
    // Later calls return the same page.
    RecentPage& page()
    {
        if (!m_page) {
            m_page = std::make_unique<RecentPage>(context, nullptr);
            m_page->setResumeHandler([this](const HistoryRecord& r) { resumed.push_back(r.bookPageAddress); });
            m_page->show();
        }
        return *m_page;
    }
    QTreeWidget* list() { return page().recentList(); }
    QStringList rowTexts(int row)
    {
        QStringList texts;
        for (int column = 0; column < list()->columnCount(); ++column)
            texts << list()->topLevelItem(row)->text(column);
        return texts;
    }
    // The point is in viewport coordinates, so mouse events using it must be sent to the viewport,
    // not to the list.
    QPoint rowCentre(int row) { return list()->visualItemRect(list()->topLevelItem(row)).center(); }

    std::vector<std::string> resumed;
    std::unique_ptr<RecentPage> m_page;
};

} // namespace

TEST_F(Recent, ListsTheBooksNewestFirstWithEpisodeAndPosition)
{
    EXPECT_EQ(page().objectName(), QStringLiteral("RecentPage"));
    EXPECT_EQ(page().size(), QSize(678, 388));
    EXPECT_EQ(list()->objectName(), QStringLiteral("超级列表框1"));
    QStringList headers;
    for (int column = 0; column < list()->columnCount(); ++column)
        headers << list()->headerItem()->text(column);
    EXPECT_EQ(headers, QStringList({ "书名", "听到", "位置", "最后收听" }));

    ASSERT_EQ(list()->topLevelItemCount(), 3);
    // With no episode name, index 2 gives just the episode number, 3.
    EXPECT_EQ(rowTexts(0), QStringList({ "盗墓笔记", "第3集", "00:00", "2026-06-10 11:13" }));
    // 3725.9 seconds lose their fraction and become 62 * 60 + 5. Minutes run on past 59 and are
    // not turned into hours.
    EXPECT_EQ(rowTexts(1), QStringList({ "三国|演义", "第42集 草船借箭", "62:05", "2026-06-09 11:13" }));
    EXPECT_EQ(rowTexts(2), QStringList({ "鬼吹灯", "第1集.mp3", "00:05", "2026-06-09 10:13" }));
    EXPECT_FALSE(page().findChild<QLabel*>(QStringLiteral("标签1"))->isVisible());
}

TEST_F(Recent, AnEmptyHistoryShowsANoticeAndNothingToResume)
{
    // Runs before the first use of the page, which therefore opens on an empty history.
    for (int id : { 1, 2, 3 })
        history.forget(bookAddress(id));
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_TRUE(page().findChild<QLabel*>(QStringLiteral("标签1"))->isVisible());
    auto* button = page().findChild<QPushButton*>(QStringLiteral("按钮1"));
    EXPECT_FALSE(button->isEnabled());
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_TRUE(resumed.empty());
}

TEST_F(Recent, ADoubleClickResumesTheBookOfThatRow)
{
    // Pairs of row and book number. With the newest first, row 0 is book 3 and row 2 is book 1.
    const std::pair<int, int> cases[] = { { 0, 3 }, { 2, 1 }, { 1, 2 } };
    for (const auto& [row, book] : cases) {
        resumed.clear();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row));
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row));
        // Exactly one address is expected, so the single click before must not resume anything
        // itself.
        EXPECT_EQ(resumed, std::vector { bookAddress(book) }) << "row " << row;
    }
}

TEST_F(Recent, EnterAndTheButtonResumeTheCurrentRow)
{
    // Return is the main key and Enter the one on the keypad; Qt reports them as different keys,
    // so both are tried.
    const std::pair<Qt::Key, int> keys[] = { { Qt::Key_Return, 1 }, { Qt::Key_Enter, 2 } };
    for (const auto& [key, row] : keys) {
        resumed.clear();
        list()->setCurrentItem(list()->topLevelItem(row));
        list()->setFocus();
        QTest::keyClick(list(), key);
        EXPECT_EQ(resumed, std::vector { bookAddress(3 - row) }) << "row " << row;
    }
    resumed.clear();
    list()->setCurrentItem(list()->topLevelItem(2));
    QTest::mouseClick(page().findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
    EXPECT_EQ(resumed, std::vector { bookAddress(1) });
}

TEST_F(Recent, ShowingThePageAgainListsWhatWasHeardSince)
{
    page().hide();
    // Same address as the oldest book but a later time, so its row moves to the top with the new
    // episode and the count stays at three.
    history.remember(record(1, "鬼吹灯", 6, "第7集.mp3", 90, 1'781'100'000));
    page().show();
    ASSERT_EQ(list()->topLevelItemCount(), 3);
    EXPECT_EQ(rowTexts(0), QStringList({ "鬼吹灯", "第7集.mp3", "01:30", "2026-06-10 14:00" }));
    EXPECT_EQ(list()->topLevelItem(1)->text(0), QStringLiteral("盗墓笔记"));
}

TEST(RecentTexts, EpisodeReachedAndPosition)
{
    // The number is added only if the name does not already begin with it. At index 0 a name
    // starting with episode 10 still gets its prefix, as the whole number has to match. A blank
    // name leaves the number alone.
    const std::tuple<int, const char*, const char*> episodes[] = {
        { 9, "宝玉挨打", "第10集 宝玉挨打" },
        { 9, "第10集 宝玉挨打", "第10集 宝玉挨打" },
        { 0, "第1集.mp3", "第1集.mp3" },
        { 0, "第10集.mp3", "第1集 第10集.mp3" },
        { 4, "  ", "第5集" },
    };
    for (const auto& [index, name, shown] : episodes) {
        HistoryRecord r;
        r.episodeIndex = index;
        r.episodeName = gbkFromUtf8(name);
        EXPECT_EQ(episodeText(r), QString::fromUtf8(shown)) << name;
    }
    // Fractions are cut off, so 59.99 stays at 59 seconds, and a negative position is shown as
    // zero.
    const std::pair<double, const char*> positions[]
        = { { 0, "00:00" }, { 59.99, "00:59" }, { 60, "01:00" }, { 3725.9, "62:05" }, { -3, "00:00" } };
    for (const auto& [seconds, shown] : positions)
        EXPECT_EQ(positionText(seconds), QString::fromUtf8(shown)) << seconds;
}
