/*
 * Shows station lists and hands the chosen station to the listening session, whose reports it
 * displays. A category label loads a station table, or the favourites supply their rows, and both
 * ways end in fillStationList(). Choosing a row puts a hint behind its name, so code needing the
 * real name takes it from m_hintName; a double-click then starts the row. Status signals refresh
 * the display and decide whether the one-second clock runs. The widgets sit at fixed places over a
 * background painted by hand, and the two category groups share one frame by showing or hiding the
 * tab control that covers it.
 */
#include "radio/RadioPage.h"

#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Gbk.h"
#include "core/Navigation.h"
#include "core/ProgramPaths.h"
#include "core/SharedState.h"
#include "playback/ListeningSession.h"
#include "playback/MediaPlayer.h"
#include "playback/SleepTimer.h"
#include "radio/ClickLabel.h"
#include "radio/StationTables.h"
#include "widgets/Controls.h"
#include "widgets/Palette.h"
#include "widgets/SleepTimerMenu.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QColor backgroundTop = colour(Colour::RadioGroundTop);
const QColor backgroundBottom = colour(Colour::RadioGroundBottom);
const QColor panelColour = colour(Colour::PanelGround);
const QColor panelEdge = colour(Colour::PanelEdge);
const QColor textColour = colour(Colour::ListText);
const QColor dimText = colour(Colour::DimText);
const QColor accent = colour(Colour::Accent);

// The @ names stand for palette colours and go through themed() before Qt sees them. The rules
// hang on the object name RadioPage and on the properties role and clickable. Qt matches
// properties when it polishes a widget, so set them before the label is first shown; a later
// change needs a new polish to become visible.
const char* const pageStyle = R"(
#RadioPage QLabel { color: @ListText; background: transparent; }
#RadioPage QLabel[clickable="true"]:hover { color: @Accent; }
#RadioPage QLabel[role="link"] { color: @LinkText; }
#RadioPage QLabel[role="link"]:hover { color: @White; }
#RadioPage QLabel[role="dim"] { color: @DimText; }
#RadioPage QLabel[role="title"] { color: @White; }
#RadioPage QLabel[role="header"] { color: @Accent; }
#RadioPage QLabel[role="status"] { color: @StatusText; }
#RadioPage QFrame#外形框1, #RadioPage QFrame#外形框2 {
    background: @PageGround; border: 1px solid @PanelEdge; border-radius: 3px;
}
#RadioPage QTabWidget::pane { border: 1px solid @PanelEdge; border-radius: 3px; background: @PageGround; }
#RadioPage QTabWidget > QWidget { background: @PageGround; }
#RadioPage QTreeWidget {
    background: @PageGround; alternate-background-color: @AlternateRow; color: @ListText;
    border: none; outline: none;
}
#RadioPage QTreeWidget::item { height: 20px; }
#RadioPage QTreeWidget::item:selected { background: @SelectedRow; color: @White; }
#RadioPage QTreeWidget::item:hover:!selected { background: @RowHover; }
#RadioPage QToolButton { background: @RaisedButtonGround; border: 1px solid @RaisedButtonEdge; border-radius: 3px; }
#RadioPage QToolButton:hover { border-color: @Accent; }
#RadioPage QToolButton:checked { background: @PressedGround; border-color: @Accent; }
#RadioPage QMenu { background: @PageGround; color: @Text; border: 1px solid @ButtonEdge; padding: 4px 0; }
#RadioPage QMenu::item { padding: 4px 28px 4px 20px; }
#RadioPage QMenu::item:selected { background: @Highlight; color: white; }
#RadioPage QMenu::item:disabled { color: @DisabledText; }
#RadioPage QScrollBar:vertical { background: @PageGround; width: 10px; margin: 0; }
#RadioPage QScrollBar::handle:vertical { background: @PanelEdge; border-radius: 4px; min-height: 24px; }
#RadioPage QScrollBar::add-line:vertical, #RadioPage QScrollBar::sub-line:vertical { height: 0; }
)";

// The page's labels are in the one 12-pixel font unless they say otherwise.
QLabel* pageLabel(QWidget* parent, const QString& name, const QRect& place, const QString& text)
{
    QLabel* label = makeLabel(parent, name, place, text);
    label->setFont(pixelFont(12));
    return label;
}

