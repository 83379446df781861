// The listener's own stations on the radio page: kept and let go from a menu on the
// station list, listed under "收藏" in the order kept, played like any other, and read
// back from radio.ini by a page of the next run.
#include "RadioTestContext.h"
#include "core/Gbk.h"
#include "core/ProgramPaths.h"
#include "gui/player/FakeMediaPlayer.h"
#include "radio/StationTables.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Stand-in stations on loopback; no built-in address is ever played here.
const char* const loopbackTable = "第一台|http://127.0.0.1:9/radio/1\r\n"
                                  "第二台|http://127.0.0.1:9/radio/2\r\n"
                                  "第三台|http://127.0.0.1:9/radio/3\r\n";

// Drives a real RadioPage with mouse events over a temporary program folder and checks the rows
// listed, the bytes of radio.ini and the addresses the fake player was given. A typical test opens
// the page, loads a table of loopback stations, picks a menu item on a row and presses the
// favourites label to list what was kept. A page must be opened before the other page helpers run,
// because that sets the page and list pointers they use. The folder outlives each page within a
// test, so opening a second page stands for another run.
class FavouriteStationsPage : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_programFolder.isValid());
        // The folder is new for this test and set before a page is built, so radio.ini starts out
        // absent.
        setProgramDir(m_programFolder.path().toStdString());
    }
    void TearDown() override
    {
        // Destroys the page while the program folder is still set, so nothing it does on the way
        // out sees the reset path.
        m_page.reset();
        setProgramDir("");
    }

    // A new page reads radio.ini as the next run of the program would.
    void openPage()
    {
        // On a second call the new page is built before the assignment destroys the old one, so
        // anything the old page wrote only on destruction would come too late to be read.
        m_page = std::make_unique<RadioPage>(m_context.ctx);
        m_page->show();
        // The list belongs to the page, so the pointer has to be fetched again for each new page.
        m_list = stationList(m_page.get());
    }
    void loadTable(const char* table) { m_page->loadCategory(gbkFromUtf8(table), QStringLiteral("测试")); }
    // There is no release here: the label has to act on the press alone.
    void pressFavouritesLabel() { QTest::mousePress(pageLabel(m_page.get(), "透明标签61"), Qt::LeftButton); }

    QMenu* menu() { return m_page->findChild<QMenu*>(QStringLiteral("电台菜单")); }
    QAction* menuItem(const char* text)
    {
        for (QAction* action : menu()->actions())
            if (action->text() == QString::fromUtf8(text))
                return action;
        return nullptr;
    }
    // What the window system delivers for a right press: the press, then the request
    // for a context menu at that place.
    void rightPressAt(QPoint place)
    {
        // A menu left open by an earlier press would make the next visibility check pass without a
        // new menu.
        menu()->hide();
        QWidget* viewport = m_list->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, place);
        QContextMenuEvent request(QContextMenuEvent::Mouse, place, viewport->mapToGlobal(place));
        QApplication::sendEvent(viewport, &request);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, place);
    }
    // Opens the menu on a row and chooses one of its items.
    void choose(int row, const char* item)
    {
        rightPressAt(rowCentre(m_list, row));
        // A failed assertion leaves only this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(menu()->isVisible()) << "row " << row;
        QAction* action = menuItem(item);
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isEnabled()) << item << " on row " << row;
        action->trigger();
        menu()->hide();
    }

    // Gives the raw bytes, which hold GBK text, so searches must encode their text first. A file
    // that does not exist reads as an empty string.
    std::string fileBytes() const
    {
        std::ifstream in(
            QDir(m_programFolder.path()).filePath(QStringLiteral("radio.ini")).toStdString(), std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    QTemporaryDir m_programFolder;
    // Declared before the context and the page that are built on it: members are created in this
    // order and destroyed in reverse.
    FakeMediaPlayer m_player;
    RadioTestContext m_context { m_player };
    std::unique_ptr<RadioPage> m_page;
    QTreeWidget* m_list = nullptr;
};

} // namespace

TEST_F(FavouriteStationsPage, ARightPressOnAStationOffersToKeepIt)
{
    openPage();
    loadTable(loopbackTable);
    rightPressAt(rowCentre(m_list, 1));
    ASSERT_TRUE(menu()->isVisible());
    ASSERT_NE(menuItem("收藏本台"), nullptr);
    ASSERT_NE(menuItem("取消收藏"), nullptr);
    // For a station not yet kept, only the keeping item is enabled; after the trigger the two
    // swap.
    EXPECT_TRUE(menuItem("收藏本台")->isEnabled());
    EXPECT_FALSE(menuItem("取消收藏")->isEnabled());
    menuItem("收藏本台")->trigger();

    // The file is read with the page still open, so keeping a station has to write at once, with
    // the address on the line right after the name.
    EXPECT_NE(fileBytes().find(gbkFromUtf8("名称=第二台\n地址=http://127.0.0.1:9/radio/2")), std::string::npos)
        << fileBytes();
    rightPressAt(rowCentre(m_list, 1));
    EXPECT_FALSE(menuItem("收藏本台")->isEnabled()) << "kept already";
    EXPECT_TRUE(menuItem("取消收藏")->isEnabled());
}

