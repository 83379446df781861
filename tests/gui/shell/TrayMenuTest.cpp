// The tray icon's pop-up menu: when it opens, its items in order, and what each does.
#include "HostFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

using enum PageId;

// Puts the icon and window up before each test, then drives the menu through the icon's signal and
// the menu's own actions, so no real tray or mouse is needed.
class Tray : public HostFixture {
protected:
    void SetUp() override
    {
        window.putUpTrayIcon();
        window.show();
    }

    void activate(QSystemTrayIcon::ActivationReason reason) { emit window.trayIcon()->activated(reason); }
    [[nodiscard]] QMenu* menu() const { return window.functionMenu(); }

    // Finds an item by its exact text, and gives null when the menu has none.
    QAction* item(const QString& text) const
    {
        for (QAction* action : menu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
};

} // namespace

TEST_F(Tray, ItemsAndSeparatorInTheirOrder)
{
    QStringList texts;
    // A separator is written as "-", so its place among the items is compared too.
    for (QAction* action : menu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts,
        QStringList({ "显示主界面", "应用中心", "有声小说", "电台收听", "评书大全", "收藏中心", "最近收听", "搜索小说",
            "小说播放器", "-", "系统设置", "退出系统" }));
    EXPECT_EQ(window.trayIcon()->toolTip(), QStringLiteral("松涛有声2.5免费版"));
}

TEST_F(Tray, ASingleLeftClickOpensTheMenu)
{
    activate(QSystemTrayIcon::Trigger);
    // The menu may open after a delay, which leaves time for a second click to arrive; a right
    // click, tested next, must open it at once.
    QTRY_VERIFY_WITH_TIMEOUT(menu()->isVisible(), 5000);
}

TEST_F(Tray, ARightClickOpensTheMenu)
{
    activate(QSystemTrayIcon::Context);
    EXPECT_TRUE(menu()->isVisible());
}

TEST_F(Tray, ADoubleClickOpensNothing)
{
    // A double click starts as a single click, then is reported as a double click.
    activate(QSystemTrayIcon::Trigger);
    activate(QSystemTrayIcon::DoubleClick);
    // Three intervals outlast the wait for a second click, so a menu still due from the first
    // click would have opened by now.
    QTest::qWait(QApplication::doubleClickInterval() * 3);
    EXPECT_FALSE(menu()->isVisible());
    // The icon still answers the next single click.
    activate(QSystemTrayIcon::Trigger);
    QTRY_VERIFY_WITH_TIMEOUT(menu()->isVisible(), 5000);
}

TEST_F(Tray, EachPageItemShowsItsPageWithOneClick)
{
    // Two items lead to Catalogue, with Radio between them, so the second has to bring the page
    // back again.
    const std::pair<const char*, PageId> items[] = { { "应用中心", AppCentre }, { "有声小说", Catalogue },
        { "电台收听", Radio }, { "评书大全", Catalogue }, { "收藏中心", Favourites }, { "最近收听", Recent },
        { "搜索小说", Search }, { "小说播放器", Player }, { "系统设置", Settings } };
    for (const auto& [text, page] : items) {
        // Starts the click count afresh for each item; the page sets, in contrast, build on the
        // item before.
        desktop.clear();
        QAction* action = item(QString::fromUtf8(text));
        ASSERT_NE(action, nullptr) << text;
        action->trigger();
        EXPECT_EQ(visiblePages(), std::set<PageId> { page }) << text;
        EXPECT_EQ(desktop.clickSounds(), 1) << text;
    }
    EXPECT_EQ(quits, 0);
}

TEST_F(Tray, ShowMainWindowRestoresItWithoutAPageChangeOrSound)
{
    // Radio gives the test a page to find unchanged afterwards. Its click is cleared below, before
    // the item under test runs.
    item(QStringLiteral("电台收听"))->trigger();
    window.hide();
    desktop.clear();
    item(QStringLiteral("显示主界面"))->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(visiblePages(), std::set<PageId> { Radio });
    EXPECT_TRUE(desktop.sounds.empty());

    // The second way to be out of sight: minimised, where the window still counts as visible and
    // its state has to be changed as well.
    window.setWindowState(Qt::WindowMinimized);
    item(QStringLiteral("显示主界面"))->trigger();
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
}

TEST_F(Tray, QuitItemEndsTheProgram)
{
    // quits is the fixture's count, so exactly one request to end must arrive.
    item(QStringLiteral("退出系统"))->trigger();
    EXPECT_EQ(quits, 1);
}
