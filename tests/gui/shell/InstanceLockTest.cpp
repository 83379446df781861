// The single-instance lock on its own: one holder per folder, folders apart, and the
// holder acting only on the fixed request to show its window.
#include "shell/InstanceLock.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string folderIn(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QString::fromLatin1(name)).toStdString();
}

// Sends bytes to the copy that holds the lock for folder and waits until that copy has
// dropped the connection, so that whatever it did with them is done.
void sendAndWaitForHangUp(const std::string& folder, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(InstanceLock::serverName(folder));
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(bytes);
    ASSERT_TRUE(socket.waitForBytesWritten(5000));
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QLocalSocket::UnconnectedState, 10000);
}

} // namespace

TEST(InstanceLock, OneHolderPerFolderAndFoldersApart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string one = folderIn(dir, "one");
    const std::string two = folderIn(dir, "two/songtao");
    InstanceLock first(one, one);
    ASSERT_EQ(first.acquire(), InstanceLock::Outcome::Held);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(one + "/songtao.lock")));
    InstanceLock again(one, one);
    EXPECT_EQ(again.acquire(), InstanceLock::Outcome::RunningCopy);
    // A data folder that does not exist yet is made.
    InstanceLock other(two, one);
    EXPECT_EQ(other.acquire(), InstanceLock::Outcome::Held);
    EXPECT_NE(InstanceLock::serverName(one), InstanceLock::serverName(two));
    first.release();
    InstanceLock after(one, one);
    EXPECT_EQ(after.acquire(), InstanceLock::Outcome::Held);
}

TEST(InstanceLock, TheHolderActsOnlyOnTheRequestToShowItsWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = folderIn(dir, "program");
    InstanceLock holder(folder, folder);
    ASSERT_EQ(holder.acquire(), InstanceLock::Outcome::Held);
    int raised = 0;
    holder.listenForRaise([&raised] { ++raised; });

    struct Case {
        QByteArray bytes;
        int raises;
    };
    const std::vector<Case> cases = {
        { "raise\n", 1 },
        { "RAISE\n", 0 },
        { "raise now\n", 0 },
        { "quit\n", 0 },
        { QByteArray(4096, 'x'), 0 },
        { QByteArray("raise\0\n", 7), 0 },
        { "raise\n", 1 },
    };
    for (const Case& c : cases) {
        raised = 0;
        sendAndWaitForHangUp(folder, c.bytes);
        QCoreApplication::processEvents();
        EXPECT_EQ(raised, c.raises) << c.bytes.left(16).toStdString();
    }

    // A later copy in the same folder asks through the same door.
    raised = 0;
    InstanceLock later(folder, folder);
    ASSERT_EQ(later.acquire(), InstanceLock::Outcome::RunningCopy);
    EXPECT_TRUE(later.askRunningCopyToRaise());
    QTRY_COMPARE_WITH_TIMEOUT(raised, 1, 10000);
}

TEST(InstanceLock, NoRunningCopyToAskWhenNoneListens)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = folderIn(dir, "quiet");
    InstanceLock holder(folder, folder);
    ASSERT_EQ(holder.acquire(), InstanceLock::Outcome::Held);
    InstanceLock later(folder, folder);
    ASSERT_EQ(later.acquire(), InstanceLock::Outcome::RunningCopy);
    EXPECT_FALSE(later.askRunningCopyToRaise());
}
