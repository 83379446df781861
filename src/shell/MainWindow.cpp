/*
 * Builds a frameless window of fixed size from a background picture, a clock, a news strip, five
 * round buttons and a function menu that the tray icon opens. Buttons, menu entries and hotkeys
 * mostly become calls on Navigation; the playback hotkeys go to the session, which may be null
 * until setSession. The background, the tray icon and the news view are made after construction,
 * so code that uses them either makes them first or tests for null. The close button and the
 * window manager's close share one path out of the program.
 */
#include "shell/MainWindow.h"

#include "core/Desktop.h"
#include "core/Navigation.h"
#include "core/SharedState.h"
#include "playback/ListeningSession.h"
#include "shell/ClockText.h"
#include "shell/HotkeyTable.h"
#include "shell/NewsView.h"
#include "shell/ShellPictures.h"
#include "transfer/BrowserBox.h"
#include "widgets/Controls.h"
#include "widgets/Palette.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTime>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

const QString Title = QStringLiteral("松涛有声2.5免费版");

// The bottom row's pictures: a round button with a light symbol.
QIcon pictureButtonIcon(int button)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour(button == 1 ? Colour::CloseButton : Colour::Highlight));
    p.setPen(QPen(colour(Colour::PictureButtonRim), 1));
    // The circle spans 1.5 to 30.5 and its 1 px rim reaches 31, so the antialiased edge is not cut
    // off by the 32 px pixmap.
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    p.setPen(QPen(colour(Colour::PictureButtonSymbol), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour(Colour::PictureButtonSymbol));
    switch (button) {
    case 5: // about
        p.drawEllipse(QPointF(16, 10), 1.2, 1.2);
        p.drawLine(QPointF(16, 14.5), QPointF(16, 23));
        break;
    case 4: // app centre
        // Four squares in a two by two grid. The 2.4 px pen widens each by 1.2 px a side, so
        // squares at 10 to 14 and 18 to 22 keep a gap of 1.6 px.
        for (int x : { 10, 18 })
            for (int y : { 10, 18 })
                p.drawRect(QRectF(x, y, 4, 4));
        break;
    case 3: // hide
        p.drawLine(QPointF(10, 17), QPointF(22, 17));
        break;
    case 2: { // player
        QPainterPath triangle;
        triangle.moveTo(12.5, 9.5);
        triangle.lineTo(23, 16);
        triangle.lineTo(12.5, 22.5);
        triangle.closeSubpath();
        p.drawPath(triangle);
        break;
    }
    default: // close
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
        break;
    }
    return QIcon(pixmap);
}

// On Wayland a window cannot be given an outline of its own: the parts outside the
// outline are drawn transparent instead, and the outline only decides where clicks land.
bool outlineIsDrawn() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// What the window paints: the background, and where the outline is drawn, with its
// white parts left out. Elsewhere the window's outline hides those parts already.
QPixmap paintedBackground(QImage background, const QBitmap& outline)
{
    QPixmap painted = QPixmap::fromImage(std::move(background));
    if (outlineIsDrawn())
        painted.setMask(outline);
    return painted;
}

// The mask that leaves out the picture's white parts. A picture of 32-bit pixels, as a
// PNG without a palette reads, is compared as it is: a copy costs more than the rest.
QBitmap whiteLeftOut(const QImage& picture)
{
    const QImage comparable = picture.depth() == 32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    // Only exact opaque white matches. A near white such as 254, 254, 254 stays part of the
    // window, so the picture's outer area must be pure white right up to the edge.
    return QBitmap::fromImage(comparable.createMaskFromColor(QColor(Qt::white).rgba()));
}

QIcon programIcon() { return QIcon(QPixmap::fromImage(readShellPicture(QStringLiteral(":/pictures/tray.png")))); }

} // namespace

// Delegates first, so the window is fully built by the time the session is set.
MainWindow::MainWindow(SharedState& state, Desktop& desktop, Navigation& navigation, ListeningSession& session)
    : MainWindow(state, desktop, navigation)
{
    setSession(session);
}

