// The running program's own wiring of search and favourites, against the site
// stand-in: the favourites dialog behind the player's menu, which switches reload the
// favourites list, which kind the search page is opened with, and the search parser.
#include "DemoSite.h"
#include "catalogue/CataloguePage.h"
#include "catalogue/SearchPage.h"
#include "core/Gbk.h"
#include "core/ProgramPaths.h"
#include "favourites/FavouriteDialog.h"
#include "favourites/FavouriteStore.h"
#include "favourites/FavouritesPage.h"
#include "playback/ListeningSession.h"
#include "player/PlayerPage.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "support/ProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

std::string g(const char* utf8) { return gbkFromUtf8(utf8); }

bool trigger(QMenu* menu, const char* item)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == QString::fromUtf8(item)) {
            action->trigger();
            return true;
        }
    }
    return false;
}

class ShellWiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.start());
        ASSERT_TRUE(dir.isValid());
        setProgramDir(dir.path().toStdString());
        writeSitesIni(QDir(dir.path()), site);
        storeListeningLine(QDir(dir.path()), "t190");
        // The program's own message boxes and dialog are modal: this plays the user.
        QObject::connect(&watcher, &QTimer::timeout, [this] { answerModalWindow(); });
        watcher.start(10);
        app = std::make_unique<Application>(Application::Options { .nullAudio = true });
        ASSERT_TRUE(app->start());
        // The splash, where there is one, hands over before the test begins.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !host().isLoaded(PageId::Splash); }, 20000));
    }

    void TearDown() override { app.reset(); }

    void answerModalWindow()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages << box->text();
            box->accept();
        } else if (auto* dialog = qobject_cast<FavouriteDialog*>(modal); dialog && dialog != answered) {
            answered = dialog;
            if (!nextName.isEmpty())
                dialog->nameEdit()->setText(nextName);
            // Clicked from a slot of its own: the message box it opens must find this
            // timer free to answer it.
            QTimer::singleShot(0, dialog->saveButton(),
                [button = dialog->saveButton()] { QTest::mouseClick(button, Qt::LeftButton); });
        }
    }

    PageHost& host() { return app->pageHost(); }
    PlayerPage* player() { return qobject_cast<PlayerPage*>(host().loadPage(PageId::Player)); }
    FavouritesPage* favourites() { return qobject_cast<FavouritesPage*>(host().page(PageId::Favourites)); }
    SearchPage* search() { return qobject_cast<SearchPage*>(host().page(PageId::Search)); }
    QMenu* playerMenu() { return player()->findChild<QMenu*>(QStringLiteral("小说播放列表")); }

    void saveFromPlayer(const QString& name)
    {
        nextName = name;
        messages.clear();
        ASSERT_TRUE(trigger(playerMenu(), "收藏小说"));
        EXPECT_EQ(messages, QStringList { QStringLiteral("保存成功") });
    }

    int favouriteRows() { return favourites()->favouriteList()->topLevelItemCount(); }
    QString favouriteName(int row) { return favourites()->favouriteList()->topLevelItem(row)->text(1); }

    std::vector<int> tickedKinds()
    {
        std::vector<int> ticked;
        for (int n = 1; n <= 7; ++n) {
            if (search()->kindBox(n)->isChecked())
                ticked.push_back(n);
        }
        return ticked;
    }

    DemoSite site;
    QTemporaryDir dir;
    QTimer watcher;
    QStringList messages;
    QString nextName;
    QPointer<FavouriteDialog> answered;
    std::unique_ptr<Application> app;
};

} // namespace

