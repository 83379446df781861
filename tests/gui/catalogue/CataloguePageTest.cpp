// The catalogue page against the site stand-in: categories, paging and the lists
// filled by the background fetch.
#include "catalogue/CataloguePage.h"

#include "DemoSite.h"
#include "core/ProgramPaths.h"
#include "fetch/LoadingPage.h"
#include "support/PageContext.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Clicks here start real fetches: the click hides the page, the answer reaches the registered
// parser through the event loop, and the page returns with its list filled. Tests therefore wait
// with listed() before they look at the result.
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
        // The fetch task hands a finished page to the parser registered for its task. Without this
        // registration the lists would stay empty and the page covered.
        fetchTask.registerParser(
            PageTask::CatalogueList, [this](const FetchedPage& fetched) { page()->ParseCatalogueList(fetched); });
        page()->show();
        // Cleared after the page has been created and shown, so that tests count only the requests
        // they cause.
        site.clearLog();
    }

    // Tests call this over and over and rely on getting the same page each time, with its rows and
    // tab kept.
    CataloguePage* page() { return qobject_cast<CataloguePage*>(host.loadPage(PageId::Catalogue)); }
    QPushButton* button(const char* name) { return page()->findChild<QPushButton*>(QString::fromUtf8(name)); }

    // The start-up list, filled in its answer's handler.
    bool loadFirstList()
    {
        page()->LoadFirstCatalogueList();
        return QTest::qWaitFor([this] { return page()->novelList()->topLevelItemCount() > 0; }, 20000);
    }

    // Waits until the fetch has been parsed and the page is back in front.
    bool listed()
    {
        // A click has already hidden the page when it returns, so the page being visible again
        // marks the end of the parse. The transfer check keeps the next click from meeting a fetch
        // still in progress.
        return QTest::qWaitFor([this] { return page()->isVisible() && !fetchTask.facility().isTransferring(); }, 10000);
    }

    // Keeps only list pages, so other requests do not disturb exact comparisons. The order of
    // arrival is kept, which makes back() the latest list page.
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
    // The exact list also rules out a second request for the same click.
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
    // Five steps from page 1 lead to page 6. Each waits for its list, so every click meets a page
    // that is back in front.
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(button("按钮1"), Qt::LeftButton); // 下一页
        ASSERT_TRUE(listed());
    }
    EXPECT_EQ(page()->pageLabel()->text(), QStringLiteral("6"));
    // Past the category's last page the site lists nothing, and that empties the list.
    EXPECT_EQ(listRequests().back(), "/yousheng/lei_135_6.htm");
    // An empty answer has to replace the rows of page 5; keeping them would show books under the
    // wrong page number.
    EXPECT_EQ(page()->novelList()->topLevelItemCount(), 0);

    QTest::mouseClick(button("按钮2"), Qt::LeftButton);
    ASSERT_TRUE(listed());
    EXPECT_EQ(listRequests().back(), "/yousheng/lei_135_5.htm");
    // The page number in the state has to move with the requests, since the next step starts from
    // it.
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
    // The count is kept so that the end of the test can show that a storytelling list left the
    // novels alone.
    const int novels = page()->novelList()->topLevelItemCount();

    page()->showList(1);
    QTest::mouseClick(button("超级按钮13"), Qt::LeftButton);
    ASSERT_TRUE(listed());
    EXPECT_EQ(listRequests().back(), "/pingshu/lei_136_1.htm");
    QTreeWidget* stories = page()->storyList();
    ASSERT_GT(stories->topLevelItemCount(), 0);
    // Column 4 holds the book page address. The 9 added to the length of the base is the length of
    // /pingshu/, so exactly that prefix is compared.
    EXPECT_EQ(stories->topLevelItem(0)->text(4).left(int(site.base().size()) + 9),
        QString::fromStdString(site.base() + "/pingshu/"));
    EXPECT_EQ(page()->novelList()->topLevelItemCount(), novels);
}

