/*
 * Builds the player page and connects it to the listening session and the book sequencer. Choices
 * made in the list, menu, buttons and keys go to the sequencer or the session; the sequencer's
 * signals come back to select rows, set the title, and start or stop the one-second poll that
 * refreshes the display. List rows and sequencer episodes share one index, so both are filled and
 * cleared together. A book is shown by clearing the old episodes, appending the new ones and then
 * calling bookOpened(), which may offer to resume from the history. rememberListening() writes the
 * place reached back to that history.
 */
#include "player/PlayerPage.h"

#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Gbk.h"
#include "core/Navigation.h"
#include "core/SharedState.h"
#include "core/TextOps.h"
#include "history/ListeningHistory.h"
#include "playback/ListeningSession.h"
#include "playback/MediaPlayer.h"
#include "playback/SleepTimer.h"
#include "widgets/CellBytes.h"
#include "widgets/Controls.h"
#include "widgets/Palette.h"
#include "widgets/SleepTimerMenu.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int PollPeriodMs = 1000;
// The place reached is kept every few seconds while an episode is followed.
constexpr int SaveEveryTicks = 5;
constexpr int BackSeconds = 15;
constexpr int ForwardSeconds = 30;

// Trailing zeros go, but one digit stays after the point: 1.25 gives 1.25x, 1.50 gives 1.5x and
// 1.00 stops at 1.0x.
QString speedText(double speed)
{
    QString text = QString::number(speed, 'f', 2);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QStringLiteral(".0")))
        text.chop(1);
    return text + QLatin1Char('x');
}
const QColor PageColour = colour(Colour::PlayerGround);
const QColor GlyphColour = colour(Colour::PlayerGlyph);
const QColor AccentColour = colour(Colour::PlayerAccent);

enum class Glyph { Play, Pause, Previous, Next, Speaker, SpeakerMuted };

// Draws in logical coordinates of 31 by 23 on a pixmap of 62 by 46 pixels, so the glyphs stay
// sharp on dense screens. The pixel ratio has to be set before the painter is opened, or the
// shapes would fill just the top left quarter.
QPixmap drawGlyph(Glyph glyph, const QColor& colour)
{
    const qreal ratio = 2;
    QPixmap pixmap(QSize(31, 23) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const auto triangle = [&](qreal left, qreal right, qreal top, qreal bottom, bool pointsRight) {
        QPainterPath path;
        const qreal middle = (top + bottom) / 2;
        if (pointsRight) {
            path.moveTo(left, top);
            path.lineTo(right, middle);
            path.lineTo(left, bottom);
        } else {
            path.moveTo(right, top);
            path.lineTo(left, middle);
            path.lineTo(right, bottom);
        }
        path.closeSubpath();
        painter.drawPath(path);
    };
    switch (glyph) {
    case Glyph::Play:
        triangle(11, 22, 5, 18, true);
        break;
    case Glyph::Pause:
        painter.drawRoundedRect(QRectF(10, 5, 4, 13), 1, 1);
        painter.drawRoundedRect(QRectF(17, 5, 4, 13), 1, 1);
        break;
    case Glyph::Previous:
        painter.drawRect(QRectF(8, 6, 2.5, 11));
        triangle(10, 17, 6, 17, false);
        triangle(16, 23, 6, 17, false);
        break;
    case Glyph::Next:
        triangle(8, 15, 6, 17, true);
        triangle(14, 21, 6, 17, true);
        painter.drawRect(QRectF(20.5, 6, 2.5, 11));
        break;
    case Glyph::Speaker:
    case Glyph::SpeakerMuted: {
        QPainterPath body;
        body.moveTo(7, 9);
        body.lineTo(11, 9);
        body.lineTo(16, 5);
        body.lineTo(16, 18);
        body.lineTo(11, 14);
        body.lineTo(7, 14);
        body.closeSubpath();
        painter.drawPath(body);
        painter.setBrush(Qt::NoBrush);
        QPen pen(colour, 1.6, Qt::SolidLine, Qt::RoundCap);
        if (glyph == Glyph::Speaker) {
            painter.setPen(pen);
            // Qt counts arc angles in sixteenths of a degree: both waves start at -60 degrees and
            // span 120, so they open to the right.
            painter.drawArc(QRectF(14, 8, 5, 7), -60 * 16, 120 * 16);
            painter.drawArc(QRectF(14, 5, 9, 13), -60 * 16, 120 * 16);
        } else {
            // The parameter named colour hides the palette function of the same name, hence the
            // global qualifier.
            pen.setColor(::colour(Colour::PlayerMuted));
            painter.setPen(pen);
            painter.drawLine(QPointF(18.5, 8.5), QPointF(24, 14.5));
            painter.drawLine(QPointF(24, 8.5), QPointF(18.5, 14.5));
        }
        break;
    }
    }
    return pixmap;
}

// The "on" picture shows while the button is checked, which a button without two states cannot be.
// Taking no focus leaves the keyboard with the list, so Enter and the arrow keys go on working
// after a click.
QToolButton* makeGlyphButton(QWidget* parent, const char* name, const QRect& place, Glyph off, Glyph on, bool twoState)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(place);
    button->setAutoRaise(true);
    button->setIconSize(place.size());
    button->setFocusPolicy(Qt::NoFocus);
    QIcon icon;
    icon.addPixmap(drawGlyph(off, GlyphColour), QIcon::Normal, QIcon::Off);
    icon.addPixmap(drawGlyph(on, twoState ? AccentColour : GlyphColour), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    // A two-state button flips before its click handler runs; the handlers read the new state.
    button->setCheckable(twoState);
    return button;
}

// The page's labels let its background show through.
QLabel* pageLabel(QWidget* parent, const char* name, const QRect& place, const QString& text = {})
{
    QLabel* label = makeLabel(parent, QString::fromUtf8(name), place, text);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// The range goes in before the value because a slider clamps its value to the range it has at that
// moment. Callers connect valueChanged afterwards, so the starting value triggers no handler.
// Without focus the slider cannot take the arrow keys that skip within the episode.
QSlider* makeSlider(QWidget* parent, const char* name, const QRect& place, int minimum, int maximum, int position)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromUtf8(name));
    slider->setGeometry(place);
    slider->setRange(minimum, maximum);
    slider->setValue(position);
    slider->setFocusPolicy(Qt::NoFocus);
    return slider;
}

