#include "shell/Application.h"

#include "appcentre/AppCentrePage.h"
#include "batchdownload/DownloadPage.h"
#include "catalogue/BookFlow.h"
#include "catalogue/CataloguePage.h"
#include "catalogue/SearchPage.h"
#include "core/Gbk.h"
#include "core/ProgramPaths.h"
#include "favourites/FavouriteDialog.h"
#include "favourites/FavouritesPage.h"
#include "fetch/LoadingPage.h"
#include "history/RecentPage.h"
#include "mpris/MprisService.h"
#include "mpv/MpvMediaPlayer.h"
#include "mpv/PlayerResources.h"
#include "playback/ListeningSession.h"
#include "player/PlayerPage.h"
#include "radio/RadioPage.h"
#include "radio/StationTables.h"
#include "shell/AboutPage.h"
#include "shell/CatalogueLayoutReport.h"
#include "shell/GlobalHotkeys.h"
#include "shell/HotkeyTable.h"
#include "shell/InstanceLock.h"
#include "shell/LineDialog.h"
#include "shell/ListeningLineStore.h"
#include "shell/MainWindow.h"
#include "shell/MprisBridge.h"
#include "shell/ProgramPalette.h"
#include "shell/SettingsPage.h"
#include "shell/ShellPictures.h"
#include "shell/SplashPage.h"
#include "shell/StateProbe.h"
#include "widgets/SleepTimerMenu.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMenu>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

static void initShellResources() { Q_INIT_RESOURCE(pictures); }

Application::Application()
    : Application(Options {})
{
}

Application::Application(const Options& options)
    : m_options(options)
    , m_desktop(options.desktop ? *options.desktop : m_qtDesktop)
    , m_host(m_desktop)
    , m_fetchTask(m_host, m_desktop, m_facility)
    , m_history(besideProgram("history.ini"))
{
    // The episode pages are loaded on a browser box of their own (超文本浏览框2).
    m_episodeBrowser.setObjectName(QStringLiteral("超文本浏览框2"));
    m_state.sites = loadSiteSettings(inProgramDir("sites.ini"));
    initShellResources();
    initPlayerResources();
    initRadioResources();
    m_host.setQuitHandler([this] { QuitProgram(); });
    m_host.setDialogOpeners([this] { openLineDialog(); },
        [this] {
            FavouriteDialog dialog(*m_context);
            runDialog(dialog);
        });
    // Two direct switches refill the favourites list.
    m_host.setAfterDirectSwitch([this](DirectSwitch which) {
        if (which == DirectSwitch::PlayerToFavourites || which == DirectSwitch::AppCentreToFavourites) {
            if (auto* favourites = qobject_cast<FavouritesPage*>(m_host.page(PageId::Favourites)))
                favourites->Load();
        }
    });
    registerPages();
    registerParsers();
}

Application::~Application() { ReleaseGlobals(); }

void Application::registerPages()
{
    const QRect wide(33, 50, 679, 388);
    const QRect narrow(34, 50, 678, 388);
    m_host.registerPage(PageId::Catalogue,
        { [this](QWidget* parent) { return new CataloguePage(*m_context, parent); },
            [this](QWidget* page) {
                m_mainWindow->setPictureButtonsVisible(true);
                qobject_cast<CataloguePage*>(page)->setChooseBookHandler([this] { ChooseBook(*m_context); });
            },
            false, narrow });
    m_host.registerPage(PageId::Loading, { [](QWidget* parent) { return new LoadingPage(parent); }, {}, true, wide });
    m_host.registerPage(PageId::Player,
        { [this](QWidget* parent) { return new PlayerPage(*m_context, parent); },
            [this](QWidget* page) { m_mprisBridge->watchPlayerPage(qobject_cast<PlayerPage*>(page)); }, false,
            narrow });
    m_host.registerPage(PageId::Download,
        { [this](QWidget* parent) { return new DownloadPage(*m_context, parent); }, {}, true, narrow });
    m_host.registerPage(
        PageId::Radio, { [this](QWidget* parent) { return new RadioPage(*m_context, parent); }, {}, true, narrow });
    m_host.registerPage(PageId::Settings,
        { [this](QWidget* parent) {
             auto* settings = new SettingsPage(m_state, m_desktop, parent);
             settings->showRefusedHotkeys(m_refusedHotkeys);
             return settings;
         },
            {}, true, narrow });

    m_host.registerPage(
        PageId::Splash, { [this](QWidget* parent) { return new SplashPage(*m_context, parent); }, {}, true, wide });
    m_host.registerPage(PageId::About,
        { [this](QWidget* parent) { return new AboutPage(m_state.sites, m_host, parent); }, {}, true, wide });
    m_host.registerPage(
        PageId::Search, { [this](QWidget* parent) { return new SearchPage(*m_context, parent); }, {}, true, wide });
    m_host.registerPage(PageId::AppCentre,
        { [this](QWidget* parent) { return new AppCentrePage(*m_context, parent); }, {}, true, narrow });
    m_host.registerPage(PageId::Favourites,
        { [this](QWidget* parent) { return new FavouritesPage(*m_context, parent); }, {}, true, narrow });
    m_host.registerPage(PageId::Recent,
        { [this](QWidget* parent) { return new RecentPage(*m_context, parent); },
            [this](QWidget* page) {
                qobject_cast<RecentPage*>(page)->setResumeHandler(
                    [this](const HistoryRecord& record) { ResumeBook(*m_context, record); });
            },
            true, narrow });
}

