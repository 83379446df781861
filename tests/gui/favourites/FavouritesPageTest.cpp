// The favourites dialog and page on a real config.ini in a folder of their own, with
// the player page and the site stand-in: saving from the player's menu, listing, and
// opening a favourite at its stored episode.
#include "favourites/FavouritesPage.h"

#include "DemoSite.h"
#include "core/Gbk.h"
#include "core/IniFile.h"
#include "core/ProgramPaths.h"
#include "favourites/FavouriteDialog.h"
#include "favourites/FavouriteStore.h"
#include "fetch/LoadingPage.h"
#include "player/PlayerPage.h"
#include "support/PageContext.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Works the favourites dialog and page through their widgets and compares the stored value, the
// rows shown and the requests that reached the test site. A save goes from the player's menu into
// the modal dialog, where a queued callback plays the user, and ends as a record in the ini file.
// Opening a record goes the other way, through fetches into the player's list. Pages share one
// context, whose session and state the tests also set directly. Stored text is GBK, so literals
// are converted before they are stored or compared with it, while widget text is compared as
// Unicode.
std::string g(const char* utf8) { return gbkFromUtf8(utf8); }

class Favourites : public ::testing::Test, protected PageContext {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.start());
        ASSERT_TRUE(dir.isValid());
        setProgramDir(dir.path().toStdString());
        state.sites.CatalogueSite = site.base();
        state.sites.CatalogueDomain = site.catalogueDomain();
        state.sites.MakerSiteAddress = site.makerSite();
        // PageShowsItsTabsListAndButtons looks for this text on the tabs still in development.
        state.sites.texts[QStringLiteral("FeedbackContact")] = QStringLiteral("12345");
        host.registerPage(PageId::Loading, { [](QWidget* parent) { return new LoadingPage(parent); }, {}, true, {} });
        // Registering does not build the page; that happens on its first load, which lets a test
        // check that the player was never opened.
        host.registerPage(
            PageId::Player, { [this](QWidget* parent) { return new PlayerPage(context, parent); }, {}, false, {} });
        host.registerPage(PageId::Favourites,
            { [this](QWidget* parent) { return new FavouritesPage(context, parent); }, {}, true, {} });
        // The dialog runs modally, as the program runs it; `fillDialog` plays the user.
        host.setDialogOpeners({}, [this] {
            FavouriteDialog dialog(context);
            // exec() blocks until the dialog closes, so the user's part is queued beforehand and
            // runs inside the dialog's own event loop. Passing the dialog as context drops the
            // call if the dialog is gone by then.
            QTimer::singleShot(0, &dialog, [this, &dialog] { fillDialog(dialog); });
            dialog.exec();
        });
    }

    FavouritesPage* page() { return qobject_cast<FavouritesPage*>(host.loadPage(PageId::Favourites)); }
    // Loads the page if it is not there yet. A test that wants to know whether something else
    // loaded it must ask host.isLoaded() instead.
    PlayerPage* player() { return qobject_cast<PlayerPage*>(host.loadPage(PageId::Player)); }
    // The stored book's flow goes on in its answers' handlers: until the player is in front.
    bool bookShown()
    {
        // The loading page is looked up only once the player is visible, and it must exist by
        // then; this wait therefore suits flows that pass through it.
        return QTest::qWaitFor(
            [this] { return player()->isVisible() && !host.page(PageId::Loading)->isVisible(); }, 15000);
    }
    QTreeWidget* list() { return page()->favouriteList(); }

    std::string bookPage(int id) const
    {
        return site.base() + "/yousheng/" + std::to_string(id) + "/play_" + std::to_string(id) + "_0.htm";
    }
    std::string cover(int id) const { return site.base() + "/pic/" + std::to_string(id) + ".gif"; }

    // The book last opened from a list, with its play list and the chosen episode.
    void openBook(const char* title, int id, int selectedRow)
    {
        session.CurrentBook = { g(title), bookPage(id), cover(id) };
        player()->clearEpisodes();
        // Gives 第1集.mp3 to 第3集.mp3 in rows 0 to 2, so selectedRow 1 means the second episode. A
        // negative selectedRow leaves no row chosen.
        for (int k = 1; k <= 3; ++k)
            player()->appendEpisode(k, g("第") + std::to_string(k) + g("集.mp3"), "");
        if (selectedRow >= 0)
            player()->selectEpisode(selectedRow);
    }

    void chooseFromPlayerMenu(const char* item)
    {
        auto* menu = player()->findChild<QMenu*>(QStringLiteral("小说播放列表"));
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            // trigger() returns after the connected slots have run, so by then the modal dialog
            // has been opened, filled in and closed, and the caller can check the result at once.
            if (action->text() == QString::fromUtf8(item)) {
                action->trigger();
                return;
            }
        }
        FAIL() << "no menu item " << item;
    }

    std::vector<std::string> targets() const
    {
        std::vector<std::string> result;
        for (const auto& request : site.requests())
            result.push_back(request.target);
        return result;
    }

    QStringList rowTexts(int row)
    {
        QStringList texts;
        // Takes in the hidden columns 4 and 5, which hold the book page and cover addresses.
        for (int column = 0; column < 6; ++column)
            texts << list()->topLevelItem(row)->text(column);
        return texts;
    }

    // By default the user just presses save. A test may put its own version here before opening
    // the dialog, but it has to end with the dialog closing, or exec() never returns.
    std::function<void(FavouriteDialog&)> fillDialog
        = [](FavouriteDialog& dialog) { QTest::mouseClick(dialog.saveButton(), Qt::LeftButton); };

    DemoSite site;
    QTemporaryDir dir;
};

} // namespace

