// Episode start: the time from a double-click on an episode of the PlayerPage (its page
// loaded by the browser box, the media address cut out of it, the play count requested,
// libmpv started) to the first advancing playback position, beside libmpv alone loading
// the address that the page resolved until its first advancing position. Both play into
// a null audio output from the site stand-in on 127.0.0.1, alternating which goes first;
// the figure is the ratio of the medians.
//
// Continue at a position: the same from a click on 继续播放 of a book the listening
// history holds at a minute into an episode, to the first position past that minute,
// beside libmpv alone loading the same address to start at the same position.
//
//     build/bin/player_bench [--runs N]   (15 runs unless told)

#include "DemoSite.h"
#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Gbk.h"
#include "core/Navigation.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "history/ListeningHistory.h"
#include "mpv/MpvMediaPlayer.h"
#include "player/PlayerPage.h"
#include "support/SessionRig.h"
#include "transfer/FetchFacility.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int BookId = 135001;

class QuietDesktop : public Desktop {
public:
    void showMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    void openInBrowser(const std::string&) override { }
    QString askSaveFile(const QString&, const QString&) override { return {}; }
    void playSound(Sound) override { }
};

class QuietNavigation : public Navigation {
public:
    void ShowPage(PageTarget) override { }
    void directSwitch(DirectSwitch) override { }
    PlayerOperations* playerPage() override { return nullptr; }
    CatalogueOperations* cataloguePage() override { return nullptr; }
    LoadingOperations* loadingPage() override { return nullptr; }
    void showSearch(SearchKind) override { }
    void handOverFromSplash() override { }
    void fallBackToCatalogue() override { }
    [[nodiscard]] bool isLoaded(PageId) const override { return false; }
    void coverWithLoading(PageId) override { }
    void leaveLoading(PageId) override { }
    [[nodiscard]] PageId shownPage() const override { return PageId::AppCentre; }
    [[nodiscard]] std::optional<PageId> pageBehindLoading() const override { return std::nullopt; }
    void openLineDialog() override { }
    void openFavouriteDialog() override { }
    void QuitProgram() override { }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// libmpv alone: one handle made beforehand and kept, as the program keeps its own; per
// run a loadfile, then wait for time-pos to move past zero, then stop.
class Rival {
public:
    Rival()
        : m_handle(mpv_create())
    {
        for (const auto& [name, value] : { std::pair { "vid", "no" }, { "ao", "null" }, { "ytdl", "no" },
                 { "idle", "yes" }, { "load-scripts", "no" }, { "network-timeout", "20" } })
            mpv_set_option_string(m_handle, name, value);
        mpv_initialize(m_handle);
        mpv_observe_property(m_handle, 1, "time-pos", MPV_FORMAT_DOUBLE);
    }
    ~Rival() { mpv_terminate_destroy(m_handle); }

    double run(const std::string& address, double from = 0)
    {
        while (mpv_wait_event(m_handle, 0)->event_id != MPV_EVENT_NONE) { }
        const auto start = std::chrono::steady_clock::now();
        const std::string options = "start=" + std::to_string(from);
        const char* keys[] = { "name", "url", "flags", "options" };
        const char* texts[] = { "loadfile", address.c_str(), "replace", options.c_str() };
        mpv_node values[4];
        for (int i = 0; i < 4; ++i) {
            values[i].format = MPV_FORMAT_STRING;
            values[i].u.string = const_cast<char*>(texts[i]);
        }
        mpv_node_list list { from > 0 ? 4 : 3, values, const_cast<char**>(keys) };
        mpv_node command {};
        command.format = MPV_FORMAT_NODE_MAP;
        command.u.list = &list;
        mpv_node result {};
        mpv_command_node(m_handle, &command, &result);
        int64_t entry = -1;
        if (result.format == MPV_FORMAT_NODE_MAP)
            for (int i = 0; i < result.u.list->num; ++i)
                if (std::strcmp(result.u.list->keys[i], "playlist_entry_id") == 0)
                    entry = result.u.list->values[i].u.int64;
        mpv_free_node_contents(&result);
        double elapsed = -1;
        while (elapsed < 0) {
            mpv_event* event = mpv_wait_event(m_handle, 10);
            if (event->event_id == MPV_EVENT_NONE)
                break;
            // The end of the last run's item may still be on its way.
            if (event->event_id == MPV_EVENT_END_FILE
                && static_cast<mpv_event_end_file*>(event->data)->playlist_entry_id == entry)
                break;
            if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
                const auto* property = static_cast<mpv_event_property*>(event->data);
                if (property->format == MPV_FORMAT_DOUBLE && *static_cast<double*>(property->data) > from)
                    elapsed
                        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            }
        }
        const char* stop[] = { "stop", nullptr };
        mpv_command(m_handle, stop);
        return elapsed;
    }

private:
    mpv_handle* m_handle;
};