void Application::registerParsers()
{
    m_fetchTask.registerParser(PageTask::CatalogueList, [this](const FetchedPage& page) {
        if (CataloguePage* catalogue = cataloguePage())
            catalogue->ParseCatalogueList(page);
    });
    m_fetchTask.registerParser(
        PageTask::BookPage, [this](const FetchedPage& page) { ParseBookPage(*m_context, page); });
    m_fetchTask.registerParser(PageTask::SearchResults, [this](const FetchedPage& page) {
        if (auto* search = qobject_cast<SearchPage*>(m_host.loadPage(PageId::Search)))
            search->ParseSearchResults(page);
    });
}

CataloguePage* Application::cataloguePage() { return qobject_cast<CataloguePage*>(m_host.loadPage(PageId::Catalogue)); }

bool Application::createMediaPlayer(MpvMediaPlayer::Engine engine)
{
    m_player = MpvMediaPlayer::create(std::move(engine));
    if (!m_player)
        return false;
    // From here on the session alone hears the player.
    m_session = std::make_unique<ListeningSession>(
        ListeningSession::Parts { *m_player, m_state, m_episodeLoader, m_desktop, m_reconnectClock, m_sleepClock });
    // The end-to-end tests cannot wait a quarter of an hour: they are offered a short timer.
    m_session->sleepTimer().setOtherMinutesOffered(qEnvironmentVariableIntValue("SONGTAO_TEST_SLEEP_MINUTES"));
    m_context.emplace(
        AppContext { m_state, m_host, m_desktop, m_fetchTask, *m_session, m_history, &m_session->sleepTimer() });
    // What the desktop's media controls see follows the session from its first item on.
    m_mprisBridge = std::make_unique<MprisBridge>(*m_session,
        MprisBridge::Actions { [this] { raiseMainWindow(); }, [this] { QuitProgram(); },
            [this] { return !m_history.records().empty(); }, [this] { resumeLastBook(); } });
    return true;
}

MediaPlayer* Application::player() const { return m_player.get(); }

void Application::resumeLastBook()
{
    // Opening the book waits on its page; the caller (a bus call) is answered first.
    QTimer::singleShot(0, [this] {
        if (m_released || m_history.records().empty())
            return;
        const HistoryRecord last = m_history.records().front();
        ResumeBook(*m_context, last);
    });
}

void Application::openLineDialog()
{
    LineDialog dialog(m_state);
    runDialog(dialog);
}

void Application::runDialog(QDialog& dialog)
{
    // The page host knows the open dialog while it runs.
    m_host.setOpenDialog(&dialog);
    dialog.exec();
    m_host.setOpenDialog(nullptr);
}

bool Application::settleInstanceLock(InstanceLock::Outcome outcome)
{
    switch (outcome) {
    case InstanceLock::Outcome::Held:
        return true;
    case InstanceLock::Outcome::RunningCopy:
        // The user asked for the program: the copy that runs shows itself instead.
        m_instanceLock->askRunningCopyToRaise();
        m_endStatus = 0;
        break;
    case InstanceLock::Outcome::Failed: {
        const QString message = m_instanceLock->failureMessage();
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        m_desktop.showMessage(message);
        m_endStatus = 1;
        break;
    }
    }
    m_instanceLock.reset();
    return false;
}

void Application::buildMainWindow()
{
    // The style comes before the widgets, which would otherwise be styled twice.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(programPalette());
    m_mainWindow = std::make_unique<MainWindow>(m_state, m_desktop, m_host);
    m_host.setMainWindow(m_mainWindow.get());
    m_qtDesktop.setDialogParent(m_mainWindow.get());
}

void Application::dropMainWindow()
{
    m_host.setMainWindow(nullptr);
    m_qtDesktop.setDialogParent(nullptr);
    m_mainWindow.reset();
}

