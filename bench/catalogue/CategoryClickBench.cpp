// Category click to list filled: the time from a click on a category button of the
// CataloguePage (the loading page shown, the page fetched by the background fetch into
// the page file, read back and parsed) until its list holds the page's books, beside a
// plain libcurl GET of the same page into memory. Both against the site stand-in on
// 127.0.0.1, each on a fresh connection, alternating which goes first; the figures are
// the medians over the runs. Then the longest stalls of the event loop while a large list
// page arrives, and while a book is opened (its cover and its book page at once).
//
//     build/bin/category_click_bench [--runs N]   (25 runs unless told)

#include "DemoSite.h"
#include "catalogue/CataloguePage.h"
#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/ProgramPaths.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "fetch/LoadingPage.h"
#include "history/ListeningHistory.h"
#include "mpv/MpvMediaPlayer.h"
#include "shell/PageHost.h"
#include "support/BookPagesRig.h"
#include "support/SessionRig.h"
#include "transfer/FetchFacility.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class QuietDesktop : public Desktop {
public:
    void showMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    void openInBrowser(const std::string&) override { }
    QString askSaveFile(const QString&, const QString&) override { return {}; }
    void playSound(Sound) override { }
};

// Handles events as they come, with no pause between them (a test's wait sleeps between
// its looks, which would count here), until the condition holds or the time is up.
template <typename Condition> void waitUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The longest gap between the beats of a 1 ms timer on the user-interface thread, less
// the beat, from its making until longestMs is asked.
class StallMeter {
public:
    StallMeter()
    {
        m_beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { note(); });
        m_clock.start();
        m_beat.start(1);
    }
    double longestMs()
    {
        m_beat.stop();
        note();
        return std::max(0.0, double(m_longest) / 1e6 - 1.0);
    }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QElapsedTimer m_clock;
    QTimer m_beat;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

size_t appendBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The rival: one GET on a new handle and a new connection, the body kept in memory.
double curlMs(const std::string& address, size_t& bytes)
{
    std::string body;
    const auto start = std::chrono::steady_clock::now();
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    bytes = body.size();
    return result == CURLE_OK ? elapsed : -1;
}

