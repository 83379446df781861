// The search page against the site stand-in: the address it requests, its kind boxes
// and hot searches, and the results listed on the catalogue page's first tab.
#include "catalogue/SearchPage.h"

#include "DemoSite.h"
#include "catalogue/BookFlow.h"
#include "catalogue/BookList.h"
#include "catalogue/CataloguePage.h"
#include "catalogue/SearchResultsParser.h"
#include "core/ProgramPaths.h"
#include "fetch/LoadingPage.h"
#include "support/FetchRequests.h"
#include "support/PageContext.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Runs whole searches from the edit box to the catalogue list, using real pages in a page host and
// a local site that logs its requests. The search page builds an address and the fetch task loads
// it while the loading page is in front. The registered parser then hands the answer back to the
// search page, which fills the catalogue's first tab. SetUp must set the site address and register
// the pages before it shows the search page. Results arrive through the event loop, so tests wait
// for them before they look at the list.
class Search : public ::testing::Test, protected PageContext {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.start());
        setProgramDir(dir.path().toStdString());
        state.sites.CatalogueSite = site.base();
        // Supplies the caption of the first hot search, 透明标签2, and so has to be set before the
        // page is created.
        state.sites.texts[QStringLiteral("HotSearchNarrator")] = QStringLiteral("评书王");
        host.registerPage(PageId::Catalogue,
            { [this](QWidget* parent) { return new CataloguePage(context, parent); },
                [this](QWidget* page) {
                    qobject_cast<CataloguePage*>(page)->setChooseBookHandler([this] { ChooseBook(context); });
                },
                false, {} });
        host.registerPage(PageId::Loading, { [](QWidget* parent) { return new LoadingPage(parent); }, {}, true, {} });
        host.registerPage(
            PageId::Search, { [this](QWidget* parent) { return new SearchPage(context, parent); }, {}, true, {} });
        // Keeps the raw text before passing the answer on, so tests can check both how many
        // answers came and what was in them.
        fetchTask.registerParser(PageTask::SearchResults, [this](const FetchedPage& fetched) {
            parsedPages.push_back(fetched.text);
            page()->ParseSearchResults(fetched);
        });
        host.ShowPage(PageTarget::Search);
        // Showing the page belongs to the preparation; clearing both records lets each test count
        // messages, click sounds and requests from zero.
        desktop.clear();
        site.clearLog();
    }

    SearchPage* page() { return qobject_cast<SearchPage*>(host.loadPage(PageId::Search)); }
    CataloguePage* catalogue() { return qobject_cast<CataloguePage*>(host.loadPage(PageId::Catalogue)); }
    QLineEdit* edit() { return page()->findChild<QLineEdit*>(QStringLiteral("编辑框1")); }
    QCheckBox* box(int n) { return page()->findChild<QCheckBox*>(QStringLiteral("选择框%1").arg(n)); }
    QLabel* label(int n) { return page()->findChild<QLabel*>(QStringLiteral("透明标签%1").arg(n)); }

    // Waits until the results have been parsed and the catalogue page is in front.
    bool listed()
    {
        // Both conditions are needed: the catalogue in front, and no transfer still running. A
        // test that searches twice first shows the search page again, or the catalogue from the
        // first search would satisfy the wait too early.
        return QTest::qWaitFor(
            [this] { return catalogue()->isVisible() && !fetchTask.facility().isTransferring(); }, 10000);
    }

    std::vector<std::string> targets() const
    {
        std::vector<std::string> result;
        for (const auto& request : site.requests())
            result.push_back(request.target);
        return result;
    }

    // Returns the numbers of the ticked boxes in ascending order, so comparing with a
    // single-element list checks both which box is ticked and that no other is.
    std::vector<int> tickedBoxes()
    {
        std::vector<int> ticked;
        for (int n = 1; n <= 7; ++n) {
            if (box(n)->isChecked())
                ticked.push_back(n);
        }
        return ticked;
    }

    // Press and release are sent separately at the widget's centre, and the button can be chosen
    // to show that the right one has no effect.
    void pressOn(QWidget* widget, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(widget, button, {}, widget->rect().center());
        QTest::mouseRelease(widget, button, {}, widget->rect().center());
    }

    DemoSite site;
    std::vector<std::string> parsedPages;
    QTemporaryDir dir;
};

} // namespace

