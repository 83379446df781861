/*
 * Paints the banner, plays the start sound, loads the saved episode number into the session and
 * then lets a timer widen a bar over its track. When the two widths are equal, handleTick passes
 * control to the navigation and the page disposes of itself.
 */
#include "shell/SplashPage.h"

#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Navigation.h"
#include "core/ProgramPaths.h"
#include "core/SharedState.h"
#include "core/TextOps.h"
#include "playback/ListeningSession.h"
#include "shell/ShellPictures.h"
#include "widgets/Controls.h"
#include "widgets/Palette.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>

#include <fstream>
#include <iterator>

namespace {

// Must divide the track's width, because handleTick tests for equality: 480 / 4 is 120 steps,
// about 2.4 seconds at 20 ms each.
constexpr int BarStep = 4;

} // namespace

SplashPage::SplashPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    // The pictures must be registered before the banner's path can be opened.
    initShellPictures();
    m_banner = QPixmap::fromImage(readShellPicture(QStringLiteral(":/pictures/splash.png")));
    setObjectName(QStringLiteral("SplashPage"));
    setGeometry(33, 50, 679, 388);
    setStyleSheet(themed("QLabel { color: @WindowText; background: transparent; }"
                         " QLabel#透明标签2 { color: @DimText; font-size: 11px; }"
                         " QLabel#透明标签3 { color: @White; font-size: 14px; }"
                         " QLabel#标签1 { background: @Rule; }"
                         " QLabel#标签2 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                         " stop:0 @Highlight, stop:1 @Accent); }"));

    makeLabel(this, "透明标签1", QRect(16, 16, 208, 24), QStringLiteral("windows 松涛有声 [version 2.5]"));
    makeLabel(this, "透明标签2", QRect(12, 36, 240, 24), context.state.sites.text(QStringLiteral("LegalNotice")));
    makeLabel(this, "透明标签3", QRect(256, 96, 208, 32), QStringLiteral("松涛有声 没有你不行 loading..."));
    m_track = makeLabel(this, "标签1", QRect(96, 320, 480, 4), QString());
    // Same place as the track but zero wide, and created after it so that it is drawn on top.
    m_bar = makeLabel(this, "标签2", QRect(96, 320, 0, 4), QString());

    m_context.desktop.playSound(Desktop::Sound::Start);
    readEpisodeIndex();

    m_clock.setObjectName(QStringLiteral("时钟1"));
    connect(&m_clock, &QTimer::timeout, this, &SplashPage::handleTick);
    m_clock.start(20);
}

void SplashPage::readEpisodeIndex()
{
    // The whole file is one number; a missing or empty file reads as 0.
    std::ifstream file(besideProgram("up.ini"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    m_context.session.EpisodeIndex = gbk::ToInteger(text);
}

void SplashPage::handleTick()
{
    if (m_bar->width() == m_track->width()) {
        m_context.navigation.handOverFromSplash();
        // Stopping the clock keeps a further tick from handing over twice. Deletion is deferred
        // because this runs inside a signal from the page's own timer.
        m_clock.stop();
        hide();
        deleteLater();
        return;
    }
    m_bar->resize(m_bar->width() + BarStep, m_bar->height());
}

void SplashPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_banner);
}

void SplashPage::closeEvent(QCloseEvent* event)
{
    // The close is refused, so the page stays while QuitProgram decides how the program ends.
    event->ignore();
    m_context.navigation.QuitProgram();
}
