// Package download over loopback: FileDownload against the curl command-line tool on
// the same file in the same run, alternating which goes first. Prints per-run figures,
// medians, the throughput and CPU ratios, and the longest stall of the user-interface
// event loop while FileDownload runs (a 1 ms heartbeat timer, in runs of their own so
// that its wake-ups do not count in the CPU figures).
//
// The file server runs in a child process, so that neither side's CPU time holds it.

#include "LoopbackFileServer.h"
#include "transfer/FileDownload.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Fetches one file with FileDownload inside this process and with a spawned curl, and prints how
// their speed and CPU time compare. main forks the server, learns its port through a pipe, lets
// each client fetch the file once and compares the two copies. The timed rounds and then the
// heartbeat runs follow, with the earlier files deleted before each round. Each client run returns
// a Figures, which main reduces to medians. A run that does not deliver the full size ends the
// program, so the medians hold complete downloads only.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// runs is used twice, for the timed pairs and again for the heartbeat runs: 5 means 11 passes of
// FileDownload, the warm-up included.
struct Options {
    long long sizeMb = 400;
    int runs = 5;
};

struct Figures {
    double seconds = 0; // transfer time
    double cpuSeconds = 0; // user + system
    double wallSeconds = 0; // for curl: process start to exit
    // Stays -1 in a run without the heartbeat, which tells it apart from a measured stall of 0.
    double stallMs = -1;
};

// Each time comes as whole seconds and microseconds: 1 s 250000 us of user time and 0 s 500000 us
// of system time give 1.75.
double cpuOf(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 + double(usage.ru_stime.tv_sec)
        + double(usage.ru_stime.tv_usec) / 1e6;
}

// Sorts its own copy, so the caller's list keeps the order of the runs. {3, 1, 2} gives 2 and {4,
// 1, 2, 3} gives 2.5. The list must not be empty, which the lower limit of 1 on runs ensures.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Starts the server in a child process; returns its pid and port.
std::pair<pid_t, int> startServer(long long bytes)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        auto body = std::make_shared<std::string>(static_cast<size_t>(bytes), '\0');
        // Not all one byte, so that nothing on the way could shortcut it.
        unsigned state = 2463534242u;
        // The size is a whole number of MiB, so whole words cover the body and no zero bytes are
        // left at its end.
        auto* words = reinterpret_cast<unsigned*>(body->data());
        for (size_t i = 0; i < body->size() / sizeof(unsigned); ++i) {
            // A xorshift step: a state other than zero never turns into zero, and the fixed start
            // value gives the same bytes each time the program runs.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            words[i] = state;
        }
        LoopbackFileServer server;
        server.addFile("/dl/files/bench.zip", body);
        const int port = server.port();
        // Sent only after the body is made and added, so the parent's blocking read keeps that
        // work out of the timings.
        if (write(pipeEnds[1], &port, sizeof port) != sizeof port)
            _exit(1);
        close(pipeEnds[1]);
        server.serveForever();
        // _exit leaves out the exit handlers and the stdio buffers that the child inherited from
        // the parent.
        _exit(0);
    }
    // The parent has to close its own write end before it reads. With it open, a child that died
    // early would leave the read waiting for ever instead of returning 0 bytes.
    close(pipeEnds[1]);
    int port = 0;
    if (read(pipeEnds[0], &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "the file server did not start\n");
        std::exit(1);
    }
    close(pipeEnds[0]);
    return { child, port };
}

