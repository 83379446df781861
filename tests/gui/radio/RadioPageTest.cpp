// The radio page driven with the mouse, against a player that only records.
#include "RadioTestContext.h"
#include "core/Gbk.h"
#include "core/ProgramPaths.h"
#include "playback/MediaPlayer.h"
#include "radio/StationTables.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the radio page by sending it mouse and key events, then reading its widgets, a player
// that logs commands as text, and a desktop that notes sounds, messages and opened links. Commands
// go from page to player and are logged in order. State comes back when a test reports it: the
// getters' answers change first, then the signal is emitted. Setting an address or calling play
// does not change the state by itself, so the page hears of playback only when a test reports it.
// Each test opens its page over its own temporary program folder.
class RecordingPlayer : public MediaPlayer {
public:
    void setURL(const std::string& address) override { calls.push_back("setURL " + address); }
    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    void stop() override
    {
        // The status text changes but no signal is emitted, so a page that shows 已停止 after this
        // call has asked for the status itself.
        calls.push_back("stop");
        statusText = QStringLiteral("已停止");
    }
    [[nodiscard]] int PlayState() const override { return 0; }
    [[nodiscard]] PlaybackState playbackState() const override { return state; }
    [[nodiscard]] bool mute() const override { return muted; }
    // Repeated calls with the same value are logged too, so a needless mute command would show up
    // in an exact comparison.
    void setMute(bool m) override
    {
        muted = m;
        calls.push_back(m ? "mute on" : "mute off");
    }
    // Volume and position requests are not logged, so exact comparisons of the calls hold whatever
    // the page sets here.
    void setVolume(int) override { }
    void setCurrentPosition(int) override { }
    [[nodiscard]] double currentPosition() const override { return 0; }
    [[nodiscard]] QString currentPositionString() const override { return positionText; }
    [[nodiscard]] QString durationString() const override { return {}; }
    [[nodiscard]] QString durationInfo() const override { return {}; }
    [[nodiscard]] QString status() const override { return statusText; }

    std::vector<std::string> calls;
    bool muted = false;
    QString statusText = QStringLiteral("就绪");
    PlaybackState state = PlaybackState::Stopped;

    // What the real player does when something happens: its getters change, then it says so.
    void report(PlaybackState next, const QString& text)
    {
        // A directly connected slot runs inside the emit and reads the getters there, so both
        // values must be stored before it.
        state = next;
        statusText = text;
        emit stateChanged(next);
    }
    QString positionText = QStringLiteral("00:00");
};

// Sixteen spaces and six characters, appended to the name of the current row. Spacing and wording
// must match the page's own text exactly, since whole row texts are compared.
const QString hint = QString(16, QLatin1Char(' ')) + QStringLiteral("双击电台播放");

// Three stations on loopback, so that no address of the built-in tables ever reaches
// even this recording player.
const char* const loopbackTable = "第一台|http://127.0.0.1:9/radio/live/1\r\n"
                                  "第二台|mms://127.0.0.1:9/second\r\n"
                                  "<b>第三台</b>|rtsp://127.0.0.1:9/third\r\n"
                                  "\r\n";

class RadioPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_programFolder.isValid());
        // Must come before a page is built, because the page loads its first table while opening
        // and a stations folder in this place takes precedence.
        setProgramDir(m_programFolder.path().toStdString());
    }
    void TearDown() override
    {
        // The page goes while the program folder is still set; the reset then keeps this test's
        // path from leaking into the next one.
        m_page.reset();
        setProgramDir("");
    }

    // Builds and shows a page and fetches its list, which the row helpers need. Tests call it
    // after preparing files, so that they can decide what the page finds on opening.
    RadioPage* openPage()
    {
        m_page = std::make_unique<RadioPage>(m_context.ctx);
        m_page->show();
        m_list = stationList(m_page.get());
        return m_page.get();
    }
    // The page takes a table as GBK bytes. The blank line that ends this table must give no row,
    // so tests expect exactly three names.
    void loadLoopbackStations() { m_page->loadCategory(gbkFromUtf8(loopbackTable), QStringLiteral("测试")); }

    QLabel* label(const char* name) { return pageLabel(m_page.get(), name); }
    QLabel* header() { return label("透明标签56"); }

    // Switches to the feature labels the way the user does.
    void showFeatureGroup() { QTest::mouseClick(label("透明标签6"), Qt::LeftButton); }

    QStringList namesOfTable(const std::string& file)
    {
        QStringList names;
        // The expected names go through the program's own loader and parser, so a comparison
        // checks what the list shows and not the parsing. The fixed row counts in the tests catch
        // a table that comes out empty on both sides.
        for (const StationRow& row : parseStationTable(loadStationTable(file)))
            names << fromGbk(row.name);
        return names;
    }

    QTemporaryDir m_programFolder;
    RecordingPlayer m_player;
    // Keeps working on the player above it, so it has to be declared after the player and before
    // the page.
    RadioTestContext m_context { m_player };
    std::unique_ptr<RadioPage> m_page;
    QTreeWidget* m_list = nullptr;
};

TEST_F(RadioPageTest, OpensWithThePopularStations)
{
    openPage();
    EXPECT_EQ(m_page->size(), QSize(678, 388));
    EXPECT_EQ(label("透明标签5")->text(), QStringLiteral("松涛在线收音机"));
    EXPECT_EQ(header()->text(), QStringLiteral("热门电台列表"));
    // The popular stations are the music table under another header, hence 46 rows here and again
    // for the music label.
    EXPECT_EQ(shownNames(m_list), namesOfTable("feature-music.txt"));
    EXPECT_EQ(m_list->topLevelItemCount(), 46);
    // Nothing carries the hint before the user picks a row.
    EXPECT_EQ(m_list->currentItem(), nullptr);
    // All names are joined into one string, so a single search covers every row.
    EXPECT_FALSE(shownNames(m_list).join(QString()).contains(QStringLiteral("双击电台播放")));
    // Opening the page fills the list but must not send the player any command.
    EXPECT_TRUE(m_player.calls.empty());
}