TEST_F(Search, PageShowsItsDesignedControls)
{
    EXPECT_EQ(page()->geometry(), QRect(33, 50, 679, 388));
    EXPECT_EQ(edit()->text(), QStringLiteral("输入内容"));
    EXPECT_EQ(edit()->geometry(), QRect(189, 205, 280, 24));
    ASSERT_NE(page()->findChild<QPushButton*>(QStringLiteral("图形按钮1")), nullptr);
    const char* captions[] = { "有声小说", "评书", "相声艺术", "地方戏曲", "儿歌", "人文", "笑话" };
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(box(n)->text(), QString::fromUtf8(captions[n - 1]));
    EXPECT_EQ(tickedBoxes(), std::vector<int> { 1 });
    EXPECT_EQ(label(1)->text(), QStringLiteral("热门搜索："));
    const char* hot[] = { "评书王", "鬼吹灯", "盗墓笔记", "诛仙", "天眼" };
    for (int n = 2; n <= 6; ++n)
        EXPECT_EQ(label(n)->text(), QString::fromUtf8(hot[n - 2]));
}

TEST_F(Search, CrosstalkKindAndChineseKeywordListTheHitsOnTheFirstTab)
{
    // Remembers the caption and sets up a browsing state on the story tab. The checks at the end
    // show that a search switches the tab but leaves caption, category address and page number
    // alone.
    const QString caption = catalogue()->captionLabel()->text();
    state.CategoryAddress = site.base() + "/pingshu/lei_136_";
    state.CurrentPage = 3;
    catalogue()->showList(1);

    QTest::mouseClick(box(3), Qt::LeftButton);
    edit()->setText(QStringLiteral("相声"));
    QTest::mouseClick(page()->findChild<QPushButton*>(QStringLiteral("图形按钮1")), Qt::LeftButton);
    // Box 3 goes out as mainlei=2, one less than its number, and the keyword as percent-encoded
    // GBK bytes.
    const std::string expected = "/search1.asp?mainlei=2&lei=0&keyword=%CF%E0%C9%F9";
    EXPECT_EQ(requestedAddress(fetchTask), site.base() + expected);
    EXPECT_EQ(requestedTask(fetchTask), PageTask::SearchResults);
    // Checked before any wait, so the swap to the loading page has to happen within the click
    // itself.
    EXPECT_FALSE(page()->isVisible());
    EXPECT_TRUE(host.page(PageId::Loading)->isVisible());
    ASSERT_TRUE(listed());
    EXPECT_EQ(targets(), std::vector<std::string> { expected });

    const auto hits = DemoSite::searchHits(2, "相声");
    QTreeWidget* list = catalogue()->novelList();
    ASSERT_EQ(list->topLevelItemCount(), int(hits.size()));
    int novels = 0, stories = 0, others = 0;
    for (int row = 0; row < int(hits.size()); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        const auto& hit = hits[row];
        EXPECT_EQ(item->text(ColumnTitle).toStdString(), hit.title);
        EXPECT_EQ(item->text(ColumnCount), QStringLiteral("播放后可见"));
        EXPECT_EQ(item->text(ColumnUpdate), QStringLiteral("不详"));
        EXPECT_EQ(cellBytes(item, ColumnCover), "");
        const std::string id = std::to_string(hit.id);
        if (hit.folder == "yousheng" || hit.folder == "pingshu") {
            // Only these two folders get a playable link. A hit with id 7 in yousheng, for
            // example, gives /yousheng/7/play_7_0.htm after the site's address.
            EXPECT_EQ(
                cellBytes(item, ColumnLink), site.base() + "/" + hit.folder + "/" + id + "/play_" + id + "_0.htm");
            (hit.folder == "yousheng" ? novels : stories)++;
        } else {
            // Hits of other folders are still listed but carry no link; choosing one is what leads
            // to the wrong-address message.
            EXPECT_EQ(cellBytes(item, ColumnLink), "") << hit.folder;
            ++others;
        }
    }
    // The counts are whole numbers and not negative, so their product is 1 only when each of them
    // is exactly 1.
    EXPECT_EQ(novels * stories * others, 1) << "one hit of each folder";

    // Shown on the novel tab through the page switch, the paging state untouched.
    EXPECT_EQ(catalogue()->tabs()->currentIndex(), 0);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(catalogue()->storyList()->isVisible());
    EXPECT_FALSE(host.page(PageId::Loading)->isVisible());
    EXPECT_EQ(desktop.clickSounds(), 1);
    EXPECT_EQ(catalogue()->captionLabel()->text(), caption);
    EXPECT_EQ(state.CategoryAddress, site.base() + "/pingshu/lei_136_");
    EXPECT_EQ(state.CurrentPage, 3);
    // The whole result page reached the parser, its list within it.
    ASSERT_EQ(parsedPages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(narrowSearchPage(parsedPages[0]).rfind("<dl class=\"singerlist1\">\r\n", 0), 0u);
}

TEST_F(Search, EnterSearchesAndABlankGoesAsPercent20)
{
    edit()->setText(QStringLiteral("ab cd"));
    QTest::keyClick(edit(), Qt::Key_Return);
    ASSERT_TRUE(listed());
    // The blank is sent as %20, not as a plus sign, and the untouched first box gives mainlei=0.
    EXPECT_EQ(targets(), std::vector<std::string> { "/search1.asp?mainlei=0&lei=0&keyword=ab%20cd" });
    EXPECT_EQ(catalogue()->novelList()->topLevelItem(0)->text(ColumnTitle), QStringLiteral("ab cd"));
}

TEST_F(Search, AnEmptyKeywordAsksForOneAndRequestsNothing)
{
    edit()->clear();
    QTest::mouseClick(page()->findChild<QPushButton*>(QStringLiteral("图形按钮1")), Qt::LeftButton);
    QTest::keyClick(edit(), Qt::Key_Return);
    // One message for the button and one for Enter: both ways of starting a search refuse an empty
    // keyword.
    EXPECT_EQ(desktop.messages, QStringList({ QStringLiteral("请输入内容"), QStringLiteral("请输入内容") }));
    EXPECT_TRUE(page()->isVisible());
    EXPECT_EQ(requestedAddress(fetchTask), "");
    EXPECT_FALSE(fetchTask.facility().isTransferring());
    EXPECT_TRUE(targets().empty());
}

TEST_F(Search, AHotSearchFillsTheEditBoxAndEnterThenSearchesForIt)
{
    pressOn(label(4));
    EXPECT_EQ(edit()->text(), QStringLiteral("盗墓笔记"));
    pressOn(label(5), Qt::RightButton);
    EXPECT_EQ(edit()->text(), QStringLiteral("盗墓笔记")) << "only the left button copies";
    EXPECT_TRUE(page()->isVisible());
    // Picking a hot search only copies its text; no request is prepared until Enter is pressed.
    EXPECT_EQ(requestedAddress(fetchTask), "");
    EXPECT_FALSE(fetchTask.facility().isTransferring());

    QTest::keyClick(edit(), Qt::Key_Return);
    ASSERT_TRUE(listed());
    // Four characters become eight GBK bytes, each written as a percent sign and two hex digits.
    EXPECT_EQ(targets(), std::vector<std::string> { "/search1.asp?mainlei=0&lei=0&keyword=%B5%C1%C4%B9%B1%CA%BC%C7" });

    // The search left the catalogue in front, so the search page has to be shown again before its
    // labels can be pressed.
    host.ShowPage(PageTarget::Search);
    pressOn(label(2));
    EXPECT_EQ(edit()->text(), QStringLiteral("评书王"));
}

TEST_F(Search, ExactlyOneKindIsTickedWhateverIsClicked)
{
    const struct {
        int click; // a mouse click on 选择框<n>, or clickKindBox(-n)
        // Repeated entries matter: a plain check box would untick on the second click, while here
        // 5 after 5 and 7 after 7 must stay ticked. Negative numbers call the page's method
        // directly, so -7 stands for box 7 without a mouse event.
        int ticked;
    } steps[] = { { 1, 1 }, { 5, 5 }, { 5, 5 }, { -7, 7 }, { -7, 7 }, { 2, 2 }, { -3, 3 } };
    for (const auto& step : steps) {
        if (step.click > 0)
            QTest::mouseClick(box(step.click), Qt::LeftButton);
        else
            page()->clickKindBox(-step.click);
        EXPECT_EQ(tickedBoxes(), std::vector<int> { step.ticked }) << step.click;
    }
    EXPECT_TRUE(targets().empty());
    EXPECT_TRUE(page()->isVisible());

    edit()->setText(QStringLiteral("x"));
    QTest::keyClick(edit(), Qt::Key_Return);
    ASSERT_TRUE(listed());
    // The last step left box 3 ticked, and the kind is its number less one.
    EXPECT_EQ(page()->searchKind(), "2");
    EXPECT_EQ(targets(), std::vector<std::string> { "/search1.asp?mainlei=2&lei=0&keyword=x" });
}

TEST_F(Search, APageWithoutResultsEmptiesTheListAndShowsTheCataloguePage)
{
    edit()->setText(QStringLiteral("鬼吹灯"));
    QTest::keyClick(edit(), Qt::Key_Return);
    ASSERT_TRUE(listed());
    // The first search has to fill the list, otherwise the zero count after the second would prove
    // nothing.
    ASSERT_GT(catalogue()->novelList()->topLevelItemCount(), 0);

    host.ShowPage(PageTarget::Search);
    edit()->setText(QStringLiteral("无结果"));
    QTest::keyClick(edit(), Qt::Key_Return);
    ASSERT_TRUE(listed());
    EXPECT_EQ(catalogue()->novelList()->topLevelItemCount(), 0);
    EXPECT_FALSE(host.page(PageId::Loading)->isVisible());
    // Two answers arrived; index 1 is the one without results, and narrowing it to its list leaves
    // nothing.
    ASSERT_EQ(parsedPages.size(), 2u);
    EXPECT_EQ(narrowSearchPage(parsedPages[1]), "");
}

TEST_F(Search, EnterWithNoHitChosenDoesNothing)
{
    edit()->setText(QStringLiteral("相声"));
    QTest::keyClick(edit(), Qt::Key_Return);
    ASSERT_TRUE(listed());
    QTreeWidget* list = catalogue()->novelList();
    // Takes away any current row, so that Enter in the list has no hit to act on.
    list->setCurrentItem(nullptr);
    // The search itself made a request and may have left desktop records; both are cleared so that
    // only the effect of the next key press is seen.
    site.clearLog();
    desktop.clear();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_EQ(desktop.clickSounds(), 0);
    EXPECT_TRUE(catalogue()->isVisible());
    EXPECT_TRUE(targets().empty());
}

TEST_F(Search, ChoosingAHitOfAnotherFolderSaysTheAddressIsWrong)
{
    edit()->setText(QStringLiteral("相声"));
    QTest::keyClick(edit(), Qt::Key_Return);
    ASSERT_TRUE(listed());
    QTreeWidget* list = catalogue()->novelList();
    // Kind 0 matches the first box, which this test leaves ticked.
    const auto hits = DemoSite::searchHits(0, "相声");
    int other = -1;
    for (int row = 0; row < int(hits.size()); ++row) {
        // There is no early exit, so the last hit outside the two book folders is kept.
        if (hits[row].folder != "yousheng" && hits[row].folder != "pingshu")
            other = row;
    }
    // Rejects -1, meaning none was found, and also row 0, because the hit has to come after
    // another one in the list.
    ASSERT_GT(other, 0) << "the stand-in lists a hit of another folder after a book";
    list->setCurrentItem(list->topLevelItem(other));
    site.clearLog();
    desktop.clear();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(desktop.messages, QStringList { QStringLiteral("播放失败！地址错误") });
    EXPECT_TRUE(catalogue()->isVisible());
    // The missing link is noticed before anything is fetched, so the site sees no request.
    EXPECT_TRUE(targets().empty());
}