ClickLabel* makeClickLabel(QWidget* parent, const QString& name, const QRect& place, const QString& text)
{
    auto* label = new ClickLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setFont(pixelFont(12));
    return label;
}

// The pictures of the two picture buttons, drawn rather than loaded so the page
// stays sharp at any scale.
QPixmap speakerPicture(bool muted)
{
    // Drawn on 32 by 32 pixels and scaled down by the button, whose icon size is 18 by 18.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(textColour);
    QPainterPath cone;
    cone.moveTo(5, 12);
    cone.lineTo(11, 12);
    cone.lineTo(18, 6);
    cone.lineTo(18, 26);
    cone.lineTo(11, 20);
    cone.lineTo(5, 20);
    cone.closeSubpath();
    p.drawPath(cone);
    QPen pen(muted ? colour(Colour::RadioMuted) : textColour, 2.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (muted) {
        p.drawLine(21, 12, 28, 20);
        p.drawLine(28, 12, 21, 20);
    } else {
        // Qt counts arc angles in sixteenths of a degree from three o'clock, so each wave runs
        // from -50 to +50 degrees and bulges away from the cone.
        p.drawArc(QRectF(14, 10, 10, 12), -50 * 16, 100 * 16);
        p.drawArc(QRectF(13, 6, 16, 20), -50 * 16, 100 * 16);
    }
    return picture;
}

QPixmap stopPicture(bool pressed)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pressed ? colour(Colour::RadioMuted) : textColour);
    p.drawRoundedRect(QRectF(9, 9, 14, 14), 2, 2);
    return picture;
}

QToolButton* makeTwoStateButton(const QString& name, const QRect& place, const QPixmap& released,
    const QPixmap& pressed, const QString& tip, QWidget* parent)
{
    // The pictures are tied to the Off and On states of one icon, so the button swaps them itself
    // whenever its checked state changes. Without a focus policy a click leaves the keyboard focus
    // where it was, for instance in the station list.
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setGeometry(place);
    QIcon icon;
    icon.addPixmap(released, QIcon::Normal, QIcon::Off);
    icon.addPixmap(pressed, QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The strip above the group frame; it reads like two tabs with the current one lit.
void paintGroupStrip(QPainter& p, const QRect& strip, bool featureUp)
{
    // The painter belongs to the caller, and paintEvent() may go on drawing with it; save and
    // restore keep the pen, brush and render hint set here from leaking out.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(panelEdge, 1));
    p.setBrush(panelColour);
    // The half pixels centre the one-pixel outline on whole pixels. The bottom edge is pushed down
    // instead of in, so it disappears under the group frame, or past the end of the picture, and
    // the strip looks joined to the frame.
    p.drawRoundedRect(QRectF(strip).adjusted(0.5, 0.5, -0.5, 0.5), 3, 3);
    const int half = strip.width() / 2;
    // For the 154-pixel strip each half is 77 wide: on the page the region half starts at x 118
    // and the feature half at 195. The right half takes the remainder, so an odd width leaves no
    // gap.
    const QRect lit = featureUp ? QRect(strip.x() + half, strip.y(), strip.width() - half, strip.height())
                                : QRect(strip.x(), strip.y(), half, strip.height());
    QLinearGradient glow(lit.topLeft(), lit.bottomLeft());
    glow.setColorAt(0, colour(Colour::SelectedRow));
    glow.setColorAt(1, colour(Colour::GlowBottom));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(QRectF(lit).adjusted(2, 2, -2, 0), 2, 2);
    p.restore();
}

QPixmap featureHeaderPicture(const QSize& size)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    paintGroupStrip(p, QRect(QPoint(0, 0), size), true);
    return picture;
}

QString fromUtf8(const char* text) { return QString::fromUtf8(text); }

// Shared by paintEvent(), the feature picture and the repaint in showFeatureGroup(), which must
// agree on the place. The switch labels are positioned separately and have to be moved along with
// it.
const QRect groupStrip(118, 103, 154, 27);

} // namespace