MainWindow::MainWindow(SharedState& state, Desktop& desktop, Navigation& navigation)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window)
    , m_state(state)
    , m_desktop(desktop)
    , m_navigation(navigation)
    , m_trayAvailable(&QSystemTrayIcon::isSystemTrayAvailable)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Title);
    setWindowIcon(programIcon());
    setGeometry(50, 50, 749, 476);
    setFixedSize(749, 476);
    // This window does not count when Qt decides whether the last window has closed. The program
    // ends through QuitProgram, and hiding the window to the tray leaves it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The masked parts of the background show the desktop only if the window has an alpha channel,
    // which must be asked for before the native window is created.
    if (outlineIsDrawn())
        setAttribute(Qt::WA_TranslucentBackground, true);
    buildControls();
    buildFunctionMenu();
}

// The icon is a child, deleted by the base destructor after this body, so m_tray can still be used
// here.
MainWindow::~MainWindow() { removeTrayIcon(); }

void MainWindow::buildControls()
{
    setStyleSheet(themed("QLabel { color: @WindowText; } QPushButton#图形按钮1, QPushButton#图形按钮2,"
                         " QPushButton#图形按钮3, QPushButton#图形按钮4, QPushButton#图形按钮5"
                         " { border: 0; background: transparent; }"));

    m_newsFrame = new QFrame(this);
    m_newsFrame->setObjectName(QStringLiteral("外形框1"));
    m_newsFrame->setGeometry(164, 36, 548, 16);
    m_newsFrame->hide();
    m_newsBox = new BrowserBox(this);
    connect(m_newsBox, &BrowserBox::documentLoaded, this, [this](const transfer::Result& result) {
        newsView()->showPage(result.body, result.address);
        // The view is created inside the still hidden frame, so showing the frame shows both. A
        // child added to a frame already on screen would need a show of its own.
        m_newsFrame->show();
    });

    // The label ends at x = -88 + 72 = -16, outside the window, and is hidden as well. It serves
    // as the object handed out by hotkeyReceiver, not as something to read.
    m_hotkeyLabel = makeLabel(this, "标签1", QRect(-88, 72, 72, 24), QStringLiteral("ctrl+f1"));
    m_hotkeyLabel->hide();
    m_clockLabel = makeLabel(this, "透明标签1", QRect(107, 36, 53, 12), QString());
    m_clockLabel->setStyleSheet(QStringLiteral("font-size: 10px;"));
    m_versionLabel = makeLabel(this, "透明标签2", QRect(623, 450, 81, 16), QStringLiteral("松涛有声V2.5"));
    m_versionLabel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release on it.
    m_versionLabel->installEventFilter(this);
    m_groupLabel
        = makeLabel(this, "透明标签3", QRect(48, 448, 112, 16), m_state.sites.text(QStringLiteral("DiscussionGroup")));

    // Index 0 is the rightmost button at 428 and index 4 the leftmost at 264. The same index, plus
    // one, picks the object name and the picture, and the tips and handlers below rely on it too.
    static constexpr std::array<int, 5> left { 428, 389, 348, 307, 264 }; // 图形按钮1 .. 图形按钮5
    for (int i = 0; i < 5; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("图形按钮%1").arg(i + 1));
        button->setGeometry(left[i], 441, 32, 32);
        button->setIcon(pictureButtonIcon(i + 1));
        button->setIconSize(QSize(32, 32));
        button->setCursor(Qt::PointingHandCursor);
        // Keeps a click or the Tab key from moving the keyboard focus to these buttons.
        button->setFocusPolicy(Qt::NoFocus);
        // Stays hidden until setPictureButtonsVisible is called.
        button->hide();
        m_pictureButtons[i] = button;
    }
    m_pictureButtons[0]->setToolTip(QStringLiteral("退出"));
    m_pictureButtons[1]->setToolTip(QStringLiteral("小说播放器"));
    m_pictureButtons[2]->setToolTip(QStringLiteral("隐藏"));
    m_pictureButtons[3]->setToolTip(QStringLiteral("应用中心"));
    m_pictureButtons[4]->setToolTip(QStringLiteral("关于"));
    connect(m_pictureButtons[0], &QPushButton::clicked, this, &MainWindow::closeButton);
    connect(m_pictureButtons[1], &QPushButton::clicked, this, [this] { m_navigation.ShowPage(PageTarget::Player); });
    connect(m_pictureButtons[2], &QPushButton::clicked, this, &MainWindow::hideMainWindow);
    connect(m_pictureButtons[3], &QPushButton::clicked, this, [this] { m_navigation.ShowPage(PageTarget::AppCentre); });
    connect(m_pictureButtons[4], &QPushButton::clicked, this, [this] { m_navigation.ShowPage(PageTarget::About); });

    // One click opens the menu once; a repeating timer would open it again after every interval.
    m_trayClick.setSingleShot(true);
    // The menu does not exist yet at this point. The handler reads m_functionMenu only when the
    // timer fires, which needs a tray click and so comes after buildFunctionMenu.
    connect(&m_trayClick, &QTimer::timeout, this, [this] { m_functionMenu->popup(m_trayClickPosition); });

    m_clock.setObjectName(QStringLiteral("时钟1"));
    // Only connected here: the first call of refreshClock starts the timer.
    connect(&m_clock, &QTimer::timeout, this, &MainWindow::refreshClock);
}

