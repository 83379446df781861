/*
 * Lays out the tiles at fixed coordinates and wires each click straight to the context's
 * navigation, to the desktop's browser or to the sleep timer's menu. The constructor does all the
 * set-up, and its order matters: resources are registered before the first picture is loaded, and
 * the page joins the main window last. The visit report runs beside this, its answer coming back
 * by signal into a text view placed out of sight. The click handlers refer to objects held by the
 * context, which must therefore outlive the page.
 */
#include "appcentre/AppCentrePage.h"

#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Gbk.h"
#include "core/Navigation.h"
#include "core/SharedState.h"
#include "playback/SleepTimer.h"
#include "transfer/BrowserBox.h"
#include "widgets/Palette.h"
#include "widgets/SleepTimerMenu.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QTextBrowser>

#include <mutex>

namespace {

// Side of a tile in logical pixels, shared by the buttons, their icons and the drawn picture.
constexpr int PictureSize = 92;

// The sleep timer's tile, drawn in the manner of the others: a moon over its name.
QPixmap sleepTimerPicture()
{
    const qreal ratio = 2;
    // Twice the tile's size, 184 by 184 device pixels. With the ratio set, the painter still
    // counts in 92 by 92 units, so the coordinates below are tile coordinates.
    QPixmap picture(QSize(PictureSize, PictureSize) * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels; without this the corners outside the rounded square
    // could show them.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, PictureSize);
    ground.setColorAt(0, colour(Colour::AppIconTop));
    ground.setColorAt(1, colour(Colour::AppIconBottom));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(3, 3, PictureSize - 6, PictureSize - 6), 12, 12);
    QPainterPath moon;
    moon.addEllipse(QPointF(46, 36), 17, 17);
    QPainterPath bite;
    bite.addEllipse(QPointF(55, 29), 15, 15);
    p.setBrush(colour(Colour::AppIconMoon));
    // A circle of radius 17 loses the part covered by one of radius 15 set further right and
    // higher, which leaves a crescent open to the upper right. Two small dots serve as stars.
    p.drawPath(moon.subtracted(bite));
    p.drawEllipse(QPointF(64, 46), 1.6, 1.6);
    p.drawEllipse(QPointF(28, 22), 1.3, 1.3);
    QFont font = p.font();
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    // The shapes were drawn without a pen, but text takes its colour from the pen.
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 60, PictureSize, 22), Qt::AlignCenter, QStringLiteral("定时关闭"));
    return picture;
}

} // namespace

void initAppCentreResources()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, so this function cannot move into the
    // unnamed one above. Repeated calls, even from several threads, register the resources once.
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(appcentre); });
}

AppCentrePage::AppCentrePage(AppContext& context, QWidget* mainWindow)
    : QWidget(nullptr)
    , m_context(context)
{
    initAppCentreResources();
    m_sidePanel.load(QStringLiteral(":/appcentre/side.png"));
    setObjectName(QStringLiteral("AppCentrePage"));
    // Lets a QWidget subclass paint the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    // The selectors depend on the object names and on the "picture" property set further down;
    // renaming one there without changing it here loses that control's look.
    setStyleSheet(themed(
        "AppCentrePage { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @AppCentreGroundTop, stop:1 "
        "@DeepGround); }"
        " QLabel#透明标签1 { color: @White; font-size: 15px; font-weight: bold; background: transparent; }"
        " QPushButton[picture=\"true\"] { border: 0; padding: 0; background: transparent; }"
        " QPushButton[picture=\"true\"]:hover { background: rgba(79, 174, 245, 40); border-radius: 16px; }"
        " QPushButton#超级按钮1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @AppButtonTop, stop:1 "
        "@AppButtonBottom);"
        " color: @White; border: 1px solid @AppButtonEdge; border-radius: 10px; font-size: 12px; font-weight: bold; }"
        " QPushButton#超级按钮1:hover { background: @Highlight; border-color: @Accent; }"));

    switchOffThemedStyle();
    startVisitReport();

    auto* caption = new QLabel(QStringLiteral("应用列表"), this);
    caption->setObjectName(QStringLiteral("透明标签1"));
    caption->setGeometry(12, 3, 120, 28);
    caption->setTextFormat(Qt::PlainText);
    buildButtons();

    // From here the main window owns the page. Changing the parent leaves a widget hidden until it
    // is shown again, and the geometry that follows is relative to the new parent.
    setParent(mainWindow);
    setGeometry(34, 50, 678, 388);
}

AppCentrePage::~AppCentrePage() = default;

// The application takes ownership of the style, so nothing here deletes it.
void AppCentrePage::switchOffThemedStyle()
{
    // Start-up draws standard controls themed; from the app centre on every window
    // has the plain look.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
}

void AppCentrePage::startVisitReport()
{
    // The hidden browser box lies outside the page's visible area.
    m_visitView = new QTextBrowser(this);
    m_visitView->setObjectName(QStringLiteral("超文本浏览框1"));
    // The right edge lies at -168 + 104 = -64 and the top at 624, below the page's height of 388,
    // so no part of the view falls inside the page.
    m_visitView->setGeometry(-168, 624, 104, 208);
    m_visitView->setOpenLinks(false);
    m_visitBox = new BrowserBox(this);
    // Connected before navigate is called, so the answer cannot be missed. The body is turned from
    // GBK into text and set as plain text, so markup in it is not interpreted.
    connect(m_visitBox, &BrowserBox::documentLoaded, this,
        [this](const transfer::Result& result) { m_visitView->setPlainText(fromGbk(result.body)); });

    // The page is created once per run, so the visit is reported once per run.
    const std::string address = m_context.state.sites.MakerSiteAddress + "/?kvpa";
    // The box loads on a thread of its own; the call does not wait.
    m_visitBox->navigate(address);
}