TEST_F(Catalogue, TheCrosstalkAndOperaTabsFillNothing)
{
    // The novel list is filled first; with an empty list, unchanged rows would prove nothing.
    QTest::mouseClick(button("超级按钮1"), Qt::LeftButton);
    ASSERT_TRUE(listed());
    const int novels = page()->novelList()->topLevelItemCount();
    for (int tab : { 2, 3 }) {
        page()->tabs()->setCurrentIndex(tab);
        // Each tab starts from page 1 again, so the second pass does not carry on from the page
        // the first one reached.
        state.CurrentPage = 1;
        QTest::mouseClick(button("按钮1"), Qt::LeftButton);
        ASSERT_TRUE(listed());
        EXPECT_EQ(page()->novelList()->topLevelItemCount(), novels);
        EXPECT_EQ(page()->storyList()->topLevelItemCount(), 0);
    }
}

TEST_F(Catalogue, ThePlayMenuNeedsAChosenBookOnlyOnTheNovelList)
{
    ASSERT_TRUE(loadFirstList());
    QTreeWidget* novels = page()->novelList();
    ASSERT_GT(novels->topLevelItemCount(), 0);
    // The novel list has rows but no chosen one, which is the condition under test. The signal is
    // emitted directly, so no mouse event can choose a row on the way.
    novels->setCurrentItem(nullptr);
    emit novels->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(page()->playMenu()->isVisible());
    // The storytelling list is empty at this point and its menu opens all the same: the condition
    // holds for the novel list alone.
    emit page()->storyList()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(page()->playMenu()->isVisible());
    // The menu is closed before the next check, which would otherwise pass on the menu already
    // open.
    page()->playMenu()->hide();
    novels->setCurrentItem(novels->topLevelItem(0));
    emit novels->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(page()->playMenu()->isVisible());
    page()->playMenu()->hide();
}

// The pointer passing over a strip, as the window system reports it.
void hover(QWidget* strip)
{
    // The event is built by hand with no button held, at a place 1 pixel in and 10 down, given in
    // both local and global coordinates.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 10), strip->mapToGlobal(QPointF(1, 10)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    // The event is delivered before this call returns, so the new position can be checked on the
    // next line.
    QCoreApplication::sendEvent(strip, &move);
}

TEST_F(Catalogue, TheScrollStripsMoveOnlyTheFirstTab)
{
    QWidget* lower = page()->findChild<QWidget*>(QStringLiteral("图片框2"));
    QWidget* upper = page()->findChild<QWidget*>(QStringLiteral("图片框1"));
    // On the second tab the strip must leave the control at y = 1. On the first tab the lower
    // strip moves it up by 56 pixels to -55, and the upper strip brings it back to 1.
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
    // Feedback chooses the first row, so the list has to hold one before the button is pressed.
    ASSERT_TRUE(loadFirstList());
    QTest::mouseClick(button("按钮3"), Qt::LeftButton);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].startsWith(QStringLiteral("欢迎您给我们多提宝贵意见！")));
    EXPECT_EQ(page()->novelList()->currentItem(), page()->novelList()->topLevelItem(0));
    // The desktop of this context records what is opened, so the address can be checked as a
    // value.
    EXPECT_EQ(desktop.opened, std::vector<std::string> { site.makerSite() + "/book" });
}