void MainWindow::buildFunctionMenu()
{
    m_functionMenu = new QMenu(QStringLiteral("功能菜单"), this);
    m_functionMenu->setObjectName(QStringLiteral("功能菜单"));
    m_functionMenu->setStyleSheet(themed(
        "QMenu { background: @PageGround; color: @Text; border: 1px solid @ButtonEdge; padding: 4px 0; }"
        " QMenu::item { padding: 4px 28px 4px 20px; } QMenu::item:selected { background: @Highlight; color: white; }"
        " QMenu::separator { height: 1px; background: @Rule; margin: 4px 10px; }"));
    m_functionMenu->addAction(QStringLiteral("显示主界面"), this, &MainWindow::showMainWindow);
    const std::pair<const char*, PageTarget> pages[] = {
        { "应用中心", PageTarget::AppCentre },
        { "有声小说", PageTarget::CatalogueNovels },
        { "电台收听", PageTarget::Radio },
        { "评书大全", PageTarget::CatalogueStorytelling },
        { "收藏中心", PageTarget::Favourites },
        { "最近收听", PageTarget::Recent },
        { "搜索小说", PageTarget::Search },
        { "小说播放器", PageTarget::Player },
    };
    for (const auto& [text, target] : pages) {
        // A structured binding cannot be captured by a lambda before C++20, so the target is
        // copied into a plain variable, which the lambda then keeps by value.
        const PageTarget page = target;
        m_functionMenu->addAction(QString::fromUtf8(text), this, [this, page] { m_navigation.ShowPage(page); });
    }
    // addSleepTimerMenu inserts its menu before the first separator it finds, which is this one.
    // Another separator added higher up would move that menu in among the pages.
    m_functionMenu->addSeparator();
    m_functionMenu->addAction(
        QStringLiteral("系统设置"), this, [this] { m_navigation.ShowPage(PageTarget::Settings); });
    m_functionMenu->addAction(QStringLiteral("退出系统"), this, [this] { m_navigation.QuitProgram(); });
}

// takeBackground must come first, because nothing else fills m_outline.
void MainWindow::cutOutline()
{
    takeBackground();
    setMask(m_outline);
}

// Called from both cutOutline and paintEvent, in either order. A non-null m_background marks the
// work as done, so the later call returns at once.
void MainWindow::takeBackground()
{
    // The picture is read ahead while the window is built, and taken at the last moment.
    if (!m_background.isNull())
        return;
    QImage background = readShellPicture(QStringLiteral(":/pictures/background.png"));
    // The outline has to be computed before the next line, which moves the image away and leaves
    // nothing to compare.
    m_outline = whiteLeftOut(background);
    m_background = paintedBackground(std::move(background), m_outline);
}