// The @ words are colour placeholders, so this text has to pass through themed() before Qt sees
// it. The # selectors match the object names given in buildControls(); renaming a widget there
// silently drops its style.
const char* const PageStyle = R"(
PlayerPage { background: @PlayerGround; }
QLabel { color: @PlayerText; font-size: 11px; }
QLabel#透明标签1 { color: @PlayerTitle; font-size: 14px; font-weight: bold; }
QLabel#透明标签2 { color: @PlayerIntroText; font-size: 12px; }
QLabel#透明标签4 { color: @PlayerAccent; }
QLabel#图片框1 { background: @PlayerPanel; border: 1px solid @PlayerEdge; }
QTreeWidget { background: @PlayerListGround; color: @PlayerGlyph; border: 1px solid @PlayerEdge; font-size: 12px;
              selection-background-color: @PlayerSelection; selection-color: @White; outline: 0; }
QTreeWidget::item { height: 20px; }
QHeaderView { background: @PlayerPanel; }
QHeaderView::section { background: @PlayerPanel; color: @PlayerHeaderText; border: none; border-right: 1px solid @PlayerEdge;
                       padding: 2px 4px; font-size: 11px; }
QSlider::groove:horizontal { height: 4px; background: @PlayerEdge; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @PlayerAccent; border-radius: 2px; }
QSlider::handle:horizontal { background: @PlayerTitle; width: 10px; margin: -4px 0; border-radius: 5px; }
QToolButton { border: none; border-radius: 4px; }
QToolButton:hover { background: @PlayerHover; }
QToolButton:checked { background: @PlayerChecked; }
QScrollBar:vertical { background: @PlayerListGround; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: @PlayerHandle; min-height: 20px; border-radius: 4px; margin: 1px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
QMenu { background: @PlayerMenuGround; color: @PlayerGlyph; border: 1px solid @PlayerHandle; }
QMenu::item:selected { background: @PlayerSelection; }
QMenu::separator { height: 1px; background: @PlayerHandle; margin: 3px 6px; }
)";

} // namespace