RadioPage::RadioPage(AppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_session(ctx.session)
    , m_favourites(besideProgram("radio.ini"))
{
    // The result is not needed: a failed load leaves an empty list, and the page works with that.
    m_favourites.load();
    setObjectName(QStringLiteral("RadioPage"));
    setFixedSize(678, 388);
    setStyleSheet(themed(pageStyle));

    // The order matters. buildLinks() writes to m_sleepText, which buildDisplay() makes, and the
    // loadCategory() call at the end needs the header and the list from buildStationList().
    buildDisplay();
    buildStationList();
    buildCategoryLabels();
    buildLinks();

    // Created stopped; runDisplayClock() starts it once the page is visible and a station plays.
    // It has to exist before the session's signals are connected, because showPlayerStatus()
    // reaches it.
    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("时钟1"));
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &RadioPage::handleClockTick);

    // The session says what happens to the station, and brings back one that dropped.
    connect(&m_session, &ListeningSession::statusChanged, this, &RadioPage::showPlayerStatus);
    connect(&m_session, &ListeningSession::streamTitleChanged, this,
        [this](const QString& title) { m_streamTitle->setText(title); });
    // A new source may not have sent a title yet, so the line is set from the session at once
    // instead of keeping the previous station's title.
    connect(&m_session, &ListeningSession::sourceChanged, this,
        [this] { m_streamTitle->setText(m_session.streamTitle()); });

    loadCategory(HotList(), QStringLiteral("热门"));
}

void RadioPage::buildDisplay()
{
    QLabel* title
        = pageLabel(this, QStringLiteral("透明标签5"), QRect(20, 6, 200, 24), QStringLiteral("松涛在线收音机"));
    title->setFont(pixelFont(17, true));
    title->setProperty("role", "title");

    m_startedStation = pageLabel(this, QStringLiteral("透明标签1"), QRect(188, 35, 116, 16), QString());
    m_statusText = pageLabel(this, QStringLiteral("透明标签2"), QRect(136, 80, 176, 24), QString());
    m_statusText->setProperty("role", "status");
    m_positionText = pageLabel(this, QStringLiteral("透明标签4"), QRect(520, 80, 56, 24), QString());
    m_positionText->setProperty("role", "status");
    m_positionText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // What the station says is on, under its name; empty where it sends no title.
    m_streamTitle = pageLabel(this, QStringLiteral("透明标签64"), QRect(188, 53, 300, 16), QString());
    m_streamTitle->setProperty("role", "dim");
    // The sleep timer's time left, beside the status.
    m_sleepText = pageLabel(this, QStringLiteral("透明标签62"), QRect(330, 80, 180, 24), QString());
    m_sleepText->setProperty("role", "status");
    m_sleepText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_muteButton = makeTwoStateButton(QStringLiteral("图形按钮1"), QRect(497, 56, 24, 23), speakerPicture(false),
        speakerPicture(true), QStringLiteral("静音"), this);
    // The button has already flipped when clicked reports: its new state is the mute.
    connect(m_muteButton, &QToolButton::clicked, this, [this](bool pressed) { m_session.setMute(pressed); });

    m_stopButton = makeTwoStateButton(QStringLiteral("图形按钮2"), QRect(157, 56, 24, 23), stopPicture(false),
        stopPicture(true), QStringLiteral("停止"), this);
    // Each click flips a checkable button, so a second click would show it released; setChecked()
    // keeps it pressed. The session is stopped first so that showPlayerStatus() reads the state
    // after the stop.
    connect(m_stopButton, &QToolButton::clicked, this, [this] {
        m_session.stop();
        m_stopButton->setChecked(true);
        showPlayerStatus();
    });
}