// Sets the text at once and, on the first call, starts the timer whose ticks come back here. As
// the text is made from hours and minutes, a tick each second keeps it about a second behind a new
// minute at worst.
void MainWindow::refreshClock()
{
    const QTime now = QTime::currentTime();
    m_clockLabel->setText(clockText(now.hour(), now.minute()));
    if (!m_clock.isActive())
        m_clock.start(1000);
}

void MainWindow::putUpTrayIcon()
{
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    // Details given before the icon existed were only stored; with m_tray now set, this call puts
    // them into the tip.
    setTrayDetails(m_trayDetails);
    connect(m_tray, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) { handleTrayActivation(reason); });
    m_tray->show();
}

void MainWindow::addSleepTimerMenu(QMenu* menu)
{
    const QList<QAction*> actions = m_functionMenu->actions();
    const auto separator = std::find_if(actions.begin(), actions.end(), [](QAction* a) { return a->isSeparator(); });
    // Places the menu after the last page entry and before the separator. With no separator the
    // null action makes insertMenu append it at the end.
    m_functionMenu->insertMenu(separator == actions.end() ? nullptr : *separator, menu);
}

void MainWindow::setTrayDetails(const QStringList& lines)
{
    // lines may be m_trayDetails itself, as putUpTrayIcon passes it, so it is not read again once
    // the member is changed below.
    m_trayDetails = lines;
    // Empty entries would show as blank rows in the tip: an empty string followed by one text
    // gives the title and one line, not three rows.
    m_trayDetails.removeAll(QString());
    QStringList tip { Title };
    tip += m_trayDetails;
    if (m_tray)
        m_tray->setToolTip(tip.join(QLatin1Char('\n')));
}

