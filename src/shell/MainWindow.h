// The main window: the frame of every page, with the clock, the news strip, the
// bottom row of picture buttons, the tray icon and its menu.
#pragma once

#include <QBitmap>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class BrowserBox;
class NewsView;
class ListeningSession;
class Navigation;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
struct SharedState;
class Desktop;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(SharedState& state, Desktop& desktop, Navigation& navigation, ListeningSession& session);
    // A window built before its player exists (libmpv is still starting); setSession
    // hands over what plays before the window is shown.
    MainWindow(SharedState& state, Desktop& desktop, Navigation& navigation);
    void setSession(ListeningSession& session) { m_session = &session; }
    ~MainWindow() override;

    // Creation steps of the window itself, called in their place in the start-up order.
    // The outline comes from the background picture, which this takes (takeBackground).
    void cutOutline();
    void refreshClock();
    void putUpTrayIcon();
    void removeTrayIcon();
    void startNewsStrip();
    void setPictureButtonsVisible(bool visible);
    // 图形按钮3 and Alt+A: hides the window, or with no tray to bring it back, minimises it.
    void hideMainWindow();
    // Restores a minimised window and shows it on top without activating it.
    void showMainWindow();
    void toggleMainWindow();
    // The receiver label's handler: runs the action of a hotkey number; numbers
    // outside the table do nothing.
    void hotkeyArrived(int number);
    // Puts the menu "定时关闭" into the function menu, after the pages.
    void addSleepTimerMenu(QMenu* menu);
    // The tray icon's tip: the program's title, then each line given (what is on, the timer).
    void setTrayDetails(const QStringList& lines);

    // Whether the desktop has a tray at the moment of hiding; the system's answer by default.
    void setTrayAvailability(std::function<bool()> available);

    [[nodiscard]] QMenu* functionMenu() const { return m_functionMenu; }
    [[nodiscard]] QSystemTrayIcon* trayIcon() const { return m_tray; }
    [[nodiscard]] QLabel* hotkeyReceiver() const { return m_hotkeyLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The news strip's text view, made on first use.
    NewsView* newsView();
    void buildControls();
    void buildFunctionMenu();
    // Reads the background picture and its outline, once: when the outline is cut, or
    // at the first paint of a window whose outline never was.
    void takeBackground();
    void closeButton();
    void handleTrayActivation(int reason);

    SharedState& m_state;
    Desktop& m_desktop;
    Navigation& m_navigation;
    ListeningSession* m_session = nullptr;
    // White in the background picture is outside the window.
    QBitmap m_outline;
    // What the window paints: where the outline is drawn, with its white parts left out.
    QPixmap m_background;
    std::function<bool()> m_trayAvailable;
    QFrame* m_newsFrame = nullptr;
    NewsView* m_newsView = nullptr;
    BrowserBox* m_newsBox = nullptr;
    QLabel* m_hotkeyLabel = nullptr;
    QLabel* m_clockLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_groupLabel = nullptr;
    std::array<QPushButton*, 5> m_pictureButtons {};
    QTimer m_clock;
    QMenu* m_functionMenu = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    // A single left click opens the menu only once it cannot become a double click.
    QTimer m_trayClick;
    QPoint m_trayClickPosition;
    QStringList m_trayDetails;
};
