// The catalogue page against the site stand-in: categories, paging and the lists
// filled by the background fetch.
#include "DemoSite.h"
#include "catalogue/CataloguePage.h"
#include "core/ProgramPaths.h"
#include "fetch/LoadingPage.h"
#include "support/PageContext.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class Catalogue : public ::testing::Test, protected PageContext {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.start());
        setProgramDir(dir.path().toStdString());
        state.sites.CatalogueSite = site.base();
        state.sites.MakerSiteAddress = site.makerSite();
        host.registerPage(PageId::Catalogue,
            { [this](QWidget* parent) { return new CataloguePage(context, parent); }, {}, false, {} });
        host.registerPage(PageId::Loading, { [](QWidget* parent) { return new LoadingPage(parent); }, {}, true, {} });
        fetchTask.registerParser("取列表", [this] { page()->ParseCatalogueList(); });
        page()->show();
        site.clearLog();
    }

    CataloguePage* page() { return qobject_cast<CataloguePage*>(host.loadPage(PageId::Catalogue)); }
    QPushButton* button(const char* name) { return page()->findChild<QPushButton*>(QString::fromUtf8(name)); }

    // Waits until the fetch has been parsed and the page is back in front.
    bool listed()
    {
        return QTest::qWaitFor([this] { return page()->isVisible() && !fetchTask.facility().isTransferring(); }, 10000);
    }

    std::vector<std::string> listRequests() const
    {
        std::vector<std::string> targets;
        for (const auto& request : site.requests())
            if (request.target.find("/lei_") != std::string::npos)
                targets.push_back(request.target);
        return targets;
    }

    DemoSite site;
    QTemporaryDir dir;
};

} // namespace

TEST_F(Catalogue, ACategoryRequestsItsFirstPageAndFillsTheList)
{
    QTest::mouseClick(button("超级按钮2"), Qt::LeftButton);
    EXPECT_EQ(page()->captionLabel()->text(), QStringLiteral("鬼故事"));
    EXPECT_EQ(desktop.clickSounds(), 1);
    EXPECT_FALSE(page()->isVisible()); // the loading page covers it meanwhile
    ASSERT_TRUE(listed());
    EXPECT_EQ(listRequests(), std::vector<std::string> { "/yousheng/lei_129_1.htm" });
    EXPECT_EQ(state.CategoryAddress, site.base() + "/yousheng/lei_129_");
    EXPECT_FALSE(host.page(PageId::Loading)->isVisible());
    EXPECT_GT(page()->novelList()->topLevelItemCount(), 0);
    EXPECT_EQ(page()->pageLabel()->text(), QStringLiteral("1"));
}

TEST_F(Catalogue, PagingFollowsTheLabelWithoutAnUpperBound)
{
    QTest::mouseClick(button("按钮2"), Qt::LeftButton); // 上一页 on page 1
    EXPECT_EQ(desktop.clickSounds(), 0);
    EXPECT_TRUE(listRequests().empty());

    QTest::mouseClick(button("超级按钮1"), Qt::LeftButton);
    ASSERT_TRUE(listed());
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(button("按钮1"), Qt::LeftButton); // 下一页
        ASSERT_TRUE(listed());
    }
    EXPECT_EQ(page()->pageLabel()->text(), QStringLiteral("6"));
    // Past the category's last page the site lists nothing, and that empties the list.
    EXPECT_EQ(listRequests().back(), "/yousheng/lei_135_6.htm");
    EXPECT_EQ(page()->novelList()->topLevelItemCount(), 0);

    QTest::mouseClick(button("按钮2"), Qt::LeftButton);
    ASSERT_TRUE(listed());
    EXPECT_EQ(listRequests().back(), "/yousheng/lei_135_5.htm");
    EXPECT_EQ(state.CurrentPage, 5);

    // A category chosen on page 5 starts again at page 1.
    QTest::mouseClick(button("超级按钮3"), Qt::LeftButton);
    ASSERT_TRUE(listed());
    EXPECT_EQ(listRequests().back(), "/yousheng/lei_146_1.htm");
    EXPECT_EQ(page()->pageLabel()->text(), QStringLiteral("1"));
}