// Takes an int because the header only forward-declares QSystemTrayIcon and so cannot name its
// nested enum. With a double click interval of 400 ms, a click at 0 opens the menu at 400, unless
// a double click at 250 stops the timer first.
void MainWindow::handleTrayActivation(int reason)
{
    // A left click or the right button opens the menu where the mouse is; a double
    // click opens nothing, so the left click waits until it cannot become one.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // Remembered now, since the mouse may have moved on by the time the timer fires.
        m_trayClickPosition = QCursor::pos();
        m_trayClick.start(QApplication::doubleClickInterval());
        break;
    case QSystemTrayIcon::DoubleClick:
        m_trayClick.stop();
        break;
    case QSystemTrayIcon::Context:
        // Drops a left click still waiting, which would otherwise open the menu a second time at
        // the older position.
        m_trayClick.stop();
        m_functionMenu->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

// Only hides the icon. The object lives as long as the window, so trayIcon() stays non-null and a
// second call, such as the destructor's, changes nothing.
void MainWindow::removeTrayIcon()
{
    if (m_tray)
        m_tray->hide();
}

NewsView* MainWindow::newsView()
{
    // Made when the first page arrives: the strip shows nothing before, and a text view
    // costs the start-up a font set-up of its own.
    if (m_newsView)
        return m_newsView;
    m_newsView = new NewsView(m_newsFrame);
    m_newsView->setObjectName(QStringLiteral("超文本浏览框1"));
    // Larger than its frame on purpose of clipping: the view spans -4 to 572 and -2 to 35, while
    // the frame shows only its own 548 by 16 pixels, which trims the view's margins.
    m_newsView->setGeometry(-4, -2, 576, 37);
    m_newsView->setFrameShape(QFrame::NoFrame);
    m_newsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_newsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_newsView->setStyleSheet(themed("QTextBrowser { background: transparent; color: @SoftText; font-size: 12px; }"));
    connect(m_newsView, &NewsView::webLinkClicked, this,
        [this](const std::string& address) { m_desktop.openInBrowser(address); });
    return m_newsView;
}

// Only starts the load; the page comes back through documentLoaded, connected in buildControls.
void MainWindow::startNewsStrip() { m_newsBox->navigate(m_state.sites.MakerSiteAddress + "/new.htm"); }

void MainWindow::setPictureButtonsVisible(bool visible)
{
    for (QPushButton* button : m_pictureButtons)
        button->setVisible(visible);
}

void MainWindow::showMainWindow()
{
    // Clears just these two bits, so other window states are kept.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    // Must be set before show to have an effect, and is taken back afterwards so that it covers
    // this one showing only.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
    raise();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

// The function must not be empty: hideMainWindow calls it without a test, and an empty
// std::function throws std::bad_function_call.
void MainWindow::setTrayAvailability(std::function<bool()> available) { m_trayAvailable = std::move(available); }

void MainWindow::hideMainWindow()
{
    // Without a tray nothing on the desktop could bring a hidden window back: it goes
    // to the taskbar instead, where the hotkeys and the user can find it.
    if (m_trayAvailable())
        hide();
    else
        showMinimized();
}

void MainWindow::toggleMainWindow()
{
    // Qt still counts a minimised window as visible, so without the second test a toggle would
    // hide it instead of restoring it.
    if (isVisible() && !isMinimized())
        hideMainWindow();
    else
        showMainWindow();
}

void MainWindow::hotkeyArrived(int number)
{
    const HotkeyRow* row = hotkeyRow(number);
    if (!row)
        return;
    // Without a default case, a compiler that checks enum switches can point out a HotkeyAction
    // that has no branch here.
    switch (row->action) {
    case HotkeyAction::ShowWindow:
        showMainWindow();
        break;
    case HotkeyAction::ShowAppCentre:
        m_navigation.ShowPage(PageTarget::AppCentre);
        break;
    case HotkeyAction::ShowNovels:
        m_navigation.ShowPage(PageTarget::CatalogueNovels);
        break;
    case HotkeyAction::ShowRadio:
        m_navigation.ShowPage(PageTarget::Radio);
        break;
    case HotkeyAction::ShowStorytelling:
        m_navigation.ShowPage(PageTarget::CatalogueStorytelling);
        break;
    case HotkeyAction::ShowFavourites:
        m_navigation.ShowPage(PageTarget::Favourites);
        break;
    case HotkeyAction::ShowSearch:
        m_navigation.ShowPage(PageTarget::Search);
        break;
    case HotkeyAction::ShowPlayer:
        m_navigation.ShowPage(PageTarget::Player);
        break;
    case HotkeyAction::ShowSettings:
        m_navigation.ShowPage(PageTarget::Settings);
        break;
    case HotkeyAction::Quit:
        m_navigation.QuitProgram();
        break;
    case HotkeyAction::ToggleWindow:
        toggleMainWindow();
        break;
    case HotkeyAction::PlayOrPause:
        // Hotkeys can arrive before setSession has been called; playback keys then do nothing.
        if (m_session)
            m_session->togglePlay();
        break;
    case HotkeyAction::ToggleMute:
        if (m_session)
            m_session->setMute(!m_session->muted());
        break;
    }
}

// Stops what is playing before asking Navigation to quit; with no session yet it only quits.
void MainWindow::closeButton()
{
    if (m_session)
        m_session->stop();
    m_navigation.QuitProgram();
}

void MainWindow::paintEvent(QPaintEvent*)
{
    // Covers a window painted before cutOutline was called; on later paints it costs one null
    // test.
    takeBackground();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    // The window has no title bar of its own: dragging its frame hands the move to the
    // window manager or compositor, the only one that may move a window on Wayland.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window manager's close (a title bar elsewhere, a taskbar menu) ends the
    // program as the close button does; a window that only hid could be lost for good.
    event->ignore();
    closeButton();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_versionLabel && event->type() == QEvent::MouseButtonRelease) {
        m_desktop.openInBrowser(m_state.sites.MakerSiteAddress);
        // Marks the release as handled, so the label does not receive it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