void RadioPage::buildStationList()
{
    m_listHeader
        = pageLabel(this, QStringLiteral("透明标签56"), QRect(280, 105, 80, 24), QStringLiteral("音乐电台列表"));
    // Seven characters (黑龙江电台列表) must fit the designed 80 pixels.
    m_listHeader->setFont(pixelFont(11, true));
    m_listHeader->setProperty("role", "header");

    m_listFrame = new QFrame(this);
    m_listFrame->setObjectName(QStringLiteral("外形框1"));
    m_listFrame->setGeometry(274, 129, 309, 249);

    m_stationList = new QTreeWidget(m_listFrame);
    m_stationList->setObjectName(QStringLiteral("超级列表框1"));
    m_stationList->setGeometry(0, 0, 309, 249);
    m_stationList->setColumnCount(4);
    m_stationList->setHeaderLabels({ QStringLiteral("电台列表"), QStringLiteral("播放电台"), QStringLiteral("播放状态"),
        QStringLiteral("播放地址") });
    // The header label above the list already names what it shows.
    m_stationList->setHeaderHidden(true);
    m_stationList->setRootIsDecorated(false);
    m_stationList->setUniformRowHeights(true);
    m_stationList->setAlternatingRowColors(true);
    m_stationList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_stationList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_stationList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stationList->setFont(pixelFont(12));
    m_stationList->header()->setStretchLastSection(false);
    // The one visible column takes the full width of the list, since no section stretches and
    // there is no horizontal scroll bar.
    m_stationList->setColumnWidth(0, 309);
    // Columns 1 to 3 hold the row's data and are never seen.
    for (int column = 1; column < 4; ++column) {
        m_stationList->setColumnWidth(column, 0);
        m_stationList->setColumnHidden(column, true);
    }
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // miss the double-clicks.
    m_stationList->viewport()->installEventFilter(this);
    // Also fires when the current row moves by keyboard, so the hint follows the arrow keys too.
    // With no current item -1 is passed on, which moveStationHint() ignores.
    connect(m_stationList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        moveStationHint(current ? m_stationList->indexOfTopLevelItem(current) : -1);
    });

    // The popular list is one click away from any group.
    ClickLabel* hot
        = makeClickLabel(this, QStringLiteral("透明标签57"), QRect(480, 104, 24, 24), QStringLiteral("热门"));
    connect(hot, &ClickLabel::pressed, this, [this] { loadCategory(HotList(), QStringLiteral("热门")); });
    ClickLabel* favourites
        = makeClickLabel(this, QStringLiteral("透明标签61"), QRect(448, 104, 24, 24), QStringLiteral("收藏"));
    connect(favourites, &ClickLabel::pressed, this, [this] { loadFavouriteStations(); });

    // A right press on a station keeps it among the listener's own stations or lets it go.
    m_stationMenu = new QMenu(this);
    // showStationMenu() finds these two actions by position, 0 to keep and 1 to let go, so a new
    // action belongs after them.
    m_stationMenu->setObjectName(QStringLiteral("电台菜单"));
    m_stationMenu->addAction(QStringLiteral("收藏本台"), this, [this] { keepStation(true); });
    m_stationMenu->addAction(QStringLiteral("取消收藏"), this, [this] { keepStation(false); });
    m_stationList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_stationList, &QTreeWidget::customContextMenuRequested, this, &RadioPage::showStationMenu);
    QLabel* search = pageLabel(this, QStringLiteral("透明标签58"), QRect(516, 104, 32, 24), QStringLiteral("搜索"));
    search->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    search->setProperty("role", "dim");
}

void RadioPage::buildCategoryLabels()
{
    m_groupFrame = new QFrame(this);
    m_groupFrame->setObjectName(QStringLiteral("外形框2"));
    m_groupFrame->setGeometry(112, 129, 160, 249);

    // The feature labels lie in the frame under the tab control and are reachable only
    // while it is hidden; the group labels above the frame switch between the two.
    m_regionTabs = new QTabWidget(m_groupFrame);
    m_regionTabs->setObjectName(QStringLiteral("选择夹1"));
    auto* regionPage = new QWidget;
    m_regionTabs->addTab(regionPage, QStringLiteral("区域"));
    m_regionTabs->addTab(new QWidget, QStringLiteral("特色"));
    m_regionTabs->tabBar()->hide();
    m_regionTabs->setGeometry(0, 0, 160, 288);

    for (const StationCategory& category : stationCategories()) {
        QWidget* parent = category.group == StationGroup::Region ? regionPage : m_groupFrame;
        // A grid with steps of 50 by 20 pixels: column 2, row 3 lands at x 108, y 67. With a width
        // of 46 that column ends at 154, inside the frame's 160, so a column 3 would not fit.
        const QRect place(8 + category.column * 50, 7 + category.row * 20, 46, 18);
        ClickLabel* label = makeClickLabel(parent, fromUtf8(category.labelName), place, fromUtf8(category.caption));
        label->setAlignment(Qt::AlignCenter);
        // The category is captured by reference and read at each click, so the entries
        // stationCategories() returns must outlive the page. The table is loaded on the click, not
        // while the labels are built.
        auto load = [this, &category, label] { loadCategory(loadStationTable(category.tableFile), label->text()); };
        if (category.trigger == LabelTrigger::Press)
            connect(label, &ClickLabel::pressed, this, load);
        else
            connect(label, &ClickLabel::released, this, load);
    }
    // The feature labels were added to the frame after the tab control and so lie above it;
    // without this they would show through the region group and take its clicks.
    m_regionTabs->raise();

    // Made before the two switch labels, because later siblings are stacked higher: the words have
    // to stay visible and clickable on top of the picture.
    m_featurePicture = new QLabel(this);
    m_featurePicture->setObjectName(QStringLiteral("图片框1"));
    m_featurePicture->setGeometry(groupStrip);
    m_featurePicture->setPixmap(featureHeaderPicture(groupStrip.size()));
    m_featurePicture->hide();

    // Hidden while the regions are up, when paintEvent() draws the same words in the same
    // rectangle, so the caption keeps its place when the groups change.
    m_regionSwitch
        = makeClickLabel(this, QStringLiteral("透明标签43"), QRect(131, 110, 49, 16), QStringLiteral("区域分类"));
    m_regionSwitch->hide();
    connect(m_regionSwitch, &ClickLabel::released, this, [this] { showFeatureGroup(false); });
    m_featureSwitch
        = makeClickLabel(this, QStringLiteral("透明标签6"), QRect(207, 110, 49, 16), QStringLiteral("特色分类"));
    connect(m_featureSwitch, &ClickLabel::released, this, [this] { showFeatureGroup(true); });
}

