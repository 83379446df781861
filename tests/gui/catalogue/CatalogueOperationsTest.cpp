// The catalogue page's operations with no shell: the book chosen in the list of the
// current tab, the kind of that tab, the entries shown on it, and the loading page
// around a list page.
#include "catalogue/CataloguePage.h"
#include "core/Gbk.h"
#include "support/FetchRequests.h"
#include "support/RecordingContext.h"

#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Nothing listens on the discard port: a fetch there fails at once.
const std::string Site = "http://127.0.0.1:9";

// Builds a list entry whose texts are GBK, as the page expects them. Addresses such as n1 or c1
// are mere markers: they differ from entry to entry so that a test can tell which row was
// returned.
BookEntry entry(const char* title, const std::string& bookPage, const std::string& cover)
{
    return { gbkFromUtf8(title), gbkFromUtf8("共3集"), gbkFromUtf8("今日更新"), "", bookPage, cover };
}

class CatalogueOperationsTest : public ::testing::Test, protected RecordingContext {
protected:
    void SetUp() override
    {
        state.sites.CatalogueSite = Site;
        page.show();
    }

    // Looks a list up by its object name and gives null when no such list exists.
    QTreeWidget* list(const char* name) { return page.findChild<QTreeWidget*>(QString::fromUtf8(name)); }

    // The context comes from a base class, which is constructed before the members, so it is ready
    // when the page takes it.
    CataloguePage page { context, nullptr };
};

} // namespace

TEST_F(CatalogueOperationsTest, EntriesReplaceTheRowsOfTheirKindsListOnly)
{
    page.showEntries(ContentKind::Novels, { entry("夜雨", "n1", "c1"), entry("荒村", "n2", "c2") });
    page.showEntries(ContentKind::Storytelling, { entry("说岳", "s1", "c3") });
    // This kind has no list of its own, so the entry must turn up in neither of the two lists
    // checked below.
    page.showEntries(ContentKind::Crosstalk, { entry("不显示", "x", "y") });
    // A second call for the same kind replaces the two earlier rows, which leaves one row and not
    // three.
    page.showEntries(ContentKind::Novels, { entry("第二页", "n3", "c4") });

    QTreeWidget* novels = list("超级列表框1");
    QTreeWidget* stories = list("超级列表框2");
    ASSERT_EQ(novels->topLevelItemCount(), 1);
    EXPECT_EQ(novels->topLevelItem(0)->text(0), QStringLiteral("第二页"));
    ASSERT_EQ(stories->topLevelItemCount(), 1);
    EXPECT_EQ(stories->topLevelItem(0)->text(0), QStringLiteral("说岳"));
}

TEST_F(CatalogueOperationsTest, TheChosenBookIsTheCurrentRowOfTheCurrentTabsList)
{
    page.showEntries(ContentKind::Novels, { entry("夜雨", "n1", "c1"), entry("荒村", "n2", "c2") });
    page.showEntries(ContentKind::Storytelling, { entry("说岳", "s1", "c3") });
    // Filling a list must not choose a row by itself. Without a current row the answer is a record
    // with an empty address.
    EXPECT_TRUE(page.chosenBook().bookPageAddress.empty()) << "no row chosen yet";

    // Both lists get a current row, so only the tab can decide which book is returned.
    list("超级列表框1")->setCurrentItem(list("超级列表框1")->topLevelItem(1));
    list("超级列表框2")->setCurrentItem(list("超级列表框2")->topLevelItem(0));
    // Tabs 2 and 3 report their own kind but fall back to the novel list for the book, hence the
    // same 荒村 as on tab 0.
    const struct {
        int tab;
        ContentKind kind;
        const char* title;
        const char* bookPage;
        const char* cover;
    } cases[] = {
        { 0, ContentKind::Novels, "荒村", "n2", "c2" },
        { 1, ContentKind::Storytelling, "说岳", "s1", "c3" },
        { 2, ContentKind::Crosstalk, "荒村", "n2", "c2" },
        { 3, ContentKind::LocalOpera, "荒村", "n2", "c2" },
    };
    for (const auto& c : cases) {
        page.findChild<QTabWidget*>(QStringLiteral("高级选择夹1"))->setCurrentIndex(c.tab);
        EXPECT_EQ(page.currentKind(), c.kind) << c.tab;
        const BookRecord book = page.chosenBook();
        EXPECT_EQ(fromGbk(book.title).toStdString(), c.title) << c.tab;
        EXPECT_EQ(book.bookPageAddress, c.bookPage) << c.tab;
        EXPECT_EQ(book.coverAddress, c.cover) << c.tab;
    }
}

TEST_F(CatalogueOperationsTest, AListPageIsFetchedBehindTheLoadingPageAndShownInPlaceOfIt)
{
    // The page's address is the category address, the page number and .htm joined: lei_129_ with
    // page 2 gives lei_129_2.htm.
    state.CategoryAddress = Site + "/yousheng/lei_129_";
    state.CurrentPage = 2;

    page.LoadCategoryPage();

    EXPECT_EQ(requestedAddress(fetchTask), Site + "/yousheng/lei_129_2.htm");
    EXPECT_EQ(requestedTask(fetchTask), PageTask::CatalogueList);
    ASSERT_GE(navigation.events.size(), 1u);
    EXPECT_EQ(navigation.events[0], "cover for Catalogue");

    // The events of the request are dropped so that the comparison below sees only those of
    // parsing, where the catalogue returns before the loading page is reset.
    navigation.events.clear();
    // The parser is called directly with a stored page, so the outcome does not depend on the
    // fetch started above.
    page.ParseCatalogueList(fetchedPage(PageTask::CatalogueList, fixture("catalogue/list-page.htm")));

    EXPECT_GT(list("超级列表框1")->topLevelItemCount(), 0);
    EXPECT_EQ(navigation.events, (std::vector<std::string> { "leave for Catalogue", "loading reset" }));
}