// The number selects both the object name and the picture: 10 gives "图形按钮10" and button10.png. The
// place is the tile's top left corner within the page.
QPushButton* AppCentrePage::addPictureButton(int number, const QPoint& place)
{
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("图形按钮%1").arg(number));
    button->setProperty("picture", true);
    button->setGeometry(place.x(), place.y(), PictureSize, PictureSize);
    button->setIcon(QIcon(QStringLiteral(":/appcentre/button%1.png").arg(number)));
    button->setIconSize(QSize(PictureSize, PictureSize));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void AppCentrePage::buildButtons()
{
    // The lambdas capture this by reference and so refer to the object in the context, not to a
    // local copy; they stay valid after this function returns.
    Navigation& navigation = m_context.navigation;
    // Passing the page as the receiver ends the connection when the page is destroyed.
    const auto onClick
        = [this](QPushButton* button, auto action) { connect(button, &QPushButton::clicked, this, action); };

    // The numbers follow the picture files, not the positions: number 10 is the second tile of the
    // first row.
    onClick(addPictureButton(1, { 177, 55 }), [&navigation] { navigation.ShowPage(PageTarget::CatalogueNovels); });
    onClick(addPictureButton(10, { 279, 55 }), [&navigation] { navigation.ShowPage(PageTarget::Radio); });
    onClick(
        addPictureButton(2, { 379, 55 }), [&navigation] { navigation.ShowPage(PageTarget::CatalogueStorytelling); });

    // The one tile with text instead of a picture. It is smaller, and its centre at x 523 lies
    // about halfway between those of its neighbours, 425 and 619.
    auto* download = new QPushButton(QStringLiteral("打包下载"), this);
    download->setObjectName(QStringLiteral("超级按钮1"));
    download->setGeometry(493, 68, 60, 60);
    download->setCursor(Qt::PointingHandCursor);
    download->setFocusPolicy(Qt::NoFocus);
    onClick(download, [&navigation] { navigation.ShowPage(PageTarget::Download); });

    onClick(addPictureButton(5, { 573, 55 }), [&navigation] { navigation.showSearch(SearchKind::NurseryRhymes); });
    onClick(addPictureButton(6, { 178, 159 }), [&navigation] { navigation.showSearch(SearchKind::Humanities); });
    onClick(addPictureButton(7, { 278, 159 }), [&navigation] { navigation.showSearch(SearchKind::Jokes); });
    onClick(addPictureButton(3, { 379, 159 }),
        [&navigation] { navigation.directSwitch(DirectSwitch::AppCentreToCrosstalkSearch); });
    onClick(addPictureButton(8, { 475, 158 }), [&navigation] { navigation.ShowPage(PageTarget::Recent); });
    onClick(addPictureButton(9, { 574, 159 }), [this] { openMakerPage("/music.htm"); });
    // The sleep timer's menu opens under its tile.
    QPushButton* sleep = addPictureButton(11, { 177, 258 });
    // Without a timer in the context the tile keeps its picture from the resources, and a click on
    // it does nothing.
    if (SleepTimer* timer = m_context.sleepTimer) {
        sleep->setIcon(QIcon(sleepTimerPicture()));
        sleep->setToolTip(QStringLiteral("定时关闭"));
        QMenu* menu = makeSleepTimerMenu(*timer, this);
        // The button's lower left corner in screen coordinates; for this tile that is the point
        // 177, 350 of the page. popup returns at once instead of waiting for a choice.
        onClick(sleep, [sleep, menu] { menu->popup(sleep->mapToGlobal(QPoint(0, sleep->height()))); });
    }
    onClick(addPictureButton(12, { 278, 258 }), [this] { openMakerPage("/tv.htm"); });
    onClick(addPictureButton(13, { 379, 258 }),
        [&navigation] { navigation.directSwitch(DirectSwitch::AppCentreToFavourites); });
    onClick(addPictureButton(14, { 480, 258 }),
        [&navigation] { navigation.directSwitch(DirectSwitch::AppCentreToSettings); });
    onClick(addPictureButton(15, { 577, 258 }), [&navigation] { navigation.showSearch(SearchKind::AudioNovels); });
}

// The path is appended as it is, so it has to bring its own leading slash, as "/tv.htm" does.
void AppCentrePage::openMakerPage(const char* path)
{
    // Handed over without waiting and without looking at the result.
    m_context.desktop.openInBrowser(m_context.state.sites.MakerSiteAddress + path);
}

void AppCentrePage::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The left column beside the grid: the emblem and the hotkeys.
    QPainter painter(this);
    // Drawn on the page itself, to the left of the tiles, which begin at x 177.
    painter.drawPixmap(14, 55, m_sidePanel);
}

// Expects the exact object name and returns null when no button bears it.
QPushButton* AppCentrePage::button(const QString& name) const { return findChild<QPushButton*>(name); }
