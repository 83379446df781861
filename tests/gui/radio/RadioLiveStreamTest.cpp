// The radio page with the real libmpv player against the stand-in's live streams that misbehave.
// The flaky one drops after a few seconds and refuses connections for a while: the page brings
// the station back by itself, tells the tries in its status, gives up when the stream stays away,
// and stops trying at once when the listener stops (the give-up time is shortened for the test;
// the program waits two minutes). The ICY one sends changing titles: the page shows them.
#include "DemoSite.h"
#include "RadioTestContext.h"
#include "core/ProgramPaths.h"
#include "mpv/MpvMediaPlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

const QString playingText = QStringLiteral("正在播放");
constexpr int patienceMs = 30000;

class RadioLiveStreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_site.start());
        ASSERT_TRUE(m_programFolder.isValid());
        setProgramDir(m_programFolder.path().toStdString());
        const QDir program(m_programFolder.path());
        ASSERT_TRUE(program.mkpath(QStringLiteral("stations")));
        QFile hot(program.filePath(QStringLiteral("stations/feature-music.txt")));
        ASSERT_TRUE(hot.open(QIODevice::WriteOnly));
        // Comes back after its pause; stays away for good; never there at all; sends titles.
        const std::string table = "回来台|" + m_site.base() + "/radio/flaky/1?up=3&down=5\r\n" + "断线台|"
            + m_site.base() + "/radio/flaky/2?up=3&down=-1\r\n" + "坏台|" + m_site.base() + "/radio/dead\r\n"
            + "故事台|" + m_site.base() + "/radio/icy/3?every=1\r\n";
        hot.write(table.data(), static_cast<qint64>(table.size()));
        hot.close();

        MpvMediaPlayer::Options options;
        options.nullAudio = true;
        options.networkTimeoutSeconds = 5;
        m_mpv = MpvMediaPlayer::create(options);
        ASSERT_NE(m_mpv, nullptr);
        StationReconnect::Timing timing;
        timing.giveUpAfterMs = 8000;
        m_context = std::make_unique<RadioTestContext>(*m_mpv, timing);
        m_page = std::make_unique<RadioPage>(m_context->ctx);
        m_page->show();
        m_list = stationList(m_page.get());
        ASSERT_EQ(m_list->topLevelItemCount(), 4);
        // Every text the status label shows, once each time it changes.
        m_status = pageLabel(m_page.get(), "透明标签2");
        m_watch.setInterval(5);
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            if (m_shown.isEmpty() || m_shown.last() != m_status->text())
                m_shown << m_status->text();
        });
        m_watch.start();
    }

    void TearDown() override
    {
        m_watch.stop();
        m_page.reset();
        m_context.reset();
        m_mpv.reset();
        setProgramDir("");
        m_site.stop();
    }

    int requestsFor(const std::string& path) const
    {
        const auto log = m_site.requests();
        return static_cast<int>(std::count_if(
            log.begin(), log.end(), [&](const DemoSite::LoggedRequest& r) { return r.target.starts_with(path); }));
    }

    // The texts shown since the station first played, without the player's own passing ones.
    QStringList shownSincePlaying() const
    {
        QStringList texts;
        bool played = false;
        for (const QString& text : m_shown) {
            played = played || text == playingText;
            if (played
                && (text == playingText || text.startsWith(QStringLiteral("重新连接"))
                    || text == QStringLiteral("已停止")))
                if (texts.isEmpty() || texts.last() != text)
                    texts << text;
        }
        return texts;
    }

    DemoSite m_site;
    QTemporaryDir m_programFolder;
    std::unique_ptr<MpvMediaPlayer> m_mpv;
    std::unique_ptr<RadioTestContext> m_context;
    std::unique_ptr<RadioPage> m_page;
    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QTimer m_watch;
    QStringList m_shown;
};