void RadioPage::buildLinks()
{
    // The links below each hold a copy of this function, since the local one is gone by the time
    // they are clicked. An empty path opens the site address as it stands.
    const auto openMakerPage
        = [this](const std::string& path) { m_ctx.desktop.openInBrowser(m_ctx.state.sites.MakerSiteAddress + path); };
    ClickLabel* home
        = makeClickLabel(this, QStringLiteral("透明标签60"), QRect(470, 8, 50, 20), QStringLiteral("官方主页"));
    connect(home, &ClickLabel::pressed, this, [openMakerPage] { openMakerPage(""); });
    ClickLabel* report
        = makeClickLabel(this, QStringLiteral("透明标签3"), QRect(528, 8, 48, 20), QStringLiteral("电台报错"));
    connect(report, &ClickLabel::pressed, this, [openMakerPage] { openMakerPage("/book"); });
    ClickLabel* feedback
        = makeClickLabel(this, QStringLiteral("透明标签59"), QRect(551, 104, 24, 24), QStringLiteral("意见"));
    connect(feedback, &ClickLabel::pressed, this, [openMakerPage] { openMakerPage("/book"); });
    for (ClickLabel* link : { home, report, feedback })
        link->setProperty("role", "link");

    // Without a sleep timer there is no link or menu, and m_sleepText stays empty.
    if (SleepTimer* timer = m_ctx.sleepTimer) {
        ClickLabel* sleep
            = makeClickLabel(this, QStringLiteral("透明标签63"), QRect(412, 8, 50, 20), QStringLiteral("定时关闭"));
        sleep->setProperty("role", "link");
        QMenu* menu = makeSleepTimerMenu(*timer, this);
        connect(sleep, &ClickLabel::pressed, this,
            [sleep, menu] { menu->popup(sleep->mapToGlobal(QPoint(0, sleep->height()))); });
        connect(timer, &SleepTimer::changed, this, [this, timer] { m_sleepText->setText(timer->displayText()); });
        // changed() reports only what happens from now on, so a timer already running has to be
        // shown here.
        m_sleepText->setText(timer->displayText());
    }
}

void RadioPage::loadCategory(const StationTable& table, const QString& caption)
{
    // Kept as the table on display. Clearing m_showingFavourites matters as well: otherwise
    // keepStation() would replace this category with the favourites after a change. The caption 热门
    // makes the header 热门电台列表.
    m_currentTable = table;
    m_showingFavourites = false;
    m_listHeader->setText(caption + QStringLiteral("电台列表"));
    fillStationList(parseStationTable(m_currentTable));
}

