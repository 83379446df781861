// The sleep timer on the radio page: chosen from the page's own "定时关闭" menu, its time left
// shown beside the status and counted down on a clock the test moves.
#include "RadioTestContext.h"
#include "gui/player/FakeMediaPlayer.h"
#include "playback/SleepTimer.h"
#include "radio/ClickLabel.h"
#include "support/ManualClock.h"

#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the sleep timer through the radio page's menu and reads the remaining time back from a
// label, with no real time passing. The timer acts on a target that only counts pauses, and it
// takes its time from a manual clock that the tests advance in milliseconds. The fixture puts this
// timer into the page's context before the page is built, so that menu, label and clock all work
// on the same timer.
class QuietTarget : public SleepTarget {
public:
    [[nodiscard]] int volume() const override { return 100; }
    void setVolume(int) override { }
    void pause() override { ++pauses; }
    int pauses = 0;
};

class RadioSleepTimerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The context starts out with the session's own timer. It has to be replaced before the
        // page is constructed from it.
        m_context.ctx.sleepTimer = &m_timer;
        m_page = std::make_unique<RadioPage>(m_context.ctx);
        m_page->show();
    }

    QMenu* openMenu()
    {
        auto* link = m_page->findChild<ClickLabel*>(QStringLiteral("透明标签63"));
        EXPECT_NE(link, nullptr);
        if (!link)
            return nullptr;
        EXPECT_EQ(link->text(), QStringLiteral("定时关闭"));
        // A press alone is sent, without a release, and the menu is expected to open on that.
        QTest::mousePress(link, Qt::LeftButton);
        auto* menu = m_page->findChild<QMenu*>(QStringLiteral("定时关闭"));
        // The null check comes first, so a missing menu fails the expectation instead of being
        // dereferenced. The pointer is returned either way, and callers assert that it is not
        // null.
        EXPECT_TRUE(menu && QTest::qWaitFor([&] { return menu->isVisible(); }));
        return menu;
    }

    // Matches the whole text and returns null when no action has it.
    static QAction* entry(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    QString shown() { return pageLabel(m_page.get(), "透明标签62")->text(); }

    ManualClock m_clock;
    QuietTarget m_target;
    // Built from the target and the clock, so it is declared after both; members are destroyed in
    // reverse, which takes the timer away first.
    SleepTimer m_timer { m_target, m_clock };
    FakeMediaPlayer m_player;
    RadioTestContext m_context { m_player };
    std::unique_ptr<RadioPage> m_page;
};

TEST_F(RadioSleepTimerTest, TheMenuSetsTheTimerAndThePageCountsItDown)
{
    EXPECT_EQ(shown(), QString());
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // A station plays no episodes: those choices are not offered.
    for (const char* episodes : { "播完本集", "播完2集", "播完3集", "播完5集" }) {
        ASSERT_NE(entry(menu, QString::fromUtf8(episodes)), nullptr) << episodes;
        EXPECT_FALSE(entry(menu, QString::fromUtf8(episodes))->isEnabled()) << episodes;
    }
    entry(menu, QStringLiteral("30分钟"))->trigger();
    menu->hide();
    EXPECT_EQ(shown(), QStringLiteral("定时关闭 30:00"));

    m_clock.advance(61000);
    // 61000 ms are 61 seconds: 1800 - 61 = 1739 seconds, shown as 28:59.
    EXPECT_EQ(shown(), QStringLiteral("定时关闭 28:59"));

    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(entry(menu, QStringLiteral("30分钟"))->isChecked());
    entry(menu, QStringLiteral("不开启"))->trigger();
    EXPECT_EQ(shown(), QString());
    // An hour is well past the 30 minutes chosen earlier, so a timer that was still running would
    // have paused the target by now.
    m_clock.advance(60 * 60000);
    EXPECT_EQ(m_target.pauses, 0);
}

TEST_F(RadioSleepTimerTest, ThePageShowsNothingOnceTheTimerHasRunOut)
{
    // Set on the timer directly and not through the menu, so the label has to follow a change the
    // page did not make itself.
    m_timer.choose(SleepChoice::Minutes15, false);
    EXPECT_EQ(shown(), QStringLiteral("定时关闭 15:00"));
    // Exactly the 900000 ms chosen: reaching the end is enough to pause, and it happens once.
    m_clock.advance(15 * 60000);
    EXPECT_EQ(m_target.pauses, 1);
    EXPECT_EQ(shown(), QString());
}

} // namespace