TEST_F(RadioPageTest, ControlsSitWhereTheDesignPutsThem)
{
    openPage();
    const struct {
        const char* name;
        QRect place;
    } controls[] = {
        { "外形框1", QRect(274, 129, 309, 249) },
        { "外形框2", QRect(112, 129, 160, 249) },
        { "透明标签56", QRect(280, 105, 80, 24) },
        { "透明标签43", QRect(131, 110, 49, 16) },
        { "透明标签6", QRect(207, 110, 49, 16) },
        { "图片框1", QRect(118, 103, 154, 27) },
        { "透明标签57", QRect(480, 104, 24, 24) },
        { "透明标签58", QRect(516, 104, 32, 24) },
        { "透明标签1", QRect(188, 35, 116, 16) },
        { "透明标签2", QRect(136, 80, 176, 24) },
        { "透明标签4", QRect(520, 80, 56, 24) },
        { "图形按钮1", QRect(497, 56, 24, 23) },
        { "图形按钮2", QRect(157, 56, 24, 23) },
        { "透明标签60", QRect(470, 8, 50, 20) },
        { "透明标签3", QRect(528, 8, 48, 20) },
        { "透明标签59", QRect(551, 104, 24, 24) },
    };
    for (const auto& control : controls) {
        auto* widget = m_page->findChild<QWidget*>(QString::fromUtf8(control.name));
        ASSERT_NE(widget, nullptr) << control.name;
        EXPECT_EQ(widget->parentWidget(), m_page.get()) << control.name;
        // A widget's geometry is relative to its parent, so the parent check just before is what
        // makes these numbers page coordinates.
        EXPECT_EQ(widget->geometry(), control.place) << control.name;
    }
    EXPECT_EQ(m_list->parentWidget()->objectName(), QStringLiteral("外形框1"));
    EXPECT_EQ(m_list->columnCount(), 4);
    // The first column takes the full 309 pixels of the frame, while the other three exist with no
    // width and so stay out of sight.
    EXPECT_EQ(m_list->columnWidth(0), 309);
    for (int column = 1; column < 4; ++column)
        EXPECT_EQ(m_list->columnWidth(column), 0) << column;
    auto* tabs = m_page->findChild<QTabWidget*>(QStringLiteral("选择夹1"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->parentWidget()->objectName(), QStringLiteral("外形框2"));
    // The tab control is 288 high in a frame of 249, so at least 39 pixels of it are clipped by
    // the frame.
    EXPECT_EQ(tabs->size(), QSize(160, 288));
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("区域"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("特色"));
    // The region labels ride on the tab control, the feature labels under it.
    EXPECT_TRUE(tabs->isAncestorOf(label("透明标签18")));
    // Not being a child of the tab control, this label stays reachable once the control is hidden.
    EXPECT_FALSE(tabs->isAncestorOf(label("透明标签44")));
    // The page opens on the regions: the tab control is up, while the picture and the label that
    // leads back to the regions are hidden.
    EXPECT_TRUE(label("透明标签5")->isVisible());
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_FALSE(label("透明标签43")->isVisible());
    EXPECT_FALSE(label("图片框1")->isVisible());
}

TEST_F(RadioPageTest, ACategoryLabelLoadsItsTableUnderItsOwnHeader)
{
    openPage();
    const struct {
        const char* label;
        bool feature;
        const char* header;
        const char* table;
        int stations;
    } cases[] = {
        { "透明标签18", false, "辽宁电台列表", "region-liaoning.txt", 32 },
        { "透明标签16", false, "黑龙江电台列表", "region-heilongjiang.txt", 9 },
        { "透明标签35", false, "贵州电台列表", "region-guizhou.txt", 0 },
        { "透明标签45", true, "音乐电台列表", "feature-music.txt", 46 },
        { "透明标签51", true, "体育电台列表", "feature-sports.txt", 9 },
        { "透明标签52", true, "体育电台列表", "feature-sports.txt", 9 },
        { "透明标签55", true, "交通电台列表", "feature-traffic.txt", 44 },
    };
    // The region cases have to come first: showing the feature group hides the tab control that
    // carries their labels, and the loop never switches back.
    for (const auto& c : cases) {
        if (c.feature)
            showFeatureGroup();
        QTest::mouseClick(label(c.label), Qt::LeftButton);
        EXPECT_EQ(header()->text(), QString::fromUtf8(c.header)) << c.label;
        // 贵州 has no stations, so its header must change over an empty list. Labels 51 and 52 both
        // lead to the sports table with its 9 rows.
        EXPECT_EQ(m_list->topLevelItemCount(), c.stations) << c.label;
        EXPECT_EQ(shownNames(m_list), namesOfTable(c.table)) << c.label;
    }

    // "热门" gives back the music stations under its own header.
    QTest::mousePress(label("透明标签57"), Qt::LeftButton);
    EXPECT_EQ(header()->text(), QStringLiteral("热门电台列表"));
    EXPECT_EQ(shownNames(m_list), namesOfTable("feature-music.txt"));
}

TEST_F(RadioPageTest, MostLabelsActOnReleaseAndTwoOnPress)
{
    openPage();
    // 辽宁 waits for the button to come up on it.
    QTest::mousePress(label("透明标签18"), Qt::LeftButton);
    // With the button still down the old header must stand; the load belongs to the release.
    EXPECT_EQ(header()->text(), QStringLiteral("热门电台列表"));
    QTest::mouseRelease(label("透明标签18"), Qt::LeftButton);
    EXPECT_EQ(header()->text(), QStringLiteral("辽宁电台列表"));

    // Pressed on 北京 but released beside it: nothing loads.
    QTest::mousePress(label("透明标签9"), Qt::LeftButton);
    // The point counts from the label's own top left corner, so (-20, -20) lies outside it and the
    // click is abandoned.
    QTest::mouseRelease(label("透明标签9"), Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(header()->text(), QStringLiteral("辽宁电台列表"));

    // 经济 and 热门 act as soon as they are pressed.
    showFeatureGroup();
    QTest::mousePress(label("透明标签46"), Qt::LeftButton);
    EXPECT_EQ(header()->text(), QStringLiteral("经济电台列表"));
    // The 43 rows are already there before the button is released.
    EXPECT_EQ(m_list->topLevelItemCount(), 43);
    QTest::mouseRelease(label("透明标签46"), Qt::LeftButton);
    QTest::mousePress(label("透明标签57"), Qt::LeftButton);
    EXPECT_EQ(header()->text(), QStringLiteral("热门电台列表"));
    QTest::mouseRelease(label("透明标签57"), Qt::LeftButton);

    // "搜索" does nothing at all.
    QTest::mouseClick(label("透明标签58"), Qt::LeftButton);
    EXPECT_EQ(header()->text(), QStringLiteral("热门电台列表"));
    EXPECT_EQ(m_list->topLevelItemCount(), 46);
}

TEST_F(RadioPageTest, TheHintFollowsTheCurrentRow)
{
    openPage();
    loadLoopbackStations();
    // In GBK the sixteen spaces take one byte each and the six characters two each: 16 + 12 = 28.
    EXPECT_EQ(toGbk(hint).size(), 28u);

    clickRow(m_list, 0);
    // Comparing the whole list also proves that no other row carries the hint.
    EXPECT_EQ(shownNames(m_list),
        QStringList({ QStringLiteral("第一台") + hint, QStringLiteral("第二台"), QStringLiteral("<b>第三台</b>") }));
    clickRow(m_list, 2);
    // Row 0 must get its plain name back when row 2 takes the hint.
    EXPECT_EQ(shownNames(m_list),
        QStringList({ QStringLiteral("第一台"), QStringLiteral("第二台"), QStringLiteral("<b>第三台</b>") + hint }));
    // The keyboard moves the current row too.
    QTest::keyClick(m_list, Qt::Key_Up);
    // Row 2 was current, so one step up makes row 1 current without any click.
    EXPECT_EQ(shownNames(m_list),
        QStringList({ QStringLiteral("第一台"), QStringLiteral("第二台") + hint, QStringLiteral("<b>第三台</b>") }));
    // Clicking the row that has the hint leaves it as it is.
    clickRow(m_list, 1);
    // The row is already current, so a second copy of the hint must not be appended.
    EXPECT_EQ(m_list->topLevelItem(1)->text(0), QStringLiteral("第二台") + hint);
}

TEST_F(RadioPageTest, ARefilledListCarriesNoHint)
{
    openPage();
    loadLoopbackStations();
    clickRow(m_list, 1);
    // Refills the list while row 1 is current and marked; the new rows must start with plain
    // names.
    loadLoopbackStations();
    EXPECT_EQ(shownNames(m_list),
        QStringList({ QStringLiteral("第一台"), QStringLiteral("第二台"), QStringLiteral("<b>第三台</b>") }));
    clickRow(m_list, 0);
    // The row marked before the refill no longer exists, so only the newly picked row may change
    // and its successor at row 1 stays plain.
    EXPECT_EQ(shownNames(m_list),
        QStringList({ QStringLiteral("第一台") + hint, QStringLiteral("第二台"), QStringLiteral("<b>第三台</b>") }));
}

TEST_F(RadioPageTest, ADoubleClickStartsTheStation)
{
    openPage();
    loadLoopbackStations();
    // Drops whatever the desktop noted while the page opened, so the comparison of sounds sees the
    // double click alone.
    m_context.desktop.clear();

    doubleClickRow(m_list, 1);
    // The old sound is stopped before the new address is set, and no separate play call is
    // expected. The order matters, because the whole sequence is compared.
    EXPECT_EQ(m_player.calls, std::vector<std::string>({ "stop", "setURL mms://127.0.0.1:9/second" }));
    EXPECT_EQ(m_context.desktop.sounds, std::vector<Desktop::Sound>({ Desktop::Sound::Click }));
    // The label takes the name as the row shows it at that moment, hint and all.
    EXPECT_EQ(label("透明标签1")->text(), QStringLiteral("第二台") + hint);

    // A name that looks like markup is shown as it is.
    m_player.calls.clear();
    doubleClickRow(m_list, 2);
    // Row 2 gives the third address with the same two calls, so starting one station after another
    // needs nothing extra.
    EXPECT_EQ(m_player.calls, std::vector<std::string>({ "stop", "setURL rtsp://127.0.0.1:9/third" }));
    EXPECT_EQ(label("透明标签1")->text(), QStringLiteral("<b>第三台</b>") + hint);
    // Plain text keeps Qt from taking the tags in the name for formatting and swallowing them.
    EXPECT_EQ(label("透明标签1")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(m_context.desktop.messages.isEmpty());
}

TEST_F(RadioPageTest, TheAddressGoesToThePlayerAsLocalCodePageBytes)
{
    openPage();
    m_page->loadCategory(gbkFromUtf8("中文地址台|http://127.0.0.1:9/电台/一\r\n"), QStringLiteral("测试"));
    doubleClickRow(m_list, 0);
    // Stops the test here if a call is lacking, since the next line reads the second entry.
    ASSERT_EQ(m_player.calls.size(), 2u);
    // The Chinese part must arrive as the two-byte GBK characters the table held; UTF-8, with
    // three bytes for each of them, would not match.
    EXPECT_EQ(m_player.calls[1], "setURL " + gbkFromUtf8("http://127.0.0.1:9/电台/一"));
}

TEST_F(RadioPageTest, ADoubleClickWithoutACurrentRowDoesNothing)
{
    openPage();
    loadLoopbackStations();
    m_context.desktop.clear();
    // Below the last row: no row becomes current.
    doubleClickAt(m_list, QPoint(40, m_list->viewport()->height() - 5));
    // The point was 5 pixels above the bottom of the viewport, well past three rows, so there is
    // no station to play and no click sound.
    EXPECT_EQ(m_context.desktop.clickSounds(), 0);
    EXPECT_TRUE(m_player.calls.empty());
    // No station has been started yet, so the name label must still be blank.
    EXPECT_TRUE(label("透明标签1")->text().isEmpty());

    // An empty list (贵州) the same.
    QTest::mouseClick(label("透明标签35"), Qt::LeftButton);
    // Clears anything the click on the category label left behind, so that the count below belongs
    // to the double click.
    m_context.desktop.clear();
    doubleClickAt(m_list, QPoint(40, 40));
    EXPECT_EQ(m_context.desktop.clickSounds(), 0);
    EXPECT_TRUE(m_player.calls.empty());
}

TEST_F(RadioPageTest, SwitchingGroupsKeepsTheList)
{
    openPage();
    QTest::mouseClick(label("透明标签18"), Qt::LeftButton);
    // Makes a row current so that the saved names include its hint; the later comparisons then
    // also show that switching keeps the mark.
    clickRow(m_list, 3);
    const QStringList before = shownNames(m_list);
    auto* tabs = m_page->findChild<QTabWidget*>(QStringLiteral("选择夹1"));
    QLabel* news = label("透明标签44");
    // Worked out once in page coordinates, because the same spot is probed before and after the
    // switch.
    const QPoint newsOnPage = news->mapTo(m_page.get(), news->rect().center());
    // While the regions are up the tab control covers the feature labels.
    EXPECT_NE(m_page->childAt(newsOnPage), news);

    showFeatureGroup();
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_TRUE(label("图片框1")->isVisible());
    EXPECT_TRUE(label("透明标签43")->isVisible());
    // childAt gives the topmost visible widget at a point, so this shows that a real click would
    // reach the label. QTest sends its events straight to the widget and would not notice that
    // something covers it.
    EXPECT_EQ(m_page->childAt(newsOnPage), news);
    EXPECT_EQ(shownNames(m_list), before);
    EXPECT_EQ(header()->text(), QStringLiteral("辽宁电台列表"));

    QTest::mouseClick(label("透明标签43"), Qt::LeftButton);
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_FALSE(label("图片框1")->isVisible());
    EXPECT_FALSE(label("透明标签43")->isVisible());
    EXPECT_TRUE(label("透明标签6")->isVisible());
    // Going back to the regions must not reload the list or lose the hint either.
    EXPECT_EQ(shownNames(m_list), before);
    EXPECT_EQ(header()->text(), QStringLiteral("辽宁电台列表"));
}

TEST_F(RadioPageTest, ThePageShowsWhatThePlayerReports)
{
    openPage();
    auto* clock = m_page->findChild<QTimer*>(QStringLiteral("时钟1"));
    ASSERT_NE(clock, nullptr);
    // Nothing plays: nothing to count.
    EXPECT_FALSE(clock->isActive());

    // Set before the report, because the page reads the position while the signal is being
    // delivered.
    m_player.positionText = QStringLiteral("01:23");
    m_player.report(PlaybackState::Playing, QStringLiteral("正在播放"));
    // At once, without waiting for any clock.
    EXPECT_EQ(label("透明标签2")->text(), QStringLiteral("正在播放"));
    // The position arrives with the report itself; waiting for the first tick would leave it stale
    // for up to a second.
    EXPECT_EQ(label("透明标签4")->text(), QStringLiteral("01:23"));

    // Only the position moves without news: a clock of one second shows it while the sound plays.
    EXPECT_TRUE(clock->isActive());
    EXPECT_EQ(clock->interval(), 1000);
    m_player.positionText = QStringLiteral("01:24");
    // No report is sent here, so only the clock can bring the new position. The default wait of
    // five seconds leaves room for several ticks of one second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label("透明标签4")->text() == QStringLiteral("01:24"); }));

    // Hidden, the page keeps no clock, but what the player reports still reaches it.
    m_page->hide();
    EXPECT_FALSE(clock->isActive());
    // The page is still connected to the player while hidden, so its labels are right when it is
    // shown again.
    m_player.report(PlaybackState::Loading, QStringLiteral("正在连接..."));
    EXPECT_EQ(label("透明标签2")->text(), QStringLiteral("正在连接..."));

    // Without a report the page does not look.
    m_player.statusText = QStringLiteral("已暂停");
    // Longer than the clock's interval of 1000 ms, so a clock still running would have picked up
    // the unreported text by now.
    QTest::qWait(1500);
    EXPECT_EQ(label("透明标签2")->text(), QStringLiteral("正在连接..."));
}

TEST_F(RadioPageTest, TheStopButtonStopsAndStaysPressed)
{
    openPage();
    auto* stop = m_page->findChild<QToolButton*>(QStringLiteral("图形按钮2"));
    // Changed without a report, so the later 已停止 can come only from the stop call and the page's
    // own reading after it.
    m_player.statusText = QStringLiteral("正在播放");
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(m_player.calls, std::vector<std::string>({ "stop" }));
    // A click toggles a checkable button, so from its raised state it ends up pressed.
    EXPECT_TRUE(stop->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return label("透明标签2")->text() == QStringLiteral("已停止"); }));
    // A second click flips it up, and the handler presses it again.
    QTest::mouseClick(stop, Qt::LeftButton);
    // The second click sends stop again although nothing was started in between.
    EXPECT_EQ(m_player.calls, std::vector<std::string>({ "stop", "stop" }));
    EXPECT_TRUE(stop->isChecked());
}

TEST_F(RadioPageTest, TheMuteButtonMutesWhilePressed)
{
    openPage();
    auto* mute = m_page->findChild<QToolButton*>(QStringLiteral("图形按钮1"));
    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_TRUE(mute->isChecked());
    EXPECT_TRUE(m_player.muted);
    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_FALSE(mute->isChecked());
    EXPECT_FALSE(m_player.muted);
    // One command for each click: setting the button's state must not cause a further mute call.
    EXPECT_EQ(m_player.calls, std::vector<std::string>({ "mute on", "mute off" }));
}

TEST_F(RadioPageTest, TheLinksOpenTheMakersSite)
{
    openPage();
    const struct {
        const char* label;
        std::string opened;
    } links[] = {
        { "透明标签60", "http://127.0.0.1:9/maker" },
        { "透明标签3", "http://127.0.0.1:9/maker/book" },
        { "透明标签59", "http://127.0.0.1:9/maker/book" },
    };
    for (const auto& link : links) {
        // Starts each link with an empty record, so the counts of one below are for this label
        // alone.
        m_context.desktop.clear();
        QTest::mousePress(label(link.label), Qt::LeftButton);
        // The address has to be opened by the press, before the release is sent.
        EXPECT_EQ(m_context.desktop.opened, std::vector<std::string>({ link.opened })) << link.label;
        QTest::mouseRelease(label(link.label), Qt::LeftButton);
        // The release must not open the same address a second time.
        EXPECT_EQ(m_context.desktop.opened.size(), 1u) << link.label;
        // Only the left button follows a link.
        QTest::mouseClick(label(link.label), Qt::RightButton);
        EXPECT_EQ(m_context.desktop.opened.size(), 1u) << link.label;
    }
}

TEST_F(RadioPageTest, AStationsFolderBesideTheProgramReplacesTheBuiltInTables)
{
    const QDir program(m_programFolder.path());
    // The folder and its tables must be in place before the page opens, because the popular list
    // is read during opening.
    ASSERT_TRUE(program.mkpath(QStringLiteral("stations")));
    QFile hot(program.filePath(QStringLiteral("stations/feature-music.txt")));
    ASSERT_TRUE(hot.open(QIODevice::WriteOnly));
    // These bytes are UTF-8, unlike the GBK handed to the page in other tests, and the names must
    // still come out right.
    hot.write("本地一台|http://127.0.0.1:9/radio/live/1\r\n本地二台|http://127.0.0.1:9/radio/live/2\r\n");
    // Closing flushes the table to disk; the page opens the file by itself.
    hot.close();
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONGTAO_FIXTURES "/radio/stations/region-beijing.txt"),
        program.filePath(QStringLiteral("stations/region-beijing.txt"))));

    openPage();
    EXPECT_EQ(shownNames(m_list), QStringList({ QStringLiteral("本地一台"), QStringLiteral("本地二台") }));
    QTest::mouseClick(label("透明标签9"), Qt::LeftButton);
    EXPECT_EQ(header()->text(), QStringLiteral("北京电台列表"));
    EXPECT_EQ(shownNames(m_list),
        QStringList({ QStringLiteral("本地测试台一"), QStringLiteral("本地测试台二"), QStringLiteral("本地坏台") }));
    // A table the folder lacks is still the built-in one.
    QTest::mouseClick(label("透明标签11"), Qt::LeftButton);
    // Only music and Beijing were placed in the folder, so this region falls back to its own 16
    // built-in rows: the choice is made table by table.
    EXPECT_EQ(m_list->topLevelItemCount(), 16);

    QTest::mousePress(label("透明标签57"), Qt::LeftButton);
    doubleClickRow(m_list, 1);
    // 热门 reads the folder's music table again, and its row 1 is the second local station, hence
    // the address ending in 2.
    EXPECT_EQ(m_player.calls, std::vector<std::string>({ "stop", "setURL http://127.0.0.1:9/radio/live/2" }));
}

TEST_F(RadioPageTest, ClosingThePageEndsTheProgram)
{
    openPage();
    m_page->close();
    // Closing must ask for the end exactly once; the page object itself lives on until the fixture
    // destroys it.
    EXPECT_EQ(m_context.navigation.quitRequests, 1);
}

} // namespace