void RadioPage::loadFavouriteStations()
{
    // Takes a fresh copy of the favourites each time, so it serves both to open the list and to
    // redraw it after a change. m_currentTable keeps the last category.
    m_showingFavourites = true;
    m_listHeader->setText(QStringLiteral("收藏电台列表"));
    std::vector<StationRow> rows;
    for (const FavouriteStation& station : m_favourites.stations())
        rows.push_back({ station.name, station.address });
    fillStationList(rows);
}

void RadioPage::fillStationList(const std::vector<StationRow>& stations)
{
    // The hint belongs to the rows being removed.
    m_hintRow = -1;
    // If the old hint survived, moveStationHint() would write the former station's name over
    // whatever new row has the same index.
    m_hintName.clear();
    m_stationList->clear();

    // The rows are collected first and added in one go, which spares the view an update per
    // station; the list then owns them. Column 3 carries the address that startStation() and the
    // menu read back, and the tooltip gives the full name, without the hint, where the column cuts
    // it off.
    QList<QTreeWidgetItem*> items;
    for (const StationRow& station : stations) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, fromGbk(station.name));
        item->setText(3, fromGbk(station.address));
        item->setToolTip(0, fromGbk(station.name));
        items.append(item);
    }
    m_stationList->addTopLevelItems(items);
}

void RadioPage::startStation()
{
    // The click sounds before the row is checked, so it is heard even when no station is current.
    m_ctx.desktop.playSound(Desktop::Sound::Click);
    QTreeWidgetItem* current = m_stationList->currentItem();
    const int row = current ? m_stationList->indexOfTopLevelItem(current) : -1;
    if (row == -1)
        return;
    // The name goes over as the row shows it, hint and all.
    m_startedStation->setText(current->text(0));
    // The session and the listeners of stationStarted() get the name without the hint. The row
    // that starts is normally the hinted one, as the first press of a double-click makes it
    // current.
    const QString name = row == m_hintRow ? m_hintName : current->text(0);
    m_session.playStation(name, toGbk(current->text(3)));
    emit stationStarted(name);
}

void RadioPage::moveStationHint(int row)
{
    if (row < 0)
        return;
    // The old row gets its name back before the new one is read. That order also covers the same
    // row chosen twice: its hint is removed first, so it is not appended a second time. Going from
    // row 2 to row 5 restores row 2, stores the name of row 5 and then adds the hint there.
    if (m_hintRow >= 0 && m_hintRow < m_stationList->topLevelItemCount())
        m_stationList->topLevelItem(m_hintRow)->setText(0, m_hintName);
    QTreeWidgetItem* item = m_stationList->topLevelItem(row);
    m_hintRow = row;
    m_hintName = item->text(0);
    item->setText(0, m_hintName + QString::fromUtf8(StationHint));
}

QString RadioPage::plainStationName(int row) const
{
    // The row must exist, as topLevelItem() returns null outside the list; showStationMenu() takes
    // it from an item under the mouse.
    return row == m_hintRow ? m_hintName : m_stationList->topLevelItem(row)->text(0);
}

void RadioPage::showStationMenu(const QPoint& place)
{
    // Only a press on a station opens the menu.
    QTreeWidgetItem* item = m_stationList->itemAt(place);
    if (!item)
        return;
    const int row = m_stationList->indexOfTopLevelItem(item);
    // popup() returns at once and the action runs later, so the station is copied here for
    // keepStation(). The name is taken without the hint, which would otherwise be written to the
    // favourites file.
    m_menuStation = { toGbk(plainStationName(row)), toGbk(item->text(3)) };
    const bool kept = m_favourites.contains(m_menuStation.address);
    const QList<QAction*> actions = m_stationMenu->actions();
    // An address already kept can only be let go, and a row without one can be neither kept nor
    // let go, which matches what add() and remove() accept.
    actions[0]->setEnabled(!kept && !m_menuStation.address.empty());
    actions[1]->setEnabled(kept);
    m_stationMenu->popup(m_stationList->viewport()->mapToGlobal(place));
}

void RadioPage::keepStation(bool kept)
{
    // Both calls return false when the list stays as it was, and then neither the file nor the
    // display is touched.
    const bool changed = kept ? m_favourites.add(m_menuStation) : m_favourites.remove(m_menuStation.address);
    if (!changed)
        return;
    // A file that could not be read is left alone; the change holds for this run.
    (void)m_favourites.save();
    // Rebuilding makes a removed station disappear at once; it also drops the current row and its
    // hint. A category on display stays as it is, because its rows do not depend on the
    // favourites.
    if (m_showingFavourites)
        loadFavouriteStations();
}