// The order matters: buildControls() creates the poll timer connected below and the speed menu
// that buildMenu() inserts. Slots on one signal run in the order they were connected, so when
// following ends the poll stops first and the place is saved after that.
PlayerPage::PlayerPage(AppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_session(ctx.session)
    , m_sequencer(ctx.session.book())
{
    setObjectName(QStringLiteral("PlayerPage"));
    setFixedSize(678, 388);
    // A plain QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(themed(PageStyle));
    buildControls();
    buildMenu();

    connect(&m_sequencer, &BookSequencer::episodeChosen, this, &PlayerPage::selectEpisode);
    connect(&m_sequencer, &BookSequencer::episodeResolved, this,
        [this](int row) { m_episodeTitle->setText(fromGbk(episodeName(row))); });
    connect(&m_sequencer, &BookSequencer::followingChanged, this, &PlayerPage::setTimerRunning);
    connect(&m_session, &ListeningSession::statusChanged, this, &PlayerPage::refreshDisplay);
    // The place is kept when an episode starts, pauses or stops, and every few seconds
    // while it plays.
    connect(&m_sequencer, &BookSequencer::episodeResolved, this, [this] {
        hideResumeOffer();
        rememberListening();
    });
    connect(&m_sequencer, &BookSequencer::followingChanged, this, [this](bool following) {
        if (!following)
            rememberListening();
    });
    // The display refresh was connected to this timer earlier, in buildControls(), so it runs
    // first on a tick. rememberListening() resets the counter; with a tick each second, the fifth
    // one after the last save writes again.
    connect(m_poll, &QTimer::timeout, this, [this] {
        if (++m_ticksSinceSave >= SaveEveryTicks)
            rememberListening();
    });
}

PlayerPage::~PlayerPage() = default;

// Creates the child widgets at fixed places and connects them. Nothing starts here: the poll timer
// stays idle until the sequencer reports that it follows an episode.
void PlayerPage::buildControls()
{
    // A thumbnail in the corner left free by the position slider and the title label.
    m_cover = pageLabel(this, "图片框1", QRect(9, 6, 40, 54));
    m_cover->setAlignment(Qt::AlignCenter);
    // Undoes the translucency set by pageLabel(), since the cover has a panel background of its
    // own in the style sheet.
    m_cover->setAttribute(Qt::WA_TranslucentBackground, false);

    m_playList = new QTreeWidget(this);
    m_playList->setObjectName(QStringLiteral("超级列表框1"));
    m_playList->setGeometry(324, 129, 275, 232);
    m_playList->setColumnCount(3);
    m_playList->setHeaderLabels({ QStringLiteral("集数"), QStringLiteral("标题"), QStringLiteral("更新") });
    m_playList->setColumnWidth(0, 44);
    m_playList->setColumnWidth(1, 200);
    // The hidden column carries the episode's address bytes, written by appendEpisode().
    m_playList->setColumnHidden(2, true);
    m_playList->setRootIsDecorated(false);
    m_playList->setItemsExpandable(false);
    m_playList->setUniformRowHeights(true);
    m_playList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_playList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_playList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_playList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_playList->header()->setStretchLastSection(false);
    m_playList->header()->setSectionsMovable(false);
    // Two filters are needed because key presses arrive at the tree itself while mouse events
    // arrive at its viewport.
    m_playList->installEventFilter(this);
    m_playList->viewport()->installEventFilter(this);
    connect(m_playList, &QWidget::customContextMenuRequested, this, &PlayerPage::handleListMenuRequested);

    m_positionSlider = makeSlider(this, "滑块条1", QRect(49, 8, 624, 14), 1, 100, 1);
    // The slider also moves when refreshDisplay() writes the playing position into it. The flag
    // tells the two apart; without it a poll tick would seek the player to the place it had just
    // reported.
    connect(m_positionSlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_writingPosition) {
            m_session.seekTo(value);
            emit positionChosen(value);
        }
    });
    m_volumeSlider = makeSlider(this, "滑块条2", QRect(588, 35, 88, 14), 0, 100, 80);
    // Connected after the slider got its starting 80, so that value is shown without being sent to
    // the session or announced as a choice.
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this](int value) {
        m_session.setVolume(value);
        emit volumeChosen(value);
    });

    // Unchecked shows the play glyph and checked the pause glyph, so the picture names what the
    // next click will do.
    m_playButton = makeGlyphButton(this, "图形按钮1", QRect(461, 28, 31, 23), Glyph::Play, Glyph::Pause, true);
    m_muteButton
        = makeGlyphButton(this, "图形按钮2", QRect(552, 28, 31, 23), Glyph::Speaker, Glyph::SpeakerMuted, true);
    m_previousButton
        = makeGlyphButton(this, "图形按钮3", QRect(416, 28, 31, 23), Glyph::Previous, Glyph::Previous, false);
    m_nextButton = makeGlyphButton(this, "图形按钮4", QRect(509, 28, 31, 23), Glyph::Next, Glyph::Next, false);
    m_playButton->setToolTip(QStringLiteral("播放/暂停"));
    m_muteButton->setToolTip(QStringLiteral("静音"));
    m_previousButton->setToolTip(QStringLiteral("上一集"));
    m_nextButton->setToolTip(QStringLiteral("下一集"));
    connect(m_playButton, &QToolButton::clicked, this, &PlayerPage::handlePlayPauseClicked);
    connect(m_muteButton, &QToolButton::clicked, this, &PlayerPage::handleMuteClicked);
    connect(m_previousButton, &QToolButton::clicked, this, [this] { stepEpisode(-1); });
    connect(m_nextButton, &QToolButton::clicked, this, [this] { stepEpisode(1); });

    m_poll = new QTimer(this);
    m_poll->setObjectName(QStringLiteral("时钟1"));
    connect(m_poll, &QTimer::timeout, this, &PlayerPage::refreshDisplay);

    m_positionText = pageLabel(this, "歌曲播放时间", QRect(634, -2, 32, 14), QStringLiteral("00:00"));
    m_durationText = pageLabel(this, "歌曲总时间", QRect(585, -2, 32, 14), QStringLiteral("00:00"));
    m_episodeTitle = pageLabel(this, "透明标签3", QRect(53, 31, 169, 12));
    m_statusText = pageLabel(this, "透明标签4", QRect(241, 31, 160, 12));
    m_heading = pageLabel(this, "透明标签1", QRect(96, 81, 180, 24));
    m_intro = pageLabel(this, "透明标签2", QRect(105, 155, 208, 227));
    m_intro->setWordWrap(true);
    m_intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The sleep timer's time or episodes left, under the buttons while it runs.
    m_sleepText = pageLabel(this, "透明标签5", QRect(416, 54, 170, 14));
    m_sleepText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The page also works without a sleep timer. Where there is one, its text is fetched once
    // right away, as the signal covers later changes alone.
    if (SleepTimer* timer = m_ctx.sleepTimer) {
        connect(timer, &SleepTimer::changed, this, [this, timer] { m_sleepText->setText(timer->displayText()); });
        m_sleepText->setText(timer->displayText());
    }
    buildListeningControls();
}