bool Application::start()
{
    // The window's and the splash's pictures are decoded while libmpv starts.
    readShellPicturesAhead();
    // libmpv takes a while to start: it does so on a thread of its own meanwhile.
    MpvMediaPlayer::Options playerOptions;
    playerOptions.nullAudio = m_options.nullAudio;
    std::future<MpvMediaPlayer::Engine> engine
        = std::async(std::launch::async, [playerOptions] { return MpvMediaPlayer::startEngine(playerOptions); });
    // One running copy per folder: the lock lies with the user's files. Taking it waits
    // on the disk, so the window is built meanwhile; nothing is shown (window, tray icon,
    // hotkeys, message) before the lock has said whether this copy is the one that runs.
    m_instanceLock = std::make_unique<InstanceLock>(userFilesDir(), programDir());
    std::future<InstanceLock::Outcome> lock
        = std::async(std::launch::async, [instanceLock = m_instanceLock.get()] { return instanceLock->acquire(); });

    // The program lives on in its tray while no window is shown and ends only through
    // QuitProgram. Otherwise closing one of its dialogs (favourites, line) while it is
    // the last window that counts makes Qt ask every window to close, and the main
    // window answers that by hiding.
    QApplication::setQuitOnLastWindowClosed(false);
    // The window is built while libmpv starts; it is given the player before it shows.
    buildMainWindow();
    const bool playerMade = createMediaPlayer(engine.get());
    if (playerMade)
        m_mainWindow->setSession(*m_session);
    // A copy that does not run keeps no window; its message, if any, stands alone.
    const InstanceLock::Outcome lockOutcome = lock.get();
    if (lockOutcome != InstanceLock::Outcome::Held || !playerMade)
        dropMainWindow();
    if (!settleInstanceLock(lockOutcome))
        return false;
    // The history belongs to this folder's running copy: read once here, written back at quit.
    m_history.load();
    // Without a player the program cannot play anything and ends with its message.
    if (!playerMade) {
        m_desktop.showMessage(QStringLiteral("请安装Windows Media Player播放器后才能播放"));
        return false;
    }

    const std::string stored = readStoredLine();
    m_mainWindow->refreshClock();
    m_mainWindow->putUpTrayIcon();
    SleepTimer& sleepTimer = m_session->sleepTimer();
    m_mainWindow->addSleepTimerMenu(makeSleepTimerMenu(sleepTimer, m_mainWindow.get()));
    QObject::connect(&sleepTimer, &SleepTimer::changed, m_mainWindow.get(), [this] { showTrayDetails(); });
    QObject::connect(
        m_session.get(), &ListeningSession::streamTitleChanged, m_mainWindow.get(), [this] { showTrayDetails(); });
    QObject::connect(
        m_session.get(), &ListeningSession::sourceChanged, m_mainWindow.get(), [this] { showTrayDetails(); });
    const std::optional<ListeningLine> line = lineFromStoredValue(stored);
    if (!line)
        openLineDialog();
    else
        m_state.listeningLine = *line;

    CataloguePage* catalogue = cataloguePage();
    catalogue->LoadFirstCatalogueList();
    // The splash hands over to the app centre when its bar is full.
    m_host.loadPage(PageId::Splash);
    // The background picture has been read meanwhile; the window takes its shape from it.
    m_mainWindow->cutOutline();
    m_mainWindow->show();
    // Whatever answers the user from outside is ready by the time the window can be
    // seen: the hotkeys, the state probe, the desktop's media controls, a second copy.
    RegisterHotkeys();
    m_probe = StateProbe::fromEnvironment([this] { return describeState(); });
    startMpris();
    m_instanceLock->listenForRaise([this] { raiseMainWindow(); });
    // The display server is told now, not when the event loop next runs: the window
    // appears while the rest of the start-up goes on.
    QGuiApplication::sync();
    // The sounds' player starts once the window is up, so that the window does not
    // share the machine with it; the splash's sound waits for it.
    if (&m_desktop == &m_qtDesktop)
        m_qtDesktop.startSounds();
    // The news strip shows only once its page has come, so it is asked for last.
    m_mainWindow->startNewsStrip();
    return true;
}

void Application::startMpris() { m_mpris = MprisService::start(*m_mprisBridge, QDBusConnection::sessionBus()); }

void Application::raiseMainWindow()
{
    if (!m_mainWindow)
        return;
    m_mainWindow->showMainWindow();
    m_mainWindow->activateWindow();
}

void Application::showTrayDetails()
{
    // What is on, then the sleep timer; either line only while there is something to say.
    m_mainWindow->setTrayDetails({ m_session->streamTitle(), m_session->sleepText() });
}

