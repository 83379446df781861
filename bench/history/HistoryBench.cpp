// How long the program takes to read a full listening history (200 books) at start,
// against reading the same file's bytes and nothing more; and one save of it.
// Prints the medians over many runs and the command that reproduces them.
#include "core/Gbk.h"
#include "history/ListeningHistory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Each call of step is timed on its own. For an even number of runs this takes the upper of the
// two middle values: 200 runs give times[100], the 101st smallest. runs must be at least 1, or the
// index would lie outside the empty list.
template <typename Step> double medianMs(int runs, Step step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Fills the history up to MaxBooks with records that differ in address, title, episode and time.
// This happens in memory through remember; main writes the file with save.
ListeningHistory fullHistory(const std::string& path)
{
    ListeningHistory history(path);
    for (int id = 1; id <= int(ListeningHistory::MaxBooks); ++id) {
        HistoryRecord record;
        record.bookPageAddress
            = "http://127.0.0.1:8765/yousheng/" + std::to_string(id) + "/play_" + std::to_string(id) + "_0.htm";
        // Only the Chinese parts need converting, as digits are the same bytes in GBK and UTF-8.
        record.title = gbkFromUtf8("鬼吹灯之精绝古城 第") + std::to_string(id) + gbkFromUtf8("部");
        record.coverAddress = "http://127.0.0.1:8765/pic/" + std::to_string(id) + ".jpg";
        record.episodeIndex = id;
        record.episodeName = gbkFromUtf8("第") + std::to_string(id) + gbkFromUtf8("集 风起云涌");
        record.position = 1234.5 + id;
        record.speed = 1.25;
        record.introSkip = 15;
        record.outroSkip = 20;
        record.lastHeard = 1'780'000'000 + id;
        history.remember(record);
    }
    return history;
}

} // namespace

int main(int argc, char** argv)
{
    // Without an argument 200 runs are made; text that is no number reads as 0 and is raised to 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::string pattern = (fs::temp_directory_path() / "songtao-history-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern names the new directory from here on.
    if (!mkdtemp(pattern.data()))
        return 1;
    const std::string path = pattern + "/history.ini";
    const ListeningHistory written = fullHistory(path);
    if (!written.save())
        return 1;

    size_t books = 0;
    // Each round makes a new history, so load starts from an empty one; making and destroying it
    // count in the time.
    const double loadMs = medianMs(runs, [&] {
        ListeningHistory history(path);
        history.load();
        books = history.records().size();
    });
    size_t bytes = 0;
    // Opening the file is part of each round here too, so the ratio sets whole reads against whole
    // loads.
    const double readMs = medianMs(runs, [&] {
        std::ifstream file(path, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        bytes = data.size();
    });
    // Capped at 50 rounds: 200 asked for gives 50, 20 gives 20. The last printed figure repeats
    // the same limit.
    const double saveMs = medianMs(std::min(runs, 50), [&] { (void)written.save(); });
    fs::remove_all(pattern);

    std::printf("history file: %zu books, %zu bytes\n", books, bytes);
    std::printf("load (parse into records): median %.3f ms over %d runs\n", loadMs, runs);
    std::printf("read the bytes alone:      median %.3f ms over %d runs\n", readMs, runs);
    // A load of 0.6 ms against a read of 0.2 ms prints 3.0; a read time of 0 prints 0.0 instead of
    // dividing by it.
    std::printf("ratio load / read:         %.1f\n", readMs > 0 ? loadMs / readMs : 0.0);
    std::printf("save (atomic, with fsync): median %.3f ms over %d runs\n", saveMs, std::min(runs, 50));
    std::printf("reproduce: cmake --build build --target history_bench && build/bin/history_bench %d\n", runs);
    return 0;
}