Figures runFileDownload(
    const std::string& address, const fs::path& target, long long expected, bool heartbeat, QTreeWidgetItem* row)
{
    Figures figures;
    FileDownload download;
    QEventLoop loop;
    bool completed = false;
    // With loop as the context object, the connection goes when loop is destroyed, so the handler
    // cannot run on locals that are gone.
    QObject::connect(&download, &FileDownload::finished, &loop, [&](const DownloadResult& result) {
        completed = result.outcome == FileDownload::Outcome::Completed;
        loop.quit();
    });
    // What the page does with a report: two cells of one row.
    QObject::connect(&download, &FileDownload::progress, [row](const ProgressFigures& progress) {
        row->setText(3, QString::number(progress.percent) + QStringLiteral("%"));
        row->setText(4, QStringLiteral("速度") + QString::number(progress.speed) + QStringLiteral("KB/s"));
    });

    // The heartbeat: how late each tick comes is how long the loop could not run.
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QElapsedTimer sinceBeat;
    qint64 longestGapNs = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceBeat.nsecsElapsed());
        sinceBeat.restart();
    });

    rusage before {};
    // RUSAGE_SELF counts all threads of this process, so the difference of the two readings also
    // holds worker threads and the updates of the row.
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    if (heartbeat) {
        // Started before the download, so the first gap also holds the time StartFileDownload
        // itself takes on this thread.
        sinceBeat.start();
        beat.start();
    }
    // As the page does: the start returns at once, the loop stays free.
    const bool started = download.StartFileDownload({ address, target, 5, true });
    // Only the finished handler ends the loop, so it is entered only when the start was accepted.
    if (started)
        loop.exec();
    const auto end = std::chrono::steady_clock::now();
    beat.stop();
    rusage after {};
    getrusage(RUSAGE_SELF, &after);

    std::error_code error;
    // On an error file_size returns the largest unsigned value, which the cast turns into -1. A
    // missing file therefore fails the same test as a short one.
    if (!started || !completed || static_cast<long long>(fs::file_size(target, error)) != expected) {
        std::fprintf(stderr, "FileDownload did not deliver the file\n");
        std::exit(1);
    }
    figures.seconds = std::chrono::duration<double>(end - start).count();
    figures.wallSeconds = figures.seconds;
    figures.cpuSeconds = cpuOf(after) - cpuOf(before);
    // A beat is due each millisecond, so that much of a gap is no delay: 3500000 ns gives 3.5 -
    // 1.0 = 2.5 ms, and a gap below 1 ms gives 0.
    if (heartbeat)
        figures.stallMs = std::max(0.0, double(longestGapNs) / 1e6 - 1.0);
    return figures;
}

// The transfer time is curl's own figure, written to its standard output and caught in a file
// beside the target (curl.zip gives curl.time). The wall time is taken around spawn and wait, so
// it holds the start of the process too.
Figures runCurl(const std::string& address, const fs::path& target, long long expected)
{
    Figures figures;
    const fs::path timing = fs::path(target).replace_extension(".time");
    const std::string out = target.string();
    const std::string timingFile = timing.string();
    std::vector<std::string> args = { "curl", "-s", "-S", "-o", out, "-w", "%{time_total}", address };
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // null pointer after them marks the end of the list.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // clear leaves the timing file in place, so it has to be truncated here, or a shorter new
    // figure would keep the tail of the old one.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, timingFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "curl could not be started\n");
        std::exit(1);
    }
    int status = 0;
    rusage usage {};
    // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would add up all curl runs
    // so far.
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);

    std::ifstream timeText(timing);
    double total = 0;
    timeText >> total;
    std::error_code error;
    // A status of 0 means a normal exit with code 0. total is 0 when the timing file holds no
    // number, so that fails here as well.
    if (status != 0 || static_cast<long long>(fs::file_size(target, error)) != expected || total <= 0) {
        std::fprintf(stderr, "curl did not deliver the file\n");
        std::exit(1);
    }
    figures.seconds = total;
    figures.wallSeconds = std::chrono::duration<double>(end - start).count();
    figures.cpuSeconds = cpuOf(usage);
    return figures;
}