struct Program {
    explicit Program(DemoSite& site)
    {
        state.sites.CatalogueSite = site.base();
        state.sites.MakerSiteAddress = site.makerSite();
        // The pages live in one window, as in the program, at their designed places.
        window.resize(746, 455);
        host.registerPage(PageId::Catalogue,
            { [this](QWidget*) { return new CataloguePage(context, &window); }, {}, false, QRect(34, 50, 678, 388) });
        host.registerPage(PageId::Loading,
            { [this](QWidget*) { return new LoadingPage(&window); }, {}, true, QRect(33, 50, 679, 388) });
        fetchTask.registerParser(PageTask::CatalogueList, [this](const FetchedPage& fetched) {
            page()->ParseCatalogueList(fetched);
            if (onListed)
                onListed();
        });
        page()->show();
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    CataloguePage* page() { return qobject_cast<CataloguePage*>(host.loadPage(PageId::Catalogue)); }

    // From the press on the category button until the parser has filled the list.
    double clickMs(const char* button)
    {
        QPushButton* category = page()->findChild<QPushButton*>(QString::fromUtf8(button));
        QElapsedTimer clock;
        double elapsed = -1;
        // Taken in the parser's own call, so the wait's polling does not count.
        onListed = [&] { elapsed = double(clock.nsecsElapsed()) / 1e6; };
        clock.start();
        QTest::mouseClick(category, Qt::LeftButton);
        waitUntil([&] { return elapsed >= 0; }, 20000);
        onListed = nullptr;
        return page()->novelList()->topLevelItemCount() > 0 ? elapsed : -1;
    }

    // The longest gap between the beats of a 1 ms timer on the user-interface thread while
    // a page of `bytes` bytes is fetched in the background and handed to the list parser.
    double longestStallMs(DemoSite& site, long long bytes)
    {
        state.CategoryAddress = site.base() + "/big/bytes_" + std::to_string(bytes) + "?page=";
        bool listed = false;
        onListed = [&] { listed = true; };
        StallMeter meter;
        page()->nextPage();
        waitUntil([&] { return listed; }, 60000);
        onListed = nullptr;
        return meter.longestMs();
    }

    SharedState state;
    QuietDesktop desktop;
    QWidget window;
    PageHost host { desktop };
    FetchFacility facility;
    FetchTask fetchTask { host, desktop, facility };
    // The pages are given a player; nothing is played here.
    std::unique_ptr<MpvMediaPlayer> player = MpvMediaPlayer::create({ .nullAudio = true });
    SessionRig rig { *player, state, desktop };
    ListeningHistory history { "" };
    AppContext context { state, host, desktop, fetchTask, rig.session, history };
    std::function<void()> onListed;
};

// From a double-click on a book of the start-up list until the player shows its play
// list and cover: the longest gap between the beats of a 1 ms timer, less the beat.
double bookOpenStallMs(const DemoSite& site)
{
    BookPagesRig rig;
    if (!rig.start(site))
        return -1;
    rig.catalogue()->LoadFirstCatalogueList();
    if (!QTest::qWaitFor([&] { return rig.catalogue()->novelList()->topLevelItemCount() > 0; }, 20000))
        return -1;
    rig.catalogue()->showList(0);
    rig.catalogue()->show();
    QTreeWidget* list = rig.catalogue()->novelList();
    const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();

    auto* cover = rig.player()->findChild<QLabel*>(QStringLiteral("图片框1"));
    StallMeter meter;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    const auto shown = [&] {
        return rig.player()->isVisible() && rig.player()->playList()->topLevelItemCount() > 0
            && !cover->pixmap().isNull();
    };
    waitUntil(shown, 20000);
    const bool opened = shown();
    const double stall = meter.longestMs();
    rig.stop();
    return opened ? stall : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    int runs = 25;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));

    QTemporaryDir dir;
    setProgramDir(dir.path().toStdString());
    DemoSite site;
    if (!site.start()) {
        std::fprintf(stderr, "the site stand-in did not start\n");
        return 1;
    }
    Program program(site);
    // The first novel category; one warm-up of each, not counted.
    const char* button = "超级按钮1";
    if (program.clickMs(button) < 0) {
        std::fprintf(stderr, "the list was not filled\n");
        return 1;
    }
    const std::string address = program.fetchTask.newestRequest()->address;
    size_t bytes = 0;
    curlMs(address, bytes);
    std::printf(
        "page: %s, %zu bytes, %d books\n", address.c_str(), bytes, program.page()->novelList()->topLevelItemCount());

    std::vector<double> ours, theirs;
    for (int run = 0; run < runs; ++run) {
        double a, b;
        if (run % 2 == 0) {
            a = program.clickMs(button);
            b = curlMs(address, bytes);
        } else {
            b = curlMs(address, bytes);
            a = program.clickMs(button);
        }
        std::printf("run %d: click to list filled %.2f ms, libcurl GET %.2f ms\n", run + 1, a, b);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a run did not finish\n");
            return 1;
        }
        ours.push_back(a);
        theirs.push_back(b);
    }
    const double m1 = median(ours), m2 = median(theirs);
    const double bound = m2 + 2.0;
    std::printf("median over %d runs: click to list filled %.2f ms, libcurl GET %.2f ms, ratio %.2f; "
                "target at most GET + 2 ms = %.2f ms: %s\n",
        runs, m1, m2, m1 / m2, bound, m1 <= bound ? "met" : "missed");

    // The event loop while a 5 MB page arrives in 1000-byte blocks and is parsed.
    std::vector<double> stalls;
    for (int run = 0; run < std::min(runs, 5); ++run)
        stalls.push_back(program.longestStallMs(site, 5'000'000));
    std::printf("longest event-loop stall during a 5 MB page fetch: median %.2f ms, worst %.2f ms over %zu runs "
                "(target at most 16 ms)\n",
        median(stalls), *std::max_element(stalls.begin(), stalls.end()), stalls.size());
    // The event loop while a book is opened from the list: its cover and its book page
    // are on their way at once, and the book page is parsed into the player.
    std::vector<double> bookStalls;
    for (int run = 0; run < std::min(runs, 5); ++run) {
        const double stall = bookOpenStallMs(site);
        if (stall < 0) {
            std::fprintf(stderr, "the book did not open\n");
            return 1;
        }
        bookStalls.push_back(stall);
    }
    std::printf("longest event-loop stall while a book page and its cover load: median %.2f ms, worst %.2f ms over "
                "%zu runs (target at most 16 ms)\n",
        median(bookStalls), *std::max_element(bookStalls.begin(), bookStalls.end()), bookStalls.size());
    std::printf("reproduce: %s --runs %d\n", argv[0], runs);
    return 0;
}
