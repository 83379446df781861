// Choices that overlap, on the real pages against the site stand-in: a second choice made
// while the first one's page is still on its way. Only the newest choice is shown, and no
// parser ever runs on a page another choice asked for.
#include "catalogue/BookList.h"
#include "core/Gbk.h"
#include "core/ProgramPaths.h"
#include "support/BookPagesRig.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class OverlappingFlows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.start());
        setProgramDir(dir.path().toStdString());
        ASSERT_TRUE(rig.start(site));
        rig.state.listeningLine = ListeningLine::Telecom;
        // The program's parsers, each run noted with the page it was given.
        rig.fetchTask.registerParser(PageTask::CatalogueList, [this](const FetchedPage& page) {
            parsed.push_back(page.address);
            rig.catalogue()->ParseCatalogueList(page);
        });
        rig.fetchTask.registerParser(PageTask::BookPage, [this](const FetchedPage& page) {
            parsed.push_back(page.address);
            ParseBookPage(*rig.context, page);
        });
        rig.catalogue()->LoadFirstCatalogueList();
        ASSERT_TRUE(QTest::qWaitFor([this] { return novels()->topLevelItemCount() > 0; }, 20000));
        rig.catalogue()->showList(0);
        rig.catalogue()->show();
        site.clearLog();
    }

    void TearDown() override { rig.stop(); }

    QTreeWidget* novels() { return rig.catalogue()->novelList(); }
    QPushButton* category(int number)
    {
        return rig.catalogue()->findChild<QPushButton*>(QStringLiteral("超级按钮%1").arg(number));
    }
    std::string address(const std::string& path) const { return site.base() + path; }
    QString firstTitle() { return novels()->topLevelItem(0)->text(ColumnTitle); }
    static QString titleOf(int id) { return QString::fromStdString(DemoSite::book(id).title); }
    bool loadingShown() { return rig.host.page(PageId::Loading) && rig.host.page(PageId::Loading)->isVisible(); }
    // The page in front once everything asked for has answered (delays included).
    void settle() { QTest::qWait(900); }

    DemoSite site;
    QTemporaryDir dir;
    BookPagesRig rig;
    std::vector<std::string> parsed;
};

TEST_F(OverlappingFlows, OfTwoCategoriesClickedTenMillisecondsApartOnlyTheSecondIsListed)
{
    site.setFault({ .prefix = "/yousheng/lei_129_", .delayMs = 300 }); // 鬼故事 answers late
    QTest::mouseClick(category(2), Qt::LeftButton);
    QTest::qWait(10);
    rig.catalogue()->show(); // the listener came back to the page meanwhile
    QTest::mouseClick(category(4), Qt::LeftButton); // 都市言情

    ASSERT_TRUE(QTest::qWaitFor([this] { return !parsed.empty(); }, 20000));
    settle();
    EXPECT_EQ(parsed, std::vector<std::string> { address("/yousheng/lei_125_1.htm") });
    EXPECT_EQ(firstTitle(), titleOf(DemoSite::listedIds(125, 1).front()));
    EXPECT_EQ(rig.catalogue()->captionLabel()->text(), QStringLiteral("都市言情"));
    EXPECT_TRUE(rig.catalogue()->isVisible());
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(rig.desktop.messages.isEmpty()) << rig.desktop.messages.join("|").toStdString();
}

TEST_F(OverlappingFlows, AStartUpListThatAnswersAfterACategoryIsDropped)
{
    site.setFault({ .prefix = "/yousheng/lei_135_1", .delayMs = 400 }); // the start-up list answers late
    rig.catalogue()->LoadFirstCatalogueList();
    QTest::mouseClick(category(4), Qt::LeftButton); // 都市言情

    ASSERT_TRUE(QTest::qWaitFor([this] { return !parsed.empty(); }, 20000));
    settle();
    EXPECT_EQ(parsed, std::vector<std::string> { address("/yousheng/lei_125_1.htm") });
    EXPECT_EQ(firstTitle(), titleOf(DemoSite::listedIds(125, 1).front()));
}

TEST_F(OverlappingFlows, ABookOpenedWhileACategoryListLoadsIsWhatIsShown)
{
    const QString startList = firstTitle();
    site.setFault({ .prefix = "/yousheng/lei_129_", .delayMs = 400 });
    QTest::mouseClick(category(2), Qt::LeftButton);
    // Back on the catalogue before the list has come, the listener opens the first book.
    rig.catalogue()->show();
    const QPoint at = novels()->visualItemRect(novels()->topLevelItem(0)).center();
    QTest::mouseClick(novels()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(novels()->viewport(), Qt::LeftButton, {}, at);

    ASSERT_TRUE(QTest::qWaitFor([this] { return rig.player()->isVisible(); }, 20000));
    settle();
    const int book = DemoSite::listedIds(135, 1).front();
    const std::string bookPage = "/yousheng/" + std::to_string(book) + "/play_" + std::to_string(book) + "_0.htm";
    EXPECT_EQ(parsed, std::vector<std::string> { address(bookPage) });
    EXPECT_TRUE(rig.player()->isVisible());
    EXPECT_FALSE(rig.catalogue()->isVisible());
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(rig.player()->playList()->topLevelItemCount(), DemoSite::book(book).episodes);
    EXPECT_EQ(firstTitle(), startList); // the late list never replaced the one the book came from
}

TEST_F(OverlappingFlows, AFavouriteOpenedWhileABookPageLoadsIsWhatIsShown)
{
    site.setFault({ .prefix = "/yousheng/135001/", .delayMs = 400 });
    const QPoint at = novels()->visualItemRect(novels()->topLevelItem(0)).center();
    QTest::mouseClick(novels()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(novels()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(loadingShown());
    QTest::qWait(10);
    // The favourite: a book of 30 episodes, stored at its sixth.
    rig.session().CurrentBook.bookPageAddress = address("/yousheng/129904/play_129904_0.htm");
    rig.session().CurrentBook.title = gbkFromUtf8("收藏的书");
    rig.session().EpisodeIndex = 5;
    OpenFavouriteBook(*rig.context);

    ASSERT_TRUE(QTest::qWaitFor([this] { return rig.player()->isVisible() && !loadingShown(); }, 20000));
    settle();
    EXPECT_TRUE(parsed.empty()) << "the first book's page reached a parser";
    EXPECT_EQ(rig.player()->playList()->topLevelItemCount(), 30);
    EXPECT_EQ(rig.player()->currentRow(), 5);
    EXPECT_EQ(rig.player()->episodeAddress(0), address("/yousheng/play_129904_1.htm"));
    EXPECT_EQ(rig.session().CurrentBook.bookPageAddress, address("/yousheng/129904/play_129904_0.htm"));
    EXPECT_TRUE(rig.player()->isVisible());
    EXPECT_FALSE(rig.catalogue()->isVisible());
}

} // namespace
