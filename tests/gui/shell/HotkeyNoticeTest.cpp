// The hotkey tab's sentence about global keys the desktop would not give: none when
// every key was taken, the keys named when some were refused, and the plain notice
// when none could be taken (Wayland, or a platform without global keys).
#include "core/ProgramPaths.h"
#include "core/SharedState.h"
#include "shell/GlobalHotkeys.h"
#include "shell/HotkeyTable.h"
#include "shell/SettingsPage.h"
#include "support/RecordingDesktop.h"

#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

// A grabber that refuses the keys it is told to and records what was asked of it.
class RefusingHotkeys : public GlobalHotkeys {
public:
    explicit RefusingHotkeys(std::set<int> refused)
        : m_refused(std::move(refused))
    {
    }
    bool registerKey(int number, Modifier, int) override
    {
        asked.push_back(number);
        return !m_refused.contains(number);
    }
    std::vector<int> asked;

private:
    std::set<int> m_refused;
};

class HotkeyNotice : public ::testing::Test {
protected:
    void SetUp() override { setProgramDir(m_dir.path().toStdString()); }

    // The settings page as the program builds it after registering through grabber.
    QLabel* noticeAfter(GlobalHotkeys& grabber)
    {
        m_page = std::make_unique<SettingsPage>(state, desktop, nullptr);
        m_page->showRefusedHotkeys(registerHotkeyTable(grabber));
        m_page->tabs()->setCurrentIndex(2);
        m_page->show();
        auto* notice = m_page->findChild<QLabel*>(QStringLiteral("热键提示"));
        EXPECT_NE(notice, nullptr);
        EXPECT_EQ(notice ? notice->parentWidget() : nullptr, m_page->tabs()->widget(2)) << "on the hotkey tab";
        return notice;
    }

    QTemporaryDir m_dir;
    SharedState state;
    RecordingDesktop desktop;
    std::unique_ptr<SettingsPage> m_page;
};

} // namespace

TEST_F(HotkeyNotice, NamesTheKeysTheGrabberRefused)
{
    const struct {
        std::set<int> refused;
        const char* sentence; // empty: no notice shown
    } cases[] = {
        { {}, "" },
        { { 33005 }, "全局热键CTRL+F5无法使用（可能已被其他程序占用），请使用键盘的媒体键控制播放。" },
        { { 33011, 33005, 33010 },
            "全局热键CTRL+F5、CTRL+F10、ALT+A无法使用（可能已被其他程序占用），请使用键盘的媒体键控制播放。" },
        { { 33001, 33002, 33003, 33004, 33005, 33006, 33007, 33008, 33009, 33010, 33011, 33012 },
            "全局热键CTRL+F1、CTRL+F2、CTRL+F3、CTRL+F4、CTRL+F5、CTRL+F6、CTRL+F7、CTRL+F8、CTRL+F9、CTRL+F10、"
            "ALT+A、ALT+Q无法使用（可能已被其他程序占用），请使用键盘的媒体键控制播放。" },
        { { 33001, 33002, 33003, 33004, 33005, 33006, 33007, 33008, 33009, 33010, 33011, 33012, 33013 },
            "全局热键在当前桌面上不可用，请使用键盘的媒体键控制播放。" },
    };
    for (const auto& c : cases) {
        RefusingHotkeys grabber(c.refused);
        QLabel* notice = noticeAfter(grabber);
        ASSERT_NE(notice, nullptr);
        const QString sentence = QString::fromUtf8(c.sentence);
        EXPECT_EQ(notice->isVisible(), !sentence.isEmpty()) << c.sentence;
        EXPECT_EQ(notice->text().toStdString(), sentence.toStdString());
        // Every key is asked for, in order, whatever was refused before it.
        std::vector<int> all;
        for (int number = 33001; number <= 33013; ++number)
            all.push_back(number);
        EXPECT_EQ(grabber.asked, all);
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(HotkeyNotice, APlatformWithoutGlobalKeysGetsThePlainNotice)
{
    // The offscreen platform, like Wayland, gives no global keys at all.
    const std::unique_ptr<GlobalHotkeys> grabber = GlobalHotkeys::create();
    QLabel* notice = noticeAfter(*grabber);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("全局热键在当前桌面上不可用，请使用键盘的媒体键控制播放。"));
    EXPECT_TRUE(desktop.messages.isEmpty());
}