TEST_F(Favourites, DialogShowsThePendingFavourite)
{
    // The stored position is a row counted from 0 and the dialog shows it counted from 1: "4"
    // becomes 第5集, and "-1", no row, becomes 第0集.
    for (const auto& [position, shown] : { std::pair { "4", "第5集" }, std::pair { "-1", "第0集" } }) {
        state.PendingFavourite = { g("鬼吹灯"), position, bookPage(1), cover(1) };
        FavouriteDialog dialog(context);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("小说收藏夹"));
        EXPECT_EQ(dialog.size(), QSize(324, 239));
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.nameEdit()->text(), QStringLiteral("鬼吹灯"));
        EXPECT_EQ(dialog.positionEdit()->text(), QString::fromUtf8(shown));
        EXPECT_EQ(dialog.remarkEdit()->toPlainText(), QStringLiteral("这家伙很懒!什么也不想填..."));
        EXPECT_EQ(dialog.saveButton()->text(), QStringLiteral("保存"));
    }
}

TEST_F(Favourites, SavingWithAnEmptyNameDoesNothing)
{
    state.PendingFavourite = { "", "0", bookPage(1), cover(1) };
    FavouriteDialog dialog(context);
    dialog.show();
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    // A successful save would have closed the dialog.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_EQ(readFavouritesValue(), "");
}

TEST_F(Favourites, NameAndRemarkAreLimitedInGbkBytes)
{
    state.PendingFavourite = { g("书"), "0", bookPage(1), cover(1) };
    FavouriteDialog dialog(context);
    dialog.show();
    dialog.nameEdit()->clear();
    // Sixty one-byte letters are typed and fifty stay, a limit of 50 bytes.
    QTest::keyClicks(dialog.nameEdit(), QString(60, QLatin1Char('n')));
    EXPECT_EQ(dialog.nameEdit()->text(), QString(50, QLatin1Char('n')));
    // Sixty two-byte characters are cut to fifty, so the remark's limit is 100 bytes. Setting them
    // in one go shows that the limit does not depend on typing.
    dialog.remarkEdit()->setPlainText(QString(60, QChar(0x542C))); // 听, two bytes each
    EXPECT_EQ(dialog.remarkEdit()->toPlainText(), QString(50, QChar(0x542C)));
}