struct Program {
    Program(DemoSite& site, MediaPlayer& player, int bookId = BookId)
        : task(navigation, desktop, facility)
        , rig(player, state, desktop)
        , ctx { state, navigation, desktop, task, rig.session, history }
    {
        state.sites.CatalogueDomain = site.catalogueDomain();
        state.sites.MakerSiteAddress = site.makerSite();
        state.listeningLine = ListeningLine::Telecom;
        rig.session.CurrentBook.bookPageAddress
            = site.base() + "/yousheng/" + std::to_string(bookId) + "/play_" + std::to_string(bookId) + "_0.htm";
        page = std::make_unique<PlayerPage>(ctx);
        for (int k = 1; k <= 3; ++k)
            page->appendEpisode(k, gbkFromUtf8("第" + std::to_string(k) + "集.mp3"),
                site.base() + "/yousheng/play_" + std::to_string(bookId) + "_" + std::to_string(k) + ".htm");
        page->show();
    }

    SharedState state;
    QuietNavigation navigation;
    QuietDesktop desktop;
    FetchFacility facility;
    FetchTask task;
    ListeningHistory history { "" };
    SessionRig rig;
    AppContext ctx;
    std::unique_ptr<PlayerPage> page;
};

// The program: a double-click on the first row, until the player's position moves.
double programMs(Program& program, MpvMediaPlayer& player)
{
    QTreeWidget* list = program.page->playList();
    QWidget* viewport = list->viewport();
    const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
    program.page->selectEpisode(0);

    QEventLoop loop;
    double elapsed = -1;
    QElapsedTimer clock;
    const auto connection = QObject::connect(&player, &MediaPlayer::positionChanged, &loop, [&](double seconds) {
        if (elapsed < 0 && seconds > 0) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);

    clock.start();
    QMouseEvent press(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &press);
    loop.exec();
    QObject::disconnect(connection);

    // Leave the page idle for the next run: no poll that would move on once stopped.
    program.page->findChild<QTimer*>(QStringLiteral("时钟1"))->stop();
    player.stop();
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    return elapsed;
}

// The program: a click on 继续播放 of a book heard up to `from` seconds into its first
// episode, until the player's position moves past that point.
double continueMs(Program& program, MpvMediaPlayer& player, double from)
{
    HistoryRecord heard;
    heard.bookPageAddress = program.rig.session.CurrentBook.bookPageAddress;
    heard.episodeIndex = 0;
    heard.position = from;
    program.history.remember(heard);
    program.page->bookOpened();
    auto* button = program.page->findChild<QToolButton*>(QStringLiteral("继续播放"));

    QEventLoop loop;
    double elapsed = -1;
    QElapsedTimer clock;
    const auto connection = QObject::connect(&player, &MediaPlayer::positionChanged, &loop, [&](double seconds) {
        if (elapsed < 0 && seconds > from) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    clock.start();
    button->click();
    loop.exec();
    QObject::disconnect(connection);

    program.page->findChild<QTimer*>(QStringLiteral("时钟1"))->stop();
    player.stop();
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    return elapsed;
}

// Alternating runs of the program and of libmpv alone; prints each and the medians.
bool compare(const char* what, int runs, const std::function<double()>& program, const std::function<double()>& alone)
{
    std::vector<double> ours, theirs;
    for (int run = 0; run < runs; ++run) {
        double a, b;
        if (run % 2 == 0) {
            a = program();
            b = alone();
        } else {
            b = alone();
            a = program();
        }
        std::printf("%s run %d: program %.1f ms, libmpv alone %.1f ms\n", what, run + 1, a, b);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a run did not reach an advancing position\n");
            return false;
        }
        ours.push_back(a);
        theirs.push_back(b);
    }
    const double m1 = median(ours), m2 = median(theirs);
    std::printf("%s, median over %d runs: program %.1f ms, libmpv alone %.1f ms, ratio %.2f (target at most 1.2)\n",
        what, runs, m1, m2, m1 / m2);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    int runs = 15;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));

    DemoSite site;
    if (!site.start()) {
        std::fprintf(stderr, "the site stand-in did not start\n");
        return 1;
    }
    auto player = MpvMediaPlayer::create({ .nullAudio = true });
    if (!player) {
        std::fprintf(stderr, "libmpv did not start\n");
        return 1;
    }
    Program program(site, *player);

    // One warm-up of each, not counted: the first load pays for libmpv's and libcurl's
    // one-time set-up in both processes' halves alike.
    programMs(program, *player);
    const std::string address = player->URL();
    Rival rival;
    rival.run(address);
    std::printf("media address: %s\n", address.c_str());

    if (!compare(
            "episode start (double-click to advancing position)", runs, [&] { return programMs(program, *player); },
            [&] { return rival.run(address); }))
        return 1;

    // Continue a minute into an episode of the book with long episodes.
    constexpr double from = 60;
    Program longBook(site, *player, DemoSite::longBookId);
    continueMs(longBook, *player, from);
    const std::string longAddress = player->URL();
    rival.run(longAddress, from);
    std::printf("media address: %s from %.0f s\n", longAddress.c_str(), from);
    if (!compare(
            "continue at a position (继续播放 to advancing past it)", runs,
            [&] { return continueMs(longBook, *player, from); }, [&] { return rival.run(longAddress, from); }))
        return 1;
    std::printf("reproduce: %s --runs %d\n", argv[0], runs);
    return 0;
}