// Adds the skip buttons, the speed button with its menu, and the offer to continue. showSpeed()
// and hideResumeOffer() use the widgets made here, so each is called after its own widgets exist.
void PlayerPage::buildListeningControls()
{
    const auto textButton = [this](const char* name, const QRect& place, const QString& text, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromUtf8(name));
        button->setGeometry(place);
        button->setText(text);
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    m_backButton = textButton("后退按钮", QRect(324, 105, 40, 20), QStringLiteral("-15秒"), QStringLiteral("后退15秒"));
    m_forwardButton
        = textButton("快进按钮", QRect(368, 105, 40, 20), QStringLiteral("+30秒"), QStringLiteral("快进30秒"));
    connect(m_backButton, &QToolButton::clicked, this, [this] { m_sequencer.skipBy(-BackSeconds); });
    connect(m_forwardButton, &QToolButton::clicked, this, [this] { m_sequencer.skipBy(ForwardSeconds); });

    m_speedMenu = new QMenu(QStringLiteral("倍速"), this);
    m_speedMenu->setObjectName(QStringLiteral("倍速菜单"));
    // The speed is captured by value, so an action keeps its own number after the loop has moved
    // on.
    for (double speed : MediaPlayer::Speeds)
        m_speedMenu->addAction(speedText(speed), this, [this, speed] { chooseSpeed(speed); });
    m_speedButton = textButton("倍速按钮", QRect(549, 105, 50, 20), QString(), QStringLiteral("倍速"));
    // The same menu object also appears as a submenu of the list's context menu, so both places
    // offer identical speeds.
    m_speedButton->setMenu(m_speedMenu);
    m_speedButton->setPopupMode(QToolButton::InstantPopup);
    showSpeed();

    m_resumeText = pageLabel(this, "续播标签", QRect(324, 364, 180, 20));
    m_resumeButton = textButton("继续播放", QRect(519, 364, 80, 20), QStringLiteral("继续播放"), QString());
    connect(m_resumeButton, &QToolButton::clicked, this, &PlayerPage::continueWhereStopped);
    hideResumeOffer();
}