void RadioPage::showFeatureGroup(bool featureUp)
{
    // Hiding the tab control uncovers the feature labels beneath it. The strip is repainted
    // because paintEvent() draws it only while the feature picture is hidden.
    m_featurePicture->setVisible(featureUp);
    m_regionSwitch->setVisible(featureUp);
    m_regionTabs->setVisible(!featureUp);
    update(groupStrip);
}

void RadioPage::handleClockTick() { m_positionText->setText(m_session.positionText()); }

void RadioPage::showPlayerStatus()
{
    // While a dropped station is being brought back, the tries are the news.
    m_statusText->setText(m_session.statusText());
    m_positionText->setText(m_session.positionText());
    runDisplayClock();
}

void RadioPage::runDisplayClock()
{
    // The session may be playing something while this page is out of sight, and then no ticks are
    // needed. An active clock is not started again: start() would begin a new second, and frequent
    // status changes could keep putting off the next tick.
    const bool wanted = isVisible() && m_session.state() == PlaybackState::Playing;
    if (wanted && !m_clock->isActive())
        m_clock->start();
    else if (!wanted)
        m_clock->stop();
}

void RadioPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The clock stands still while the page is hidden, so the position may be out of date; this
    // refreshes it and starts the clock again if a station plays.
    showPlayerStatus();
}

void RadioPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Stopped directly, not through runDisplayClock(): Qt also sends hide events when a window is
    // minimised, and isVisible() remains true then.
    m_clock->stop();
}

bool RadioPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only a double-click on a station starts it. Below the last row it is one on no
    // station, which does nothing, whatever station was chosen before.
    if (watched == m_stationList->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The position is relative to the viewport, as itemAt() expects. The event is passed on
        // afterwards, so the list still handles the double-click in its own way.
        if (m_stationList->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
            startStation();
    }
    return QWidget::eventFilter(watched, event);
}

void RadioPage::closeEvent(QCloseEvent* event)
{
    // Closing the radio ends the program, as closing the main window does.
    event->ignore();
    // The close itself was refused, so the window stays until the navigation ends the program.
    m_ctx.navigation.QuitProgram();
}

void RadioPage::paintEvent(QPaintEvent*)
{
    // Children are drawn after their parent, so the labels, buttons and list appear on top of
    // everything painted here.
    QPainter p(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, backgroundTop);
    background.setColorAt(1, backgroundBottom);
    p.fillRect(rect(), background);

    // The receiver's display: the station started, its status and position.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(panelEdge, 1));
    p.setBrush(panelColour);
    // Edges on half pixels keep the one-pixel outline sharp under antialiasing.
    p.drawRoundedRect(QRectF(124.5, 30.5, 462, 70), 6, 6);
    p.setPen(QPen(dimText, 1));
    p.setFont(pixelFont(11));
    p.drawText(QRect(136, 35, 50, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("电台："));

    // A small tuning dial beside the directory.
    const QPointF centre(56, 230);
    p.setBrush(Qt::NoBrush);
    for (int ring = 0; ring < 3; ++ring) {
        QColor wave = accent;
        // Each ring outwards is fainter and wider: alpha 200, 140 and 80 at radii 14, 25 and 36.
        // The arcs run from 45 to 135 degrees, a quarter circle opening upwards. A fourth ring
        // would still have alpha 20, a fifth would fall below zero.
        wave.setAlpha(200 - ring * 60);
        p.setPen(QPen(wave, 3, Qt::SolidLine, Qt::RoundCap));
        const qreal r = 14 + ring * 11;
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(centre, 5, 5);
    p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, QPointF(centre.x(), centre.y() + 40));
    p.setPen(QPen(dimText, 1));
    p.drawText(QRect(6, 282, 100, 20), Qt::AlignCenter, QStringLiteral("双击电台收听"));

    // While the regions are up the strip is drawn here; the feature group has its own
    // picture, which covers this.
    if (m_featurePicture->isHidden()) {
        paintGroupStrip(p, groupStrip, false);
        p.setPen(QPen(textColour, 1));
        p.setFont(pixelFont(12));
        p.drawText(QRect(131, 110, 49, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("区域分类"));
    }
}
