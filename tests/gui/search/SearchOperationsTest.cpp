// The search page with no shell: a search answer reaches the catalogue page through its
// operations, with the loading page shown and taken away around it.
#include "catalogue/SearchPage.h"
#include "core/Gbk.h"
#include "support/FetchRequests.h"
#include "support/RecordingContext.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Nothing listens on the discard port: a fetch there fails at once.
const std::string Site = "http://127.0.0.1:9";

// The recording context is a base class, so it is complete before the page member is constructed
// from it. No host or catalogue page takes part: what the search page asks for ends up in the
// recorded events and lists.
class SearchOperationsTest : public ::testing::Test, protected RecordingContext {
protected:
    void SetUp() override
    {
        state.sites.CatalogueSite = Site;
        page.show();
    }

    // Entry titles are kept as GBK bytes; they are converted to UTF-8 here for comparison.
    std::vector<std::string> titles(ContentKind kind)
    {
        std::vector<std::string> result;
        for (const BookEntry& entry : navigation.catalogue.lists[kind])
            result.push_back(fromGbk(entry.title).toStdString());
        return result;
    }

    SearchPage page { context, nullptr };
};

} // namespace

TEST_F(SearchOperationsTest, AnAnswerShowsItsEntriesOnTheCatalogueBetweenTheLoadingPageAndTheNovelTab)
{
    // A saved answer is handed straight to the page, so no request is made.
    page.ParseSearchResults(fetchedPage(PageTask::SearchResults, fixture("search/results.htm")));

    EXPECT_FALSE(titles(ContentKind::Novels).empty());
    // The expected event is built from the number of entries that arrived, so the test does not
    // depend on how many hits the saved page has.
    const std::string entries
        = "catalogue entries 0 " + std::to_string(navigation.catalogue.lists[ContentKind::Novels].size());
    // The list is reported twice: first emptied, then filled. The loading page leaves only after
    // that, and the novel tab is shown last.
    EXPECT_EQ(navigation.events,
        (std::vector<std::string> { "cover for Search", "catalogue entries 0 0", entries, "leave for Catalogue",
            "loading reset", RecordingNavigation::shown(PageTarget::CatalogueNovels) }));
}

TEST_F(SearchOperationsTest, AnAnswerWithoutHitsEmptiesTheNovelListAndStillShowsTheCatalogue)
{
    // A leftover entry, so that an empty list afterwards proves it was cleared.
    navigation.catalogue.lists[ContentKind::Novels] = { BookEntry { "old", "", "", "", "", "" } };
    page.ParseSearchResults(fetchedPage(PageTask::SearchResults, fixture("search/no-list.htm")));

    EXPECT_TRUE(titles(ContentKind::Novels).empty());
    // The same two reports as for an answer with hits, but the second is empty too.
    EXPECT_EQ(navigation.events,
        (std::vector<std::string> { "cover for Search", "catalogue entries 0 0", "catalogue entries 0 0",
            "leave for Catalogue", "loading reset", RecordingNavigation::shown(PageTarget::CatalogueNovels) }));
}

TEST_F(SearchOperationsTest, ASearchPutsTheLoadingPageInFrontOfTheSearchPageAndFetches)
{
    page.findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(QStringLiteral("相声"));
    page.chooseKind(SearchKind::Crosstalk);

    page.RunSearch();

    // The keyword travels as percent-encoded GBK: the two characters become the four bytes CF E0
    // C9 F9.
    EXPECT_EQ(requestedAddress(fetchTask), Site + "/search1.asp?mainlei=2&lei=0&keyword=%CF%E0%C9%F9");
    EXPECT_EQ(requestedTask(fetchTask), PageTask::SearchResults);
    // The page asks to be covered; it does not hide itself.
    ASSERT_FALSE(navigation.events.empty());
    // Only the first event is checked, since the failing fetch may add others after it.
    EXPECT_EQ(navigation.events.front(), "cover for Search");
}

TEST_F(SearchOperationsTest, ChoosingAKindTicksItsBoxAlone)
{
    for (SearchKind kind : { SearchKind::Jokes, SearchKind::AudioNovels, SearchKind::Crosstalk }) {
        page.chooseKind(kind);
        // All seven boxes are looked at after each choice, so a box left ticked by the previous
        // round fails the test.
        for (int n = 1; n <= 7; ++n)
            EXPECT_EQ(page.findChild<QCheckBox*>(QStringLiteral("选择框%1").arg(n))->isChecked(), n == int(kind))
                << int(kind) << " box " << n;
    }
}
