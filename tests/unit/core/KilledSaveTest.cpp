// A save cut short by the process being killed leaves the user's file as it was
// before or after that save, never half written.
#include "core/IniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string valueOf(char letter) { return std::string(200'000, letter); }

} // namespace

TEST(KilledSave, TheFileHoldsOneWholeValueAndKeepsItsOtherSections)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("config.ini")).toStdString();
    ASSERT_TRUE(writeIniValue(path, "other", "keep", "yes"));
    ASSERT_TRUE(writeIniValue(path, "books", "store", valueOf('A')));

    std::mt19937 random(7);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                writeIniValue(path, "books", "store", valueOf(i % 2 ? 'A' : 'B'));
        }
        usleep(1000 + random() % 20000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string stored = readIniValue(path, "books", "store");
        EXPECT_TRUE(stored == valueOf('A') || stored == valueOf('B')) << "round " << round << ": " << stored.size();
        EXPECT_EQ(readIniValue(path, "other", "keep"), "yes");
    }
}
