// The libmpv player reads the title that a live station sends in its stream: the stand-in's ICY
// stream changes its title every second of sound, a plain stream sends none.
#include "DemoSite.h"
#include "mpv/MpvMediaPlayer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class StreamTitleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_site.start());
        m_player = MpvMediaPlayer::create({ .nullAudio = true, .networkTimeoutSeconds = 5 });
        ASSERT_NE(m_player, nullptr);
    }

    DemoSite m_site;
    std::unique_ptr<MpvMediaPlayer> m_player;
};

TEST_F(StreamTitleTest, TheTitleFollowsTheStream)
{
    QStringList titles;
    QObject::connect(m_player.get(), &MpvMediaPlayer::streamTitleChanged, [&](const QString& title) {
        if (!title.isEmpty())
            titles << title;
    });
    m_player->setURL(m_site.base() + "/radio/icy/4?every=1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles.size() >= 3; }, 20000)) << titles.join(',').toStdString();
    // Titles only move on, one stretch after another.
    for (qsizetype i = 1; i < titles.size(); ++i)
        EXPECT_NE(titles[i], titles[i - 1]);
    EXPECT_TRUE(titles.first().startsWith(QStringLiteral("午夜故事会 第"))) << titles.first().toStdString();
    EXPECT_EQ(m_player->streamTitle(), titles.last());

    // Stopped: nothing is on any more.
    m_player->stop();
    EXPECT_EQ(m_player->streamTitle(), QString());
}

TEST_F(StreamTitleTest, AStreamWithoutTitlesHasNone)
{
    QSignalSpy changes(m_player.get(), &MpvMediaPlayer::streamTitleChanged);
    m_player->setURL(m_site.base() + "/radio/live/4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_player->status() == QStringLiteral("正在播放"); }, 20000));
    QTest::qWait(1500);
    EXPECT_EQ(m_player->streamTitle(), QString());
    EXPECT_EQ(changes.count(), 0);
}

} // namespace