// Compares blocks of 1 MiB by the count really read, so a short last block is checked too. A 400
// MiB file takes 400 full blocks, then a read of 0 bytes ends both streams. Both files must exist,
// which the size checks of the two run functions ensure.
bool sameFiles(const fs::path& a, const fs::path& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    while (first && second) {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (first.gcount() != second.gcount() || std::memcmp(x.data(), y.data(), size_t(first.gcount())) != 0)
            return false;
    }
    return !first && !second;
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    // Arguments go in pairs: a name without a value at the end is ignored, and an unknown name is
    // skipped with its value. Text that is no number reads as 0 and becomes 1, not the default.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--size-mb")
            options.sizeMb = std::max(1LL, std::atoll(argv[i + 1]));
        else if (name == "--runs")
            options.runs = std::max(1, std::atoi(argv[i + 1]));
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    const long long bytes = options.sizeMb * 1024 * 1024;
    // Before any thread exists: the server lives in a forked child.
    const auto [server, port] = startServer(bytes);

    // QApplication picks its platform when it is made, so this comes first. A value set by the
    // caller wins.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    QTreeWidget list;
    // The progress handler writes to columns 3 and 4, so five are needed.
    list.setColumnCount(5);
    auto* row = new QTreeWidgetItem(&list);
    list.resize(600, 200);
    list.show();

    QTemporaryDir dir;
    const fs::path ours = fs::path(dir.path().toStdString()) / "filedownload.zip";
    const fs::path theirs = fs::path(dir.path().toStdString()) / "curl.zip";
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/dl/files/bench.zip";

    std::printf(
        "package download over loopback: %lld MB, %d runs each, same file and server\n", options.sizeMb, options.runs);
    std::printf("%-4s %-12s %10s %10s %10s\n", "run", "client", "seconds", "MB/s", "cpu s");

    // A file left from an earlier pass could satisfy the size check of a run that wrote nothing.
    // Errors are ignored because any of these files may be absent.
    auto clear = [&] {
        std::error_code error;
        fs::remove(ours, error);
        fs::remove(fs::path(ours) += ".tmp", error);
        fs::remove(theirs, error);
    };
    // One unmeasured pass of each warms the server's pages and the file cache.
    clear();
    runFileDownload(address, ours, bytes, false, row);
    runCurl(address, theirs, bytes);
    // The contents are compared only here; later passes are checked by size alone.
    if (!sameFiles(ours, theirs)) {
        std::fprintf(stderr, "the two downloads differ\n");
        return 1;
    }

    std::vector<double> ourSeconds, ourCpu, curlSeconds, curlWall, curlCpu, stalls;
    const double megabytes = double(bytes) / (1024.0 * 1024.0);
    for (int run = 1; run <= options.runs; ++run) {
        clear();
        Figures a, b;
        if (run % 2) {
            a = runFileDownload(address, ours, bytes, false, row);
            b = runCurl(address, theirs, bytes);
        } else {
            b = runCurl(address, theirs, bytes);
            a = runFileDownload(address, ours, bytes, false, row);
        }
        std::printf(
            "%-4d %-12s %10.3f %10.1f %10.3f\n", run, "FileDownload", a.seconds, megabytes / a.seconds, a.cpuSeconds);
        std::printf("%-4d %-12s %10.3f %10.1f %10.3f   (process %.3f s)\n", run, "curl", b.seconds,
            megabytes / b.seconds, b.cpuSeconds, b.wallSeconds);
        ourSeconds.push_back(a.seconds);
        ourCpu.push_back(a.cpuSeconds);
        curlSeconds.push_back(b.seconds);
        curlWall.push_back(b.wallSeconds);
        curlCpu.push_back(b.cpuSeconds);
    }
    for (int run = 1; run <= options.runs; ++run) {
        clear();
        stalls.push_back(runFileDownload(address, ours, bytes, true, row).stallMs);
    }
    clear();

    // Our seconds run from the start call until the event loop ends; curl's leave out its process
    // start. 400 MB in a median of 0.5 s is 800 MB/s.
    const double ourRate = megabytes / median(ourSeconds);
    const double curlRate = megabytes / median(curlSeconds);
    std::printf("\nmedians\n");
    std::printf("  FileDownload  %8.1f MB/s  cpu %.3f s\n", ourRate, median(ourCpu));
    std::printf("  curl          %8.1f MB/s  cpu %.3f s  (transfer time by curl's own clock; process %.3f s)\n",
        curlRate, median(curlCpu), median(curlWall));
    // Above 1 FileDownload is the faster here, while in the CPU ratio above 1 means it costs more.
    std::printf("  throughput ratio FileDownload/curl: %.3f   (target >= 0.95)\n", ourRate / curlRate);
    std::printf("  cpu ratio FileDownload/curl:        %.3f   (target <= 1.10)\n", median(ourCpu) / median(curlCpu));
    std::printf("  longest event-loop stall during the download: median %.2f ms, worst %.2f ms over %d runs "
                "(target <= 16 ms)\n",
        median(stalls), *std::max_element(stalls.begin(), stalls.end()), options.runs);
    std::printf("\nreproduce: cmake --build build --target download_bench && build/bin/download_bench --size-mb %lld "
                "--runs %d\n",
        options.sizeMb, options.runs);

    // The child serves on until it gets this signal; waitpid then collects it so that no zombie
    // stays behind.
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    return 0;
}