TEST_F(FavouriteStationsPage, APressBelowTheStationsOpensNoMenu)
{
    openPage();
    loadTable(loopbackTable);
    const QRect last = m_list->visualItemRect(m_list->topLevelItem(2));
    // Row 2 is the last of the three, so 40 pixels under its bottom edge is empty list space.
    rightPressAt(QPoint(last.center().x(), last.bottom() + 40));
    EXPECT_FALSE(menu()->isVisible());
    pressFavouritesLabel();
    EXPECT_EQ(m_list->topLevelItemCount(), 0);
}

TEST_F(FavouriteStationsPage, TheListShowsThemInTheOrderKeptAndLetsThemGo)
{
    openPage();
    loadTable(loopbackTable);
    // Keeping rows 2, 0, 1 gives third, first, second, which differs from the table's order, so a
    // list that followed the table would fail.
    for (int row : { 2, 0, 1 })
        choose(row, "收藏本台");
    pressFavouritesLabel();
    EXPECT_EQ(pageLabel(m_page.get(), "透明标签56")->text(), QStringLiteral("收藏电台列表"));
    EXPECT_EQ(shownNames(m_list), QStringList({ "第三台", "第一台", "第二台" }));

    // The row now counts in the favourites list: row 1 is 第一台 here, while in the loaded table it
    // was 第二台.
    choose(1, "取消收藏");
    EXPECT_EQ(shownNames(m_list), QStringList({ "第三台", "第二台" }));
    EXPECT_EQ(fileBytes().find(gbkFromUtf8("第一台")), std::string::npos) << fileBytes();

    openPage();
    pressFavouritesLabel();
    EXPECT_EQ(shownNames(m_list), QStringList({ "第三台", "第二台" })) << "read back by the next run";
}

TEST_F(FavouriteStationsPage, AKeptStationPlaysByADoubleClick)
{
    openPage();
    loadTable(loopbackTable);
    choose(2, "收藏本台");
    // Another category replaces the list in between, so the address played must come from the kept
    // station and not from the table it was picked in.
    m_page->loadCategory(HotList(), QStringLiteral("热门"));
    pressFavouritesLabel();
    ASSERT_EQ(m_list->topLevelItemCount(), 1);
    doubleClickRow(m_list, 0);
    EXPECT_EQ(m_player.urls(), std::vector<std::string> { "http://127.0.0.1:9/radio/3" });
    EXPECT_TRUE(pageLabel(m_page.get(), "透明标签1")->text().startsWith(QStringLiteral("第三台")));
}

TEST_F(FavouriteStationsPage, AStationKeepsItsNameAndAddressWhenItsTableLineChanges)
{
    openPage();
    loadTable(loopbackTable);
    choose(0, "收藏本台");
    // The first line now has another name and address, yet the favourite must still show and play
    // what was stored when it was kept.
    loadTable("改名台|http://127.0.0.1:9/radio/new\r\n第二台|http://127.0.0.1:9/radio/2\r\n");
    pressFavouritesLabel();
    EXPECT_EQ(shownNames(m_list), QStringList({ "第一台" }));
    doubleClickRow(m_list, 0);
    EXPECT_EQ(m_player.urls(), std::vector<std::string> { "http://127.0.0.1:9/radio/1" });
}

TEST_F(FavouriteStationsPage, NamesWithGbkCharactersAndBarsComeBackFromTheFile)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the page opens and reads it.
    std::ofstream(QDir(m_programFolder.path()).filePath(QStringLiteral("radio.ini")).toStdString(), std::ios::binary)
        << gbkFromUtf8("[电台1]\r\n名称=交通|文艺 频道\r\n地址=http://127.0.0.1:9/radio/a|b\r\n"
                       "[电台2]\r\n名称=戏曲·评书\r\n地址=http://127.0.0.1:9/radio/c\r\n");
    openPage();
    pressFavouritesLabel();
    // A bar separates name from address in a station table, but here it is part of both values and
    // must not cut either short.
    EXPECT_EQ(shownNames(m_list), QStringList({ "交通|文艺 频道", "戏曲·评书" }));
    doubleClickRow(m_list, 0);
    EXPECT_EQ(m_player.urls(), std::vector<std::string> { "http://127.0.0.1:9/radio/a|b" });

    // Letting the second go writes the first back as it was.
    choose(1, "取消收藏");
    EXPECT_NE(
        fileBytes().find(gbkFromUtf8("名称=交通|文艺 频道\n地址=http://127.0.0.1:9/radio/a|b")), std::string::npos)
        << fileBytes();
}