namespace {

// The pointer, as the window system moves and presses it: through the page's window,
// which hands each event to the control under that place.
QWindow* windowOf(QWidget* widget) { return widget->window()->windowHandle(); }

// Window events carry window coordinates, so a place inside a control is translated first.
QPoint inWindow(const QWidget* widget, const QPoint& at) { return widget->mapTo(widget->window(), at); }

void pointAt(QWidget* widget, const QPoint& at) { QTest::mouseMove(windowOf(widget), inWindow(widget, at)); }

// The click goes to the window and not to the control, so it reaches the control only if that
// place is really visible and not covered or clipped.
void clickAt(QWidget* widget, const QPoint& at)
{
    QTest::mouseClick(windowOf(widget), Qt::LeftButton, {}, inWindow(widget, at));
}

// A control's place in the frame that clips the tab control.
QRect inFrame(const QWidget* frame, const QWidget* widget, const QRect& rect)
{
    // The result may have negative coordinates or reach past the frame's edge, and that is how the
    // callers detect a clipped control.
    return QRect(widget->mapTo(frame, rect.topLeft()), rect.size());
}

// One category button: the number in its object name, the index of the tab it lies on and the list
// page its click must request.
struct CategoryCase {
    int button;
    int tab;
    const char* firstPage;
};

// Buttons 1 to 12 lie on the first tab and lead to /yousheng/, 13 to 22 on the second and lead to
// /pingshu/.
const CategoryCase categoryCases[] = {
    { 1, 0, "/yousheng/lei_135_1.htm" },
    { 2, 0, "/yousheng/lei_129_1.htm" },
    { 3, 0, "/yousheng/lei_146_1.htm" },
    { 4, 0, "/yousheng/lei_125_1.htm" },
    { 5, 0, "/yousheng/lei_130_1.htm" },
    { 6, 0, "/yousheng/lei_127_1.htm" },
    { 7, 0, "/yousheng/lei_126_1.htm" },
    { 8, 0, "/yousheng/lei_132_1.htm" },
    { 9, 0, "/yousheng/lei_134_1.htm" },
    { 10, 0, "/yousheng/lei_128_1.htm" },
    { 11, 0, "/yousheng/lei_133_1.htm" },
    { 12, 0, "/yousheng/lei_131_1.htm" },
    { 13, 1, "/pingshu/lei_136_1.htm" },
    { 14, 1, "/pingshu/lei_141_1.htm" },
    { 15, 1, "/pingshu/lei_143_1.htm" },
    { 16, 1, "/pingshu/lei_138_1.htm" },
    { 17, 1, "/pingshu/lei_137_1.htm" },
    { 18, 1, "/pingshu/lei_145_1.htm" },
    { 19, 1, "/pingshu/lei_140_1.htm" },
    { 20, 1, "/pingshu/lei_142_1.htm" },
    { 21, 1, "/pingshu/lei_144_1.htm" },
    { 22, 1, "/pingshu/lei_139_1.htm" },
};

// The test framework finds this function through the argument's namespace, so it has to stay in
// the same one as CategoryCase. A failure then names the button instead of dumping bytes.
void PrintTo(const CategoryCase& row, std::ostream* out) { *out << "超级按钮" << row.button; }

class CategoryButtonReach : public Catalogue, public ::testing::WithParamInterface<CategoryCase> { };

} // namespace

TEST_P(CategoryButtonReach, IsWhollyInTheFrameAfterTheUsersScrollAndRequestsItsFirstPage)
{
    const CategoryCase& row = GetParam();
    // Events sent through the window need its native handle, so the test waits until the window is
    // on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page()));
    QWidget* frame = page()->findChild<QWidget*>(QStringLiteral("外形框1"));
    QTabWidget* tabs = page()->tabs();
    // The temporary string lives until the end of this statement, long enough for the lookup by
    // name.
    QPushButton* category = button(("超级按钮" + std::to_string(row.button)).c_str());
    ASSERT_NE(category, nullptr);

    // The user opens the button's tab by its header.
    clickAt(tabs->tabBar(), tabs->tabBar()->tabRect(row.tab).center());
    ASSERT_EQ(tabs->currentIndex(), row.tab);
    // A button on a tab that is not open is hidden, so this confirms that the header click opened
    // the right one.
    ASSERT_TRUE(category->isVisible());

    // A button below the frame's edge is brought up by the lower strip.
    if (!frame->rect().contains(inFrame(frame, category, category->rect()))) {
        QWidget* lower = page()->findChild<QWidget*>(QStringLiteral("图片框2"));
        // The pointer is moved onto the strip only when the button does not fit, because a button
        // high on the tab could be pushed out at the top instead.
        pointAt(lower, lower->rect().center());
    }
    // The place is worked out again, since the strip may have moved the control after the first
    // look.
    const QRect place = inFrame(frame, category, category->rect());
    EXPECT_TRUE(frame->rect().contains(place)) << "button " << row.button << " at " << place.x() << "," << place.y()
                                               << " " << place.width() << "x" << place.height();

    clickAt(category, category->rect().center());
    ASSERT_TRUE(listed());
    // The log was cleared in SetUp and neither the tab nor the strip may fetch a list, so the
    // click's own request must be the only one.
    EXPECT_EQ(listRequests(), std::vector<std::string> { row.firstPage });
    EXPECT_EQ(page()->captionLabel()->text(), category->text());
}

