// A save cut short by the process being killed leaves the user's file as it was
// before or after that save, never half written.
#include "core/IniFile.h"
#include "history/ListeningHistory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A value cut short, or one mixed from two saves, equals neither letter's string, so a plain
// comparison finds both kinds of damage.
std::string valueOf(char letter) { return std::string(200'000, letter); }

// A full history whose every book stands at the same episode: one history or the other.
ListeningHistory historyAt(const std::string& path, int episode)
{
    ListeningHistory history(path);
    for (int id = 1; id <= int(ListeningHistory::MaxBooks); ++id) {
        HistoryRecord record;
        record.bookPageAddress = "http://127.0.0.1:8765/yousheng/" + std::to_string(id) + ".htm";
        record.title = "book " + std::to_string(id);
        record.episodeIndex = episode;
        // Gives 31.5 for episode 3 and 84 for episode 8. Both are exact in binary, so the test can
        // compare them for equality after reading back.
        record.position = episode * 10.5;
        history.remember(std::move(record));
    }
    return history;
}

// A child that saves without end until it is killed at a random moment.
template <typename Save> pid_t saveUntilKilled(Save save, std::mt19937& random)
{
    const pid_t child = fork();
    if (child == 0) {
        // The loop has no exit, so the child never returns into the test framework and runs the
        // remaining tests a second time.
        for (int i = 0;; ++i)
            save(i);
    }
    // The parent waits from 1 ms to just under 21 ms. After a failed fork there is no child to
    // wait for, and the negative result goes to the caller.
    if (child > 0)
        usleep(1000 + random() % 20000);
    return child;
}

void killAndWait(pid_t child)
{
    // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up. Waiting for its
    // end ensures that nobody is still writing when the file is read.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

} // namespace

TEST(KilledSave, TheFileHoldsOneWholeValueAndKeepsItsOtherSections)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("config.ini")).toStdString();
    ASSERT_TRUE(writeIniValue(path, "other", "keep", "yes"));
    // A child may die before its first save is complete, so the file must already hold one of the
    // two accepted values.
    ASSERT_TRUE(writeIniValue(path, "books", "store", valueOf('A')));

    std::mt19937 random(7);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = saveUntilKilled(
            [&](int i) { writeIniValue(path, "books", "store", valueOf(i % 2 ? 'A' : 'B')); }, random);
        // This must come before the kill: with -1 as process id, kill would signal every process
        // the user may signal.
        ASSERT_GE(child, 0);
        killAndWait(child);

        const std::string stored = readIniValue(path, "books", "store");
        EXPECT_TRUE(stored == valueOf('A') || stored == valueOf('B')) << "round " << round << ": " << stored.size();
        EXPECT_EQ(readIniValue(path, "other", "keep"), "yes");
    }
}

TEST(KilledSave, TheHistoryReadsBackWholeAsOneOfItsSaves)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("history.ini")).toStdString();
    // Both histories are bound to the same path, so their saves replace each other's file.
    const ListeningHistory first = historyAt(path, 3);
    const ListeningHistory second = historyAt(path, 8);
    ASSERT_TRUE(first.save());

    std::mt19937 random(11);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = saveUntilKilled([&](int i) { (void)(i % 2 ? first : second).save(); }, random);
        ASSERT_GE(child, 0);
        killAndWait(child);

        // A new object holds only what load reads from the file, nothing from the histories above.
        ListeningHistory read(path);
        ASSERT_TRUE(read.load()) << "round " << round;
        ASSERT_EQ(read.records().size(), ListeningHistory::MaxBooks) << "round " << round;
        // The first record decides which save this should be. Any record with another episode
        // would mean that two saves were mixed.
        const int episode = read.records().front().episodeIndex;
        EXPECT_TRUE(episode == 3 || episode == 8) << "round " << round;
        for (const HistoryRecord& record : read.records()) {
            EXPECT_EQ(record.episodeIndex, episode) << "round " << round << " " << record.bookPageAddress;
            EXPECT_EQ(record.position, episode * 10.5) << "round " << round;
        }
    }
}