TEST_F(Favourites, SavesFromThePlayerMenuAreListedNewestFirst)
{
    openBook("荒村夜雨", 135001, 1);
    chooseFromPlayerMenu("收藏小说");
    EXPECT_EQ(desktop.messages, QStringList { QStringLiteral("保存成功") });
    // A record is name, position, remark, page and cover joined by "|", and a comma closes it. The
    // position is the chosen row, here 1.
    const std::string first = g("荒村夜雨|1|这家伙很懒!什么也不想填...|") + bookPage(135001) + "|" + cover(135001);
    EXPECT_EQ(readFavouritesValue(), first + ",");

    // No row chosen: the position "-1"; and the same book twice gives two records.
    openBook("鬼吹灯", 135002, -1);
    fillDialog = [](FavouriteDialog& dialog) {
        // The remark holds both separators of the stored value and a line break, which would split
        // the record if they were written as they are.
        dialog.remarkEdit()->setPlainText(QStringLiteral("先听完,再说|吧\n下一行"));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    };
    chooseFromPlayerMenu("收藏小说");
    chooseFromPlayerMenu("收藏小说");

    // Saving does not touch the page's list; the rows appear when it reads the file again.
    page()->Load();
    ASSERT_EQ(list()->topLevelItemCount(), 3);
    // The comma and the bar come back as their full-width forms and the line break as a space, so
    // the record still has five fields.
    const QStringList newest = { "", QStringLiteral("鬼吹灯"), "-1", QStringLiteral("先听完，再说｜吧 下一行"),
        QString::fromStdString(bookPage(135002)), QString::fromStdString(cover(135002)) };
    EXPECT_EQ(rowTexts(0), newest);
    EXPECT_EQ(rowTexts(1), newest);
    EXPECT_EQ(rowTexts(2)[1], QStringLiteral("荒村夜雨"));
    EXPECT_EQ(rowTexts(2)[2], QStringLiteral("1"));
}