TEST_F(ShellWiring, PlayerMenuSavesAndOnlyTheDirectSwitchesReloadTheFavourites)
{
    const std::string page = site.base() + "/yousheng/135001/play_135001_0.htm";
    app->session()->CurrentBook = { g("荒村夜雨"), page, site.base() + "/pic/135001.gif" };
    for (int k = 1; k <= 3; ++k)
        player()->appendEpisode(k, g("第") + std::to_string(k) + g("集.mp3"), "");
    player()->selectEpisode(2);

    saveFromPlayer({});
    EXPECT_EQ(readFavouritesValue(),
        g("荒村夜雨|2|这家伙很懒!什么也不想填...|") + page + "|" + site.base() + "/pic/135001.gif,");

    // The shell's own switch shows the list as it was: never loaded, so empty.
    host().ShowPage(PageTarget::Favourites);
    ASSERT_NE(favourites(), nullptr);
    EXPECT_TRUE(favourites()->isVisible());
    EXPECT_EQ(favouriteRows(), 0);

    ASSERT_TRUE(trigger(playerMenu(), "收藏列表"));
    ASSERT_EQ(favouriteRows(), 1);
    EXPECT_TRUE(favourites()->isVisible());
    EXPECT_FALSE(player()->isVisible());

    saveFromPlayer(QStringLiteral("第二本"));
    host().ShowPage(PageTarget::Favourites);
    EXPECT_EQ(favouriteRows(), 1) << "the page switch does not reload";
    ASSERT_TRUE(trigger(playerMenu(), "收藏列表"));
    ASSERT_EQ(favouriteRows(), 2);
    EXPECT_EQ(favouriteName(0), QStringLiteral("第二本"));
    EXPECT_EQ(favouriteName(1), QStringLiteral("荒村夜雨"));

    saveFromPlayer(QStringLiteral("第三本"));
    host().directSwitch(DirectSwitch::AppCentreToFavourites);
    ASSERT_EQ(favouriteRows(), 3);
    EXPECT_EQ(favouriteName(0), QStringLiteral("第三本"));

    // Opening the oldest goes back to its book at the stored episode.
    QTreeWidget* list = favourites()->favouriteList();
    list->setCurrentItem(list->topLevelItem(2));
    QTest::mouseClick(favourites()->playButton(), Qt::LeftButton);
    // The book goes on in its page's answer.
    ASSERT_TRUE(QTest::qWaitFor([this] { return player()->isVisible() && !favourites()->isVisible(); }, 15000));
    EXPECT_EQ(player()->currentRow(), 2);
    EXPECT_EQ(player()->episodeAddress(0), site.base() + "/yousheng/play_135001_1.htm");
}

TEST_F(ShellWiring, SearchPageIsOpenedWithTheKindOfItsWayIn)
{
    host().directSwitch(DirectSwitch::AppCentreToCrosstalkSearch);
    ASSERT_NE(search(), nullptr);
    EXPECT_TRUE(search()->isVisible());
    EXPECT_EQ(tickedKinds(), std::vector<int> { 3 });

    // Other ways in leave the kind as it was.
    host().ShowPage(PageTarget::Search);
    EXPECT_EQ(tickedKinds(), std::vector<int> { 3 });

    CataloguePage* catalogue = app->cataloguePage();
    ASSERT_TRUE(trigger(catalogue->playMenu(), "搜索小说"));
    EXPECT_TRUE(search()->isVisible());
    EXPECT_FALSE(catalogue->isVisible());
    EXPECT_EQ(tickedKinds(), std::vector<int> { 1 });

    // The program's fetch of the results reaches the search parser.
    search()->keywordEdit()->setText(QStringLiteral("鬼吹灯"));
    QTest::keyClick(search()->keywordEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return catalogue->isVisible(); }, 10000));
    const auto hits = DemoSite::searchHits(0, "鬼吹灯");
    ASSERT_EQ(catalogue->novelList()->topLevelItemCount(), int(hits.size()));
    EXPECT_EQ(catalogue->novelList()->topLevelItem(0)->text(0).toStdString(), hits[0].title);
    EXPECT_FALSE(search()->isVisible());
}

TEST_F(ShellWiring, MainWindowStaysShownWhenTheFavouritesDialogCloses)
{
    app->session()->CurrentBook = { g("荒村夜雨"), site.base() + "/yousheng/135001/play_135001_0.htm", "" };
    player()->appendEpisode(1, g("第1集.mp3"), "");
    player()->selectEpisode(0);
    host().ShowPage(PageTarget::Player);
    ASSERT_TRUE(app->mainWindow()->isVisible());

    // Only a running event loop is ever asked to end when a window closes: save from
    // inside one, then let it handle whatever the closed dialog has left for it.
    bool shownAfterSave = false;
    QTimer::singleShot(0, [&] {
        saveFromPlayer({});
        QCoreApplication::sendPostedEvents();
        shownAfterSave = app->mainWindow()->isVisible();
        QApplication::exit(0);
    });
    QApplication::exec();
    EXPECT_TRUE(shownAfterSave) << "the program lives on in its main window and tray after a save";
    EXPECT_FALSE(readFavouritesValue().empty());
}