// Test names may hold only ASCII letters, digits and underscores, so the cases are named button1
// to button22 and not after the object names.
INSTANTIATE_TEST_SUITE_P(EveryCategory, CategoryButtonReach, ::testing::ValuesIn(categoryCases),
    [](const ::testing::TestParamInfo<CategoryCase>& info) { return "button" + std::to_string(info.param.button); });

TEST_F(Catalogue, EveryTabHeaderIsReadableWithinTheFrameAndOpensItsTab)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page()));
    QWidget* frame = page()->findChild<QWidget*>(QStringLiteral("外形框1"));
    QTabBar* bar = page()->tabs()->tabBar();
    // The control and the frame that clips it keep their designed sizes.
    EXPECT_EQ(frame->size(), QSize(156, 367));
    // The control ends at 1 + 412 = 413 inside a frame 367 high, so its lower part is cut off.
    // Moved up to -55 it ends at 357 and fits, which is why the scroll strips are needed.
    EXPECT_EQ(page()->tabs()->geometry(), QRect(1, 1, 154, 412));
    const QStringList titles { QStringLiteral("有声小说"), QStringLiteral("评书大全"), QStringLiteral("相声艺术"),
        QStringLiteral("地方戏曲") };
    // Checked as fatal, because the loop indexes the titles by tab number.
    ASSERT_EQ(bar->count(), int(titles.size()));
    for (int tab = 0; tab < bar->count(); ++tab) {
        SCOPED_TRACE(titles[tab].toStdString());
        EXPECT_EQ(bar->tabText(tab), titles[tab]);
        const QRect header = bar->tabRect(tab);
        // The whole text within its header, the header within the bar and the frame.
        EXPECT_LE(bar->fontMetrics().horizontalAdvance(titles[tab]), header.width());
        // A header partly outside the bar would be cut off or scrolled away even though its text
        // fits its own width.
        EXPECT_TRUE(bar->rect().contains(header));
        EXPECT_TRUE(frame->rect().contains(inFrame(frame, bar, header)));
        // Clicking through the window shows that the header can be reached where it is drawn,
        // beyond what its rectangle says.
        clickAt(bar, header.center());
        EXPECT_EQ(page()->tabs()->currentIndex(), tab);
    }
}

TEST_F(Catalogue, APressBelowTheNovelRowsShowsNoMenuForTheBookChosenEarlier)
{
    ASSERT_TRUE(loadFirstList());
    QTreeWidget* novels = page()->novelList();
    ASSERT_GT(novels->topLevelItemCount(), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page()));
    // A book is chosen beforehand, so a menu opened by the press below the rows would act on that
    // earlier book.
    novels->setCurrentItem(novels->topLevelItem(0));
    const QPoint below(20, novels->viewport()->height() - 3);
    // The place, 3 pixels above the viewport's lower edge, is only useful if the rows end before
    // it, so this is made sure of first.
    ASSERT_EQ(novels->itemAt(below), nullptr);
    // Both press and release are sent because the platform decides which of the two asks for a
    // context menu.
    QTest::mousePress(windowOf(novels), Qt::RightButton, {}, inWindow(novels->viewport(), below));
    QTest::mouseRelease(windowOf(novels), Qt::RightButton, {}, inWindow(novels->viewport(), below));
    EXPECT_FALSE(page()->playMenu()->isVisible());

    // The same gesture on a row does open the menu, which shows that its absence above was due to
    // the place and not to the way of clicking.
    const QPoint onRow = novels->visualItemRect(novels->topLevelItem(0)).center();
    QTest::mousePress(windowOf(novels), Qt::RightButton, {}, inWindow(novels->viewport(), onRow));
    QTest::mouseRelease(windowOf(novels), Qt::RightButton, {}, inWindow(novels->viewport(), onRow));
    EXPECT_TRUE(page()->playMenu()->isVisible());
    page()->playMenu()->hide();
}
