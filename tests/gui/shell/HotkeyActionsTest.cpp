// What each hotkey number does when it reaches the main window's receiver label.
#include "HostFixture.h"
#include "shell/HotkeyTable.h"

#include <QTest>

namespace {

using enum PageId;

// Checks the hotkey table as plain data, then feeds its numbers to the main window through
// hotkeyArrived and reads the effects from the fixture: visible pages, sounds, player calls, the
// mute flag and the quit count. No real key is pressed; the number is the whole input. The
// recorders add up over a test, so a test clears them before the step it wants to measure.
class Hotkeys : public HostFixture { };

} // namespace

TEST(HotkeyTable, ThirteenKeysNumberedInRegistrationOrder)
{
    using enum GlobalHotkeys::Modifier;
    const auto& table = hotkeyTable();
    ASSERT_EQ(table.size(), 13u);
    // The numbers have no gaps: index 0 gives 33001 and index 12 gives 33013.
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].number, 33001 + static_cast<int>(i));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(table[i].modifier, Control) << i;
        EXPECT_EQ(table[i].virtualKey, 112 + i) << i; // F1 .. F10
    }
    EXPECT_EQ(table[10].modifier, Alt);
    EXPECT_EQ(table[10].virtualKey, 'A');
    EXPECT_EQ(table[11].virtualKey, 'Q');
    EXPECT_EQ(table[12].virtualKey, 'W');
    EXPECT_EQ(table[12].modifier, Alt);
}

TEST(HotkeyTable, EachRowNamesItsActionAndIsFoundByNumberAndByAction)
{
    const char* const descriptions[] = { "显示界面", "应用中心", "有声小说", "电台收听", "评书大全", "收藏中心",
        "搜索小说", "小说播放器", "系统设置", "退出系统", "一键隐藏/显示界面", "暂停开关", "静音开关" };
    const auto& table = hotkeyTable();
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].description, descriptions[i]) << i;
        // Addresses are compared, so a lookup must return the table's own row and not a copy. Two
        // rows sharing a number or an action would also fail here, because one of them could not
        // be found.
        EXPECT_EQ(hotkeyRow(table[i].number), &table[i]) << i;
        EXPECT_EQ(&hotkeyRow(table[i].action), &table[i]) << i;
    }
    // 33000 and 33014 lie just outside the two ends of the table.
    for (int number : { 0, 33000, 33014 })
        EXPECT_EQ(hotkeyRow(number), nullptr) << number;
    EXPECT_EQ(hotkeyName(hotkeyRow(HotkeyAction::PlayOrPause)), QStringLiteral("ALT+Q"));
}

TEST_F(Hotkeys, PageKeysSwitchToTheirPageWithOneClick)
{
    // 33003 and 33005 both lead to the catalogue. The radio key stands between them, so the second
    // one is a real page change too.
    const std::pair<int, PageId> keys[] = { { 33002, AppCentre }, { 33003, Catalogue }, { 33004, Radio },
        { 33005, Catalogue }, { 33006, Favourites }, { 33007, Search }, { 33008, Player }, { 33009, Settings } };
    window.show();
    for (const auto& [number, page] : keys) {
        desktop.clear();
        window.hotkeyArrived(number);
        // Comparing the whole set also proves that the page of the previous round was hidden.
        EXPECT_EQ(visiblePages(), std::set<PageId> { page }) << number;
        EXPECT_EQ(desktop.clickSounds(), 1) << number;
    }
    EXPECT_EQ(quits, 0);
}

TEST_F(Hotkeys, AHiddenMainWindowStaysHiddenWhileAKeySwitchesThePage)
{
    window.show();
    window.hotkeyArrived(33011);
    EXPECT_FALSE(window.isVisible());
    window.hotkeyArrived(33004);
    EXPECT_FALSE(window.isVisible());
    // visiblePages asks for visibility relative to the window, so it names the chosen page even
    // while the window itself is hidden.
    EXPECT_EQ(visiblePages(), std::set<PageId> { Radio });
    // Ctrl+F1 brings it back with the new page, without a sound.
    desktop.clear();
    window.hotkeyArrived(33001);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(visiblePages(), std::set<PageId> { Radio });
    EXPECT_TRUE(desktop.sounds.empty());
}

TEST_F(Hotkeys, CtrlF1RestoresAMinimisedWindow)
{
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    window.hotkeyArrived(33001);
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(Hotkeys, AltATogglesTheMainWindow)
{
    window.show();
    window.hotkeyArrived(33011);
    EXPECT_FALSE(window.isVisible());
    window.hotkeyArrived(33011);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(desktop.sounds.empty());
}

TEST_F(Hotkeys, AltQPausesWhilePlayingAndPlaysOtherwise)
{
    struct Case {
        PlaybackState state;
        const char* call;
    };
    // Only Playing leads to a pause; a player that is still loading or has ended is told to play.
    const Case cases[] = { { PlaybackState::Playing, "pause" }, { PlaybackState::Paused, "play" },
        { PlaybackState::Stopped, "play" }, { PlaybackState::Loading, "play" }, { PlaybackState::Ended, "play" } };
    for (const Case& c : cases) {
        player.calls.clear();
        player.state = c.state;
        window.hotkeyArrived(33012);
        EXPECT_EQ(player.calls, std::vector<std::string> { c.call }) << int(c.state);
    }
}

TEST_F(Hotkeys, AltWTwiceLeavesTheMuteAsItWas)
{
    // Both starting values are tried, so a key that merely set a fixed value would fail in one
    // round.
    for (bool start : { false, true }) {
        player.muted = start;
        window.hotkeyArrived(33013);
        EXPECT_EQ(player.muted, !start);
        window.hotkeyArrived(33013);
        EXPECT_EQ(player.muted, start);
    }
}

TEST_F(Hotkeys, CtrlF10QuitsWithoutStoppingTheStream)
{
    window.hotkeyArrived(33010);
    EXPECT_EQ(quits, 1);
    // The player gets no call at all, so quitting does not send it a stop either.
    EXPECT_TRUE(player.calls.empty());
}

TEST_F(Hotkeys, NumbersOutsideTheTableDoNothing)
{
    // The window is shown first so that a stray hide would be caught by the last check.
    window.show();
    for (int number : { 0, 33000, 33014, 33100 })
        window.hotkeyArrived(number);
    EXPECT_TRUE(visiblePages().empty());
    EXPECT_TRUE(desktop.sounds.empty());
    EXPECT_TRUE(player.calls.empty());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(window.isVisible());
}