// Needs the speed menu from buildListeningControls(). The actions hold a reference to the
// context's Navigation, not a copy, so the context has to outlive this page.
void PlayerPage::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("小说播放列表"));
    Navigation& navigation = m_ctx.navigation;
    m_menu->addAction(QStringLiteral("播放小说"), this, [this] { startChosenEpisode(); });
    m_menu->addAction(QStringLiteral("收藏小说"), this, [this] { handleFavouriteChosen(); });
    m_menu->addAction(
        QStringLiteral("收藏列表"), this, [&navigation] { navigation.directSwitch(DirectSwitch::PlayerToFavourites); });
    m_menu->addAction(QStringLiteral("下载小说"), this, [&navigation] { navigation.ShowPage(PageTarget::Download); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("搜索小说"), this, [&navigation] { navigation.ShowPage(PageTarget::Search); });
    m_menu->addAction(
        QStringLiteral("有声小说"), this, [&navigation] { navigation.ShowPage(PageTarget::CatalogueNovels); });
    m_menu->addAction(
        QStringLiteral("应用中心"), this, [&navigation] { navigation.directSwitch(DirectSwitch::PlayerToAppCentre); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("打包下载"), this, [&navigation] { navigation.ShowPage(PageTarget::Download); });
    m_menu->addAction(QStringLiteral("切换线路"), this, [&navigation] { navigation.openLineDialog(); });
    m_menu->addSeparator();
    m_menu->addMenu(m_speedMenu);
    // The present skip is read when the entry is chosen, not when the menu is built, so the dialog
    // opens with the current value.
    m_menu->addAction(QStringLiteral("跳过片头"), this,
        [this] { askSkipSeconds(QStringLiteral("跳过片头"), m_sequencer.introSkip(), true); });
    m_menu->addAction(QStringLiteral("跳过片尾"), this,
        [this] { askSkipSeconds(QStringLiteral("跳过片尾"), m_sequencer.outroSkip(), false); });
    if (m_ctx.sleepTimer) {
        m_menu->addSeparator();
        m_menu->addMenu(makeSleepTimerMenu(*m_ctx.sleepTimer, m_menu));
    }
}

// Asks for one of the two skips; intro selects which. The dialog is opened without waiting, so the
// answer arrives later through accepted, and Cancel changes nothing. It deletes itself on closing,
// along with the spin box and the buttons.
void PlayerPage::askSkipSeconds(const QString& title, int current, bool intro)
{
    // Not modal to the event loop: the page goes on showing the episode while it is open.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(title);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* seconds = new QSpinBox(dialog);
    seconds->setObjectName(QStringLiteral("秒数"));
    // The range also bounds the value shown: a current skip of 700 would appear as 600.
    seconds->setRange(0, 600);
    seconds->setSuffix(QStringLiteral(" 秒"));
    seconds->setValue(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(seconds);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The skip that was not asked about is read at this moment, so a change made to it while the
    // dialog was open is kept.
    connect(dialog, &QDialog::accepted, this, [this, seconds, intro] {
        if (intro)
            setSkips(seconds->value(), m_sequencer.outroSkip());
        else
            setSkips(m_sequencer.introSkip(), seconds->value());
    });
    dialog->open();
}

// Empty or undecodable bytes clear the thumbnail, so the cover of an earlier book cannot linger.
// The signal is sent in either case and carries the bytes as received, not the scaled picture.
void PlayerPage::setCoverBytes(const std::string& bytes)
{
    QPixmap picture;
    if (!bytes.empty()
        && picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()))) {
        // The picture is fitted inside the 40 by 54 label without distortion: a square of 200 by
        // 200 becomes 40 by 40.
        m_cover->setPixmap(picture.scaled(m_cover->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        m_cover->setPixmap(QPixmap());
    }
    emit coverChanged(QByteArray::fromStdString(bytes));
}

void PlayerPage::showVolume(int volume)
{
    // The player follows even when the slider already shows this volume: it plays at
    // full volume until the slider is first moved.
    const QSignalBlocker quiet(m_volumeSlider);
    m_volumeSlider->setValue(volume);
    // The value is read back from the slider because the slider clamps it to 0 .. 100: a request
    // for 130 reaches the session as 100.
    m_session.setVolume(m_volumeSlider->value());
}

void PlayerPage::showBookTitle(const std::string& titleGbk)
{
    m_heading->setText(fromGbk(titleGbk) + QStringLiteral("介绍:"));
}

// Without an introduction the text already on the page stays. Episodes are added after the rows
// present and numbered from 1 again, so for a new book the old list has to be emptied with
// clearEpisodes() first.
void PlayerPage::showBook(const std::optional<std::string>& introductionGbk, const std::vector<Episode>& episodes)
{
    if (introductionGbk)
        m_intro->setText(fromGbk(*introductionGbk));
    int number = 1;
    for (const Episode& episode : episodes)
        appendEpisode(number++, episode.name, episode.address);
}

// Adds the episode to the list and to the sequencer in one go. Rows are later used as indexes into
// both, so adding to one alone would make a click play the wrong episode.
void PlayerPage::appendEpisode(int number, const std::string& nameGbk, const std::string& addressGbk)
{
    auto* item = new QTreeWidgetItem(m_playList);
    item->setText(0, QString::number(number));
    // Addresses go back to the site byte for byte, never through a round trip of decoding.
    setCellBytes(item, 1, nameGbk);
    setCellBytes(item, 2, addressGbk);
    m_sequencer.appendEpisode({ number, nameGbk, addressGbk });
    // A book on the page: its episodes can be counted by the sleep timer from now on.
    if (m_ctx.sleepTimer)
        m_ctx.sleepTimer->handleBookStarted();
}

// The order keeps the history right: saving needs the sequencer's book, its playing row and the
// list, so it comes first. Once the book is set to an empty one, a further rememberListening() set
// off by the clearing finds no page address and writes nothing.
void PlayerPage::clearEpisodes()
{
    // The book that played keeps its place before its list goes.
    rememberListening();
    hideResumeOffer();
    m_sequencer.setBook({});
    m_playList->clear();
    m_sequencer.clearEpisodes();
}

std::string PlayerPage::episodeAddress(int row) const { return m_sequencer.episodeAddress(row); }

std::string PlayerPage::episodeName(int row) const { return m_sequencer.episodeName(row); }

// Goes by the selection, not by Qt's current item, and counts from 0. With nothing selected it is
// -1, which callers test for.
int PlayerPage::currentRow() const
{
    const QList<QTreeWidgetItem*> selected = m_playList->selectedItems();
    return selected.isEmpty() ? -1 : m_playList->indexOfTopLevelItem(selected.first());
}

// Moves the selection without starting playback. A row outside the list leaves the selection
// alone, but the list still takes the focus so that its keys work.
void PlayerPage::selectEpisode(int row)
{
    if (row >= 0 && row < m_playList->topLevelItemCount()) {
        QTreeWidgetItem* item = m_playList->topLevelItem(row);
        m_playList->setCurrentItem(item);
        item->setSelected(true);
        m_playList->scrollToItem(item);
    }
    m_playList->setFocus();
}

// Follows the sequencer's followingChanged, so the display and the periodic saving run just while
// an episode is followed.
void PlayerPage::setTimerRunning(bool running)
{
    if (running)
        m_poll->start(PollPeriodMs);
    else
        m_poll->stop();
}

void PlayerPage::startChosenEpisode()
{
    // With no row chosen there is nothing to start.
    if (const int row = currentRow(); row >= 0)
        m_sequencer.startEpisode(row);
}

void PlayerPage::stepEpisode(int step) { m_sequencer.step(step); }

// Copies the session's state into the widgets. It runs on each poll tick and also when the session
// reports a new status, which keeps the page right while the poll is stopped.
void PlayerPage::refreshDisplay()
{
    const ListeningSession& session = m_session;
    m_positionText->setText(session.positionText());
    m_durationText->setText(session.lengthText());

    const int length = static_cast<int>(session.length());
    const int position = static_cast<int>(session.position());
    // While the listener drags the handle, the slider is left alone, or it would jump back under
    // the mouse.
    if (!m_positionSlider->isSliderDown()) {
        // The flag covers both calls, since lowering the maximum can move the value too and would
        // otherwise count as a seek.
        m_writingPosition = true;
        // The maximum comes first because the value is clamped to it: with the maximum still at
        // 100, position 250 would show as 100. A length of 0 pulls the minimum down to 0 as well.
        m_positionSlider->setMaximum(length);
        m_positionSlider->setValue(position);
        m_writingPosition = false;
    }

    m_statusText->setText(m_sequencer.statusText());
    const PlaybackState state = session.state();
    // Loading counts as playing, so the pause glyph is there while a stream is still opening.
    // setChecked() does not emit clicked, so this update cannot start or pause anything.
    m_playButton->setChecked(state == PlaybackState::Loading || state == PlaybackState::Playing);
}

// Qt has already flipped the button, so checked means that the click asked for playing.
void PlayerPage::handlePlayPauseClicked()
{
    if (m_playButton->isChecked())
        m_session.play();
    else
        m_session.pause();
}

void PlayerPage::handleMuteClicked() { m_session.setMute(m_muteButton->isChecked()); }

void PlayerPage::handleListMenuRequested(const QPoint& position)
{
    // Only a press on a row offers the menu, never one below the rows for a row chosen earlier.
    const int row = currentRow();
    // The last test is needed because eventFilter() swallows presses below the rows, which leaves
    // an earlier selection in place; currentRow() alone would then still let the menu open.
    if (row < 0 || m_playList->topLevelItem(row)->text(0).isEmpty() || !m_playList->itemAt(position))
        return;
    // The position is relative to the viewport, not to the tree with its header, so the viewport
    // has to do the mapping.
    m_menu->popup(m_playList->viewport()->mapToGlobal(position));
}

// Hands the book over through the shared PendingFavourite, which therefore has to be filled before
// the dialog opens. The position is the selected list row counted from 0, so the episode numbered
// 1 is stored as row 0.
void PlayerPage::handleFavouriteChosen()
{
    SharedState& state = m_ctx.state;
    const BookRecord& book = m_session.CurrentBook;
    state.PendingFavourite.name = book.title;
    state.PendingFavourite.position = gbk::IntegerToText(currentRow());
    state.PendingFavourite.bookPageAddress = book.bookPageAddress;
    state.PendingFavourite.coverAddress = book.coverAddress;
    m_ctx.navigation.openFavouriteDialog();
}

void PlayerPage::showSpeed() { m_speedButton->setText(speedText(m_sequencer.speed())); }

// Handles a speed picked by the listener. The label and the default both take the speed read back
// from the sequencer, not the argument, so they agree with what it really holds.
void PlayerPage::chooseSpeed(double speed)
{
    m_sequencer.setSpeed(speed);
    showSpeed();
    // The speed last chosen is the one new books start at.
    m_ctx.history.setDefaultSpeed(m_sequencer.speed());
    rememberListening();
}

// Both skips are set together, so a caller changing one passes the other's present value. Saving
// at once keeps the change even if the episode is not followed at the moment.
void PlayerPage::setSkips(int introSeconds, int outroSeconds)
{
    m_sequencer.setSkips(introSeconds, outroSeconds);
    rememberListening();
}

// Call this after the session's CurrentBook is set and the episodes are in the list, because the
// remembered row is checked against the list's length. It restores the book's speed and skips,
// then offers the remembered place if that still makes sense. chosenRow is the episode the
// listener picked, if there was one.
void PlayerPage::bookOpened(std::optional<int> chosenRow)
{
    const BookRecord& book = m_session.CurrentBook;
    m_sequencer.setBook(book);
    const HistoryRecord* record = m_ctx.history.find(book.bookPageAddress);
    // Set on the sequencer directly: going through chooseSpeed() would turn this book's speed into
    // the default for new books. A book without a record gets the default speed and no skips.
    m_sequencer.setSpeed(record ? record->speed : m_ctx.history.defaultSpeed());
    m_sequencer.setSkips(record ? record->introSkip : 0, record ? record->outroSkip : 0);
    showSpeed();
    hideResumeOffer();
    // The remembered row may lie past the end if the list is now shorter; then there is no offer,
    // though the speed and skips restored above stay.
    if (!record || record->episodeIndex < 0 || record->episodeIndex >= m_playList->topLevelItemCount())
        return;
    // A listener who picked a different episode wants that one, so the old place is not offered.
    if (chosenRow && *chosenRow != record->episodeIndex)
        return;
    // From here on the offer stands, as a row of 0 or more is what marks it.
    m_resumeRow = record->episodeIndex;
    m_resumePosition = record->position;
    m_session.EpisodeIndex = m_resumeRow;
    selectEpisode(m_resumeRow);
    // The label shows the number in the row's first column, not the index: row 4 at 754 seconds
    // reads as episode 5 and 12:34.
    m_resumeText->setText(QStringLiteral("上次听到 第%1集 %2")
                              .arg(m_playList->topLevelItem(m_resumeRow)->text(0), formatPlayTime(m_resumePosition)));
    m_resumeText->show();
    m_resumeButton->show();
}

bool PlayerPage::offersToContinue() const { return m_resumeRow >= 0; }

QString PlayerPage::resumeOfferText() const { return offersToContinue() ? m_resumeText->text() : QString(); }

bool PlayerPage::followsPosition() const { return m_poll->isActive(); }

// Setting the row to -1 is what withdraws the offer; the remembered position is left as it was and
// has no meaning without a row.
void PlayerPage::hideResumeOffer()
{
    m_resumeRow = -1;
    m_resumeText->hide();
    m_resumeButton->hide();
}

void PlayerPage::continueWhereStopped()
{
    // Withdrawing the offer before starting makes a second call end here.
    if (m_resumeRow < 0)
        return;
    // Both values are copied first because hideResumeOffer() resets the row, and would do so again
    // when the sequencer reports the episode as resolved.
    const int row = m_resumeRow;
    const double position = m_resumePosition;
    hideResumeOffer();
    selectEpisode(row);
    m_sequencer.continueEpisode(row, position);
}

// Stores the place, speed and skips of the episode the sequencer is playing. It may be called at
// any time: without a book address, or with a playing row outside the list, nothing is written.
void PlayerPage::rememberListening()
{
    // Reset even if nothing gets stored below, so a save for another reason also starts a fresh
    // count of ticks.
    m_ticksSinceSave = 0;
    const int row = m_sequencer.playingEpisode();
    // The sequencer's own book is used, not the session's CurrentBook, since the session may
    // already have moved to the next book while the old one's place is being saved.
    const BookRecord& book = m_sequencer.book();
    if (book.bookPageAddress.empty() || row < 0 || row >= m_playList->topLevelItemCount())
        return;
    HistoryRecord record;
    record.bookPageAddress = book.bookPageAddress;
    record.title = book.title;
    record.coverAddress = book.coverAddress;
    // This is the playing row, which can differ from the row selected in the list.
    record.episodeIndex = row;
    record.episodeName = episodeName(row);
    record.position = m_sequencer.lastPosition();
    record.speed = m_sequencer.speed();
    record.introSkip = m_sequencer.introSkip();
    record.outroSkip = m_sequencer.outroSkip();
    record.lastHeard = QDateTime::currentSecsSinceEpoch();
    m_ctx.history.remember(std::move(record));
    // A history without a file (a page shown on its own) is kept in memory only.
    if (!m_ctx.history.path().empty())
        (void)m_ctx.history.save();
}

// Shared by the page and the list's event filter. The result says whether the key was used, so
// that other keys can travel on to their normal handling.
bool PlayerPage::handleSkipKey(int key)
{
    if (key == Qt::Key_Left)
        m_sequencer.skipBy(-BackSeconds);
    else if (key == Qt::Key_Right)
        m_sequencer.skipBy(ForwardSeconds);
    else
        return false;
    return true;
}

// Catches the skip keys that reach the page itself; while the list has the focus, eventFilter()
// deals with them earlier.
void PlayerPage::keyPressEvent(QKeyEvent* event)
{
    if (!handleSkipKey(event->key()))
        QWidget::keyPressEvent(event);
}

// Sees the list's events before the list does. Returning true ends an event here; the rest go on
// to the tree, so Up and Down still move the selection.
bool PlayerPage::eventFilter(QObject* watched, QEvent* event)
{
    // A press below the last row would take the chosen row away: it is a press on nothing.
    if (watched == m_playList->viewport() && event->type() == QEvent::MouseButtonPress
        && !m_playList->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
        return true;
    if (watched == m_playList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Below the last row it is a double-click on no row: it changes nothing, whatever
        // row was chosen before.
        if (m_playList->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
            startChosenEpisode();
        // The tree does not get the double-click in either case. On a row it starts that episode
        // through startEpisode(), even while an offer to continue stands.
        return true;
    }
    if (watched == m_playList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main Enter key and the one on the keypad as different keys.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // While the offer stands, Enter continues where the listener stopped.
            if (offersToContinue() && currentRow() == m_resumeRow)
                continueWhereStopped();
            else
                startChosenEpisode();
            return true;
        }
        // Taken before the tree can use Left and Right for its own navigation.
        if (handleSkipKey(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Refuses the close and passes the decision to Navigation, so the window does not vanish by itself
// while the program is still running.
void PlayerPage::closeEvent(QCloseEvent* event)
{
    event->ignore();
    m_ctx.navigation.QuitProgram();
}