void Application::RegisterHotkeys()
{
    m_hotkeys = GlobalHotkeys::create();
    // A key another program owns (or every key, where the desktop grants none) is
    // skipped; the settings page's hotkey tab names them.
    m_refusedHotkeys = registerHotkeyTable(*m_hotkeys);
    QObject::connect(m_hotkeys.get(), &GlobalHotkeys::hotkeyPressed, m_mainWindow.get(),
        [this](int number) { m_mainWindow->hotkeyArrived(number); });
}

QString Application::describeState() const
{
    QStringList pages;
    for (PageId id :
        { PageId::Catalogue, PageId::Splash, PageId::About, PageId::Player, PageId::Loading, PageId::Download,
            PageId::Search, PageId::AppCentre, PageId::Radio, PageId::Settings, PageId::Favourites, PageId::Recent }) {
        if (QWidget* page = m_host.page(id); page && page->isVisibleTo(m_mainWindow.get()))
            pages << page->objectName();
    }
    QString list = QStringLiteral("none");
    if (auto* catalogue = qobject_cast<CataloguePage*>(m_host.page(PageId::Catalogue)))
        list = catalogue->storyList()->isVisibleTo(catalogue) ? QStringLiteral("story") : QStringLiteral("novels");
    // The player page's chosen row, the book's number of episodes and whether the page's
    // poll runs (it stops once the last episode has ended); -1, 0 and 0 before the page exists.
    int episode = -1;
    bool polling = false;
    const int episodes = m_session ? static_cast<int>(m_session->book().episodes().size()) : 0;
    // The book's place: its speed, the whole seconds played and the offer to continue
    // ("none" while none shows).
    const double speed = m_session ? m_session->book().speed() : 1.0;
    QString resume = QStringLiteral("none");
    if (auto* player = qobject_cast<PlayerPage*>(m_host.page(PageId::Player))) {
        episode = player->currentRow();
        polling = player->followsPosition();
        if (player->offersToContinue())
            resume = player->resumeOfferText();
    }
    const int position = m_session ? static_cast<int>(m_session->position()) : 0;
    const QSystemTrayIcon* tray = m_mainWindow->trayIcon();
    return QStringLiteral(
               "main=%1 tray=%2 menu=%3 pages=%4 list=%5 playstate=%6 mute=%7 episode=%8 episodes=%9 poll=%10"
               " minimised=%11 systray=%12 platform=%13 mpvspeed=%14")
               .arg(int(m_mainWindow->isVisible()))
               .arg(int(tray && tray->isVisible()))
               .arg(int(m_mainWindow->functionMenu()->isVisible()))
               .arg(pages.join(QLatin1Char(',')))
               .arg(list)
               .arg(m_session ? m_session->PlayState() : 0)
               .arg(int(m_session && m_session->muted()))
               .arg(episode)
               .arg(episodes)
               .arg(int(polling))
               .arg(int(m_mainWindow->isMinimized()))
               .arg(int(QSystemTrayIcon::isSystemTrayAvailable()))
               .arg(QGuiApplication::platformName())
               // The speed libmpv itself plays at, not the one it was told.
               .arg(m_player ? QString::fromStdString(m_player->propertyText("speed")).toDouble() : 1.0)
        + QStringLiteral(" speed=%1 position=%2 resume=%3").arg(speed).arg(position).arg(resume)
        + catalogueLayout()
        // Last, as the timer's text holds a blank.
        + QStringLiteral(" sleep=") + (m_session ? m_session->sleepText() : QString());
}

QString Application::catalogueLayout() const
{
    auto* catalogue = qobject_cast<CataloguePage*>(m_host.page(PageId::Catalogue));
    return catalogue ? QLatin1Char(' ') + describeCatalogueLayout(*catalogue) : QString();
}

void Application::QuitProgram()
{
    if (m_mainWindow)
        m_mainWindow->removeTrayIcon();
    // Every event loop running ends, a dialog's included, and main() releases and saves
    // on its way out. Asked for before the main loop has begun, the quit waits for it.
    QCoreApplication::exit(0);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void Application::ReleaseGlobals()
{
    if (m_released)
        return;
    m_released = true;
    m_mpris.reset();
    m_mprisBridge.reset();
    m_probe.reset();
    // The book playing keeps its place; the history is saved with the rest below.
    if (auto* player = qobject_cast<PlayerPage*>(m_host.page(PageId::Player)))
        player->rememberListening();
    // The pages go before the session they were given.
    if (m_mainWindow)
        dropMainWindow();
    // Nothing that was under way acts any more, and nothing plays after this. Pages hold
    // the context but hear nothing once the session is gone.
    if (m_session)
        m_session->close();
    m_session.reset();
    m_player.reset();
    m_facility.stop();
    if (m_instanceLock) {
        (void)m_history.save();
        m_instanceLock->release();
    }
}