TEST_F(RadioLiveStreamTest, AStationThatDropsIsBroughtBackWithTheTriesShown)
{
    doubleClickRow(m_list, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_status->text() == playingText; }, patienceMs));
    // It drops after 3 s and refuses for 5 s: the first tries find it away, a later one finds it back.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return requestsFor("/radio/flaky/1") >= 3 && m_status->text() == playingText; }, patienceMs))
        << m_shown.join(QLatin1Char('|')).toStdString();
    const QStringList shown = shownSincePlaying();
    ASSERT_GE(shown.size(), 4) << m_shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shown.first(), playingText);
    EXPECT_EQ(shown.last(), playingText);
    // In between only the tries, numbered one by one: as many as were refused, and the last.
    for (qsizetype i = 1; i + 1 < shown.size(); ++i)
        EXPECT_EQ(shown[i], QStringLiteral("重新连接中…(第%1次)").arg(i))
            << m_shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(requestsFor("/radio/flaky/1"), static_cast<int>(shown.size()) - 1);
    EXPECT_TRUE(m_context->desktop.messages.isEmpty());
}

TEST_F(RadioLiveStreamTest, AStationThatStaysAwayIsGivenUp)
{
    doubleClickRow(m_list, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_status->text() == playingText; }, patienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_status->text() == QStringLiteral("重新连接失败"); }, patienceMs))
        << m_shown.join(QLatin1Char('|')).toStdString();
    const QStringList shown = shownSincePlaying();
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown[1], QStringLiteral("重新连接中…(第1次)"));
    EXPECT_EQ(shown.last(), QStringLiteral("重新连接失败"));
    // The tries' numbers count up one by one.
    for (qsizetype i = 1; i + 1 < shown.size(); ++i)
        EXPECT_EQ(shown[i], QStringLiteral("重新连接中…(第%1次)").arg(i));
    // No more tries after giving up.
    const int tries = requestsFor("/radio/flaky/2");
    QTest::qWait(3000);
    EXPECT_EQ(requestsFor("/radio/flaky/2"), tries);
}

TEST_F(RadioLiveStreamTest, StopDuringTheTriesEndsThem)
{
    doubleClickRow(m_list, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_status->text() == playingText; }, patienceMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_status->text().startsWith(QStringLiteral("重新连接中…")); }, patienceMs));
    QTest::mouseClick(m_page->findChild<QToolButton*>(QStringLiteral("图形按钮2")), Qt::LeftButton);
    EXPECT_EQ(m_status->text(), QStringLiteral("已停止"));
    const int tries = requestsFor("/radio/flaky/2");
    QTest::qWait(4000);
    EXPECT_EQ(requestsFor("/radio/flaky/2"), tries);
    EXPECT_EQ(m_status->text(), QStringLiteral("已停止"));
}

TEST_F(RadioLiveStreamTest, AStationThatIsNeverThereFailsAtOnce)
{
    doubleClickRow(m_list, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_status->text() == QStringLiteral("播放失败"); }, patienceMs))
        << m_shown.join(QLatin1Char('|')).toStdString();
    QTest::qWait(2000);
    EXPECT_EQ(requestsFor("/radio/dead"), 1);
    EXPECT_FALSE(m_shown.join(QLatin1Char('|')).contains(QStringLiteral("重新连接")));
}

TEST_F(RadioLiveStreamTest, WhatTheStationSaysIsOnShowsUnderItsNameAndFollowsIt)
{
    QLabel* title = pageLabel(m_page.get(), "透明标签64");
    QStringList titles;
    QObject::connect(&m_watch, &QTimer::timeout, [&] {
        if (!title->text().isEmpty() && (titles.isEmpty() || titles.last() != title->text()))
            titles << title->text();
    });
    doubleClickRow(m_list, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles.size() >= 3; }, patienceMs)) << titles.join('|').toStdString();
    for (const QString& shown : titles)
        EXPECT_TRUE(shown.startsWith(QStringLiteral("午夜故事会 第"))) << shown.toStdString();
    // The station's name stays where it was, with the title under it.
    EXPECT_TRUE(pageLabel(m_page.get(), "透明标签1")->text().startsWith(QStringLiteral("故事台")));
    EXPECT_GT(title->geometry().top(), pageLabel(m_page.get(), "透明标签1")->geometry().top());

    // A station that sends no title shows none.
    doubleClickRow(m_list, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_status->text() == playingText; }, patienceMs));
    EXPECT_EQ(title->text(), QString());
}

} // namespace