TEST_F(Favourites, OpeningAFavouriteRefillsThePlayListAtItsEpisode)
{
    ASSERT_TRUE(saveFavourite({ g("荒村夜雨"), "-1", "", bookPage(135001), cover(135001) }));
    // Saved last, so it is listed in row 0, and the one stored with "-1" moves to row 1.
    ASSERT_TRUE(saveFavourite({ g("三十讲长篇"), "25", "", bookPage(129904), cover(129904) }));
    page()->Load();
    // Empties the play list, so the rows counted later can only come from the opened favourite.
    player()->clearEpisodes();
    site.clearLog();

    list()->setCurrentItem(list()->topLevelItem(0));
    QTest::mouseClick(page()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(bookShown());
    // The cover is asked for before the book page, and nothing else is fetched.
    EXPECT_EQ(targets(), (std::vector<std::string> { "/pic/129904.gif", "/yousheng/129904/play_129904_0.htm" }));
    EXPECT_EQ(session.EpisodeIndex, 25);
    EXPECT_EQ(session.CurrentBook.bookPageAddress, bookPage(129904));
    EXPECT_EQ(session.CurrentBook.coverAddress, cover(129904));
    EXPECT_EQ(player()->playList()->topLevelItemCount(), 30);
    // Position 25 counts from 0, so it is the 26th of the 30 episodes and lies within the refilled
    // list.
    EXPECT_EQ(player()->currentRow(), 25);
    EXPECT_FALSE(player()->findChild<QLabel*>(QStringLiteral("图片框1"))->pixmap().isNull());
    EXPECT_TRUE(player()->isVisible());
    EXPECT_FALSE(page()->isVisible());
    EXPECT_FALSE(host.page(PageId::Loading)->isVisible());
    EXPECT_EQ(desktop.clickSounds(), 2) << "the button's and the opening's";

    // Stored with no row: the list is refilled and no row is chosen.
    host.ShowPage(PageTarget::Favourites);
    // Also sets the click sounds back to zero, so the count at the end belongs to the double click
    // alone.
    desktop.clear();
    const QPoint second = list()->visualItemRect(list()->topLevelItem(1)).center();
    // visualItemRect() gives viewport coordinates, so the events go to the viewport and not to the
    // list widget itself.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, second);
    ASSERT_TRUE(bookShown());
    EXPECT_EQ(player()->playList()->topLevelItemCount(), 3);
    EXPECT_EQ(player()->currentRow(), -1);
    EXPECT_EQ(session.EpisodeIndex, -1);
    EXPECT_EQ(desktop.clickSounds(), 1);
}

TEST_F(Favourites, AFavouriteWithoutAnAddressOpensNothing)
{
    // Written straight into the file to get a record that stops after its position. The three
    // absent fields are read as empty texts.
    ASSERT_TRUE(writeIniValue(favouritesFile(), g("有声小说"), g("收藏夹"), g("无地址|2,")));
    page()->Load();
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(rowTexts(0), QStringList({ "", QStringLiteral("无地址"), "2", "", "", "" }));
    site.clearLog();
    list()->setCurrentItem(list()->topLevelItem(0));
    QTest::mouseClick(page()->playButton(), Qt::LeftButton);
    EXPECT_TRUE(targets().empty());
    EXPECT_FALSE(host.isLoaded(PageId::Player));
    EXPECT_TRUE(page()->isVisible());
    // The stored position is taken over even though no book is opened.
    EXPECT_EQ(session.EpisodeIndex, 2);
}

TEST_F(Favourites, PageShowsItsTabsListAndButtons)
{
    EXPECT_EQ(page()->geometry(), QRect(34, 50, 678, 388));
    QTabWidget* tabs = page()->tabs();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("有声小说"));
    for (int tab = 1; tab < 4; ++tab) {
        const auto labels = tabs->widget(tab)->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_TRUE(labels[0]->text().startsWith(QStringLiteral("开发中!"))) << labels[0]->text().toStdString();
        EXPECT_TRUE(labels[0]->text().contains(QStringLiteral("12345")));
    }
    EXPECT_EQ(list()->headerItem()->text(1), QStringLiteral("名称"));
    // Columns 4 and 5 carry the addresses that opening a favourite needs, kept in the row but out
    // of sight.
    EXPECT_TRUE(list()->isColumnHidden(4));
    EXPECT_TRUE(list()->isColumnHidden(5));
    EXPECT_EQ(list()->columnWidth(3), 290);
    const char* unfinished[] = { "全选", "删除", "修改", "添加" };
    // The buttons are numbered from 1 and the array from 0, hence n - 1.
    for (int n = 1; n <= 4; ++n) {
        auto* button = page()->findChild<QPushButton*>(QStringLiteral("按钮%1").arg(n));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(unfinished[n - 1]));
        EXPECT_FALSE(button->isEnabled());
    }
    EXPECT_EQ(page()->playButton()->text(), QStringLiteral("播放"));
    EXPECT_EQ(list()->topLevelItemCount(), 0) << "empty before the first load";
}

TEST_F(Favourites, AnOpenedFavouriteKeepsTheTitleOfTheLastListedBookForTheNextSave)
{
    ASSERT_TRUE(saveFavourite({ g("荒村夜雨"), "0", "", bookPage(135001), cover(135001) }));
    page()->Load();
    // Set to differ from the favourite's own name, so the record saved at the end shows which of
    // the two titles was used.
    session.CurrentBook.title = g("目录里的书");
    list()->setCurrentItem(list()->topLevelItem(0));
    QTest::mouseClick(page()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(bookShown());
    // The stored position "0" chose this row, and the save below writes the same row back.
    ASSERT_EQ(player()->currentRow(), 0);

    chooseFromPlayerMenu("收藏小说");
    const auto favourites = favouritesFromValue(readFavouritesValue());
    ASSERT_EQ(favourites.size(), 2u);
    // Opening a favourite replaces the session's addresses but not its title, so the new record
    // joins the listed book's title to the favourite's page. Being the newest, it comes first.
    EXPECT_EQ(favourites[0].name, g("目录里的书"));
    EXPECT_EQ(favourites[0].position, "0");
    EXPECT_EQ(favourites[0].bookPageAddress, bookPage(135001));
}
