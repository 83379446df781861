// Hiding the main window and the window manager's close request, with and without a
// tray on the desktop. With a tray the window hides and the tray brings it back;
// without one nothing could, so it is minimised to the taskbar instead, and Alt+A
// or Ctrl+F1 shows it again. A close request ends the program either way.
#include "HostFixture.h"

#include <QPushButton>
#include <QTest>

namespace {

enum class Hide { Button, AltA };

struct HideCase {
    const char* what;
    bool tray;
    Hide by;
};

class WindowHiding : public HostFixture {
protected:
    void hideBy(Hide by)
    {
        if (by == Hide::Button)
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("图形按钮3")), Qt::LeftButton);
        else
            window.hotkeyArrived(33011);
    }
};

const HideCase hideCases[] = {
    { "图形按钮3 with a tray", true, Hide::Button },
    { "Alt+A with a tray", true, Hide::AltA },
    { "图形按钮3 without a tray", false, Hide::Button },
    { "Alt+A without a tray", false, Hide::AltA },
};

} // namespace

TEST_F(WindowHiding, HidesWithATrayAndMinimisesWithoutOne)
{
    window.setPictureButtonsVisible(true);
    for (const HideCase& c : hideCases) {
        trayAvailable = c.tray;
        window.showMainWindow();
        ASSERT_TRUE(window.isVisible() && !window.isMinimized()) << c.what;
        hideBy(c.by);
        if (c.tray) {
            EXPECT_FALSE(window.isVisible()) << c.what;
        } else {
            // Still a window of the desktop, on its taskbar.
            EXPECT_TRUE(window.isVisible()) << c.what;
            EXPECT_TRUE(window.isMinimized()) << c.what;
        }
        // Alt+A brings it back either way.
        window.hotkeyArrived(33011);
        EXPECT_TRUE(window.isVisible()) << c.what;
        EXPECT_FALSE(window.isMinimized()) << c.what;
    }
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(player.calls.empty());
}

TEST_F(WindowHiding, CtrlF1ShowsAWindowMinimisedForWantOfATray)
{
    trayAvailable = false;
    window.show();
    window.hotkeyArrived(33011);
    ASSERT_TRUE(window.isMinimized());
    window.hotkeyArrived(33001);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(WindowHiding, ATrayThatComesOrGoesCountsWhenTheWindowHides)
{
    window.show();
    trayAvailable = false;
    window.hotkeyArrived(33011);
    EXPECT_TRUE(window.isMinimized());
    window.hotkeyArrived(33011);
    trayAvailable = true;
    window.hotkeyArrived(33011);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowHiding, TheWindowManagersCloseEndsTheProgramLikeTheCloseButton)
{
    for (bool tray : { true, false }) {
        trayAvailable = tray;
        quits = 0;
        player.calls.clear();
        window.show();
        window.close();
        EXPECT_EQ(quits, 1) << "tray " << tray;
        EXPECT_EQ(player.calls, std::vector<std::string> { "stop" }) << "tray " << tray;
    }
}