TEST_F(Catalogue, AStorytellingCategoryFillsTheSecondList)
{
    QTest::mouseClick(button("超级按钮1"), Qt::LeftButton);
    ASSERT_TRUE(listed());
    const int novels = page()->novelList()->topLevelItemCount();

    page()->showList(1);
    QTest::mouseClick(button("超级按钮13"), Qt::LeftButton);
    ASSERT_TRUE(listed());
    EXPECT_EQ(listRequests().back(), "/pingshu/lei_136_1.htm");
    QTreeWidget* stories = page()->storyList();
    ASSERT_GT(stories->topLevelItemCount(), 0);
    EXPECT_EQ(stories->topLevelItem(0)->text(4).left(int(site.base().size()) + 9),
        QString::fromStdString(site.base() + "/pingshu/"));
    EXPECT_EQ(page()->novelList()->topLevelItemCount(), novels);
}

TEST_F(Catalogue, TheCrosstalkAndOperaTabsFillNothing)
{
    QTest::mouseClick(button("超级按钮1"), Qt::LeftButton);
    ASSERT_TRUE(listed());
    const int novels = page()->novelList()->topLevelItemCount();
    for (int tab : { 2, 3 }) {
        page()->tabs()->setCurrentIndex(tab);
        state.CurrentPage = 1;
        QTest::mouseClick(button("按钮1"), Qt::LeftButton);
        ASSERT_TRUE(listed());
        EXPECT_EQ(page()->novelList()->topLevelItemCount(), novels);
        EXPECT_EQ(page()->storyList()->topLevelItemCount(), 0);
    }
}

TEST_F(Catalogue, ThePlayMenuNeedsAChosenBookOnlyOnTheNovelList)
{
    page()->LoadFirstCatalogueList();
    QTreeWidget* novels = page()->novelList();
    ASSERT_GT(novels->topLevelItemCount(), 0);
    novels->setCurrentItem(nullptr);
    emit novels->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(page()->playMenu()->isVisible());
    emit page()->storyList()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(page()->playMenu()->isVisible());
    page()->playMenu()->hide();
    novels->setCurrentItem(novels->topLevelItem(0));
    emit novels->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(page()->playMenu()->isVisible());
    page()->playMenu()->hide();
}

// The pointer passing over a strip, as the window system reports it.
void hover(QWidget* strip)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 10), strip->mapToGlobal(QPointF(1, 10)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &move);
}

TEST_F(Catalogue, TheScrollStripsMoveOnlyTheFirstTab)
{
    QWidget* lower = page()->findChild<QWidget*>(QStringLiteral("图片框2"));
    QWidget* upper = page()->findChild<QWidget*>(QStringLiteral("图片框1"));
    page()->tabs()->setCurrentIndex(1);
    hover(lower);
    EXPECT_EQ(page()->tabs()->y(), 1);
    page()->tabs()->setCurrentIndex(0);
    hover(lower);
    EXPECT_EQ(page()->tabs()->y(), -55);
    hover(upper);
    EXPECT_EQ(page()->tabs()->y(), 1);
}

TEST_F(Catalogue, FeedbackShowsItsMessageChoosesTheFirstBookAndOpensTheSite)
{
    page()->LoadFirstCatalogueList();
    QTest::mouseClick(button("按钮3"), Qt::LeftButton);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].startsWith(QStringLiteral("欢迎您给我们多提宝贵意见！")));
    EXPECT_EQ(page()->novelList()->currentItem(), page()->novelList()->topLevelItem(0));
    EXPECT_EQ(desktop.opened, std::vector<std::string> { site.makerSite() + "/book" });
}
