/*
 * Drives browsing by category. A category or paging button sets the address prefix and page number
 * in the shared state, LoadCategoryPage joins them into a fetch behind the loading page, and
 * ParseCatalogueList turns the answer into rows of the current tab's list. The start-up list takes
 * a second path without the loading page and gives way to a request made in the meantime. Double
 * click, Enter and the play menu meet in one handler set from outside, while chosenBook reads the
 * current row back. The tab index doubles as the kind of content, so the order of the tabs carries
 * meaning.
 */
#include "catalogue/CataloguePage.h"

#include "catalogue/BookList.h"
#include "catalogue/CatalogueListParser.h"
#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Gbk.h"
#include "core/Navigation.h"
#include "core/PageTask.h"
#include "core/SharedState.h"
#include "core/TextOps.h"
#include "fetch/FetchTask.h"
#include "fetch/LoadingHandOver.h"
#include "transfer/PageFetch.h"
#include "widgets/Controls.h"
#include "widgets/Palette.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

// The headers' letters: four headers of four letters and a pixel either side fit 154.
constexpr int TabHeaderPixels = 9;
// Two pixels narrower than the 154 of the tab control.
constexpr int CategoryButtonWidth = 152;
// The designed tops in categoryButtonTop are 34 to 36 pixels apart, so this height leaves a gap of
// 1 to 3 pixels between neighbours. A taller button would start to overlap the next one.
constexpr int CategoryButtonHeight = 33;

} // namespace

// Builds the widgets in an order that matters: the tabs must exist before buildCategoryButtons,
// which parents each button to the page of its tab, and both lists before their signals are
// connected. The widgets get this page or one of its children as parent, so Qt deletes them with
// it.
CataloguePage::CataloguePage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("CataloguePage"));
    setGeometry(34, 50, 678, 388);
    // The page is black behind its lists and buttons.
    setAutoFillBackground(true);
    // The style sheet below has no rule for the page itself, so its ground comes from the
    // palette's Window colour.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setStyleSheet(themed(
        "QLabel { color: @Text; }"
        "QTreeWidget { background: @PageGround; color: @Text; alternate-background-color: @CatalogueAlternateRow;"
        "  selection-background-color: @Highlight; border: 1px solid @Rule; }"
        "QHeaderView::section { background: @HeaderGround; color: @SoftText; border: 0; padding: 3px; }"
        "QTabWidget::pane { border: 0; background: @PaneGround; }"
        "QTabBar::tab { background: @TabGround; color: @SoftText; padding: 2px 1px; }"
        "QTabBar::tab:selected { background: @Highlight; color: white; }"
        "QPushButton { background: @ButtonGround; color: @Text; border: 1px solid @ButtonEdge; border-radius: 3px; }"
        "QPushButton:hover { background: @Highlight; }"));

    m_tabFrame = new QFrame(this);
    m_tabFrame->setObjectName(QStringLiteral("外形框1"));
    // The frame is the window through which the taller tab control is seen: 367 pixels against
    // 412. Children are clipped to it, which is what lets eventFilter scroll by simply moving the
    // control.
    m_tabFrame->setGeometry(2, 30, 156, 367);
    m_tabs = new QTabWidget(m_tabFrame);
    m_tabs->setObjectName(QStringLiteral("高级选择夹1"));
    m_tabs->setGeometry(1, 1, 154, 412);
    // Four headers of four letters share the 154 pixels of the control whole, none cut
    // short or scrolled away: a small font, and a bar that leaves the category buttons
    // most of the control's height.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    // At 9 pixels a letter a header takes 4 × 9 plus 2 of padding, 38 in all, and the four take
    // 152 of the 154.
    m_tabs->tabBar()->setFont(pixelFont(TabHeaderPixels));
    for (const char* title : { "有声小说", "评书大全", "相声艺术", "地方戏曲" }) {
        auto* tabPage = new QWidget;
        // The filter is in place before the page joins the control, so its resizes reach
        // layOutCategoryButtons. Those resizes, not the constructor, settle the final places of
        // the buttons.
        tabPage->installEventFilter(this);
        m_tabs->addTab(tabPage, QString::fromUtf8(title));
    }
    buildCategoryButtons();

    m_upperStrip = makeLabel(this, "图片框1", QRect(160, 162, 3, 45), QString());
    m_lowerStrip = makeLabel(this, "图片框2", QRect(160, 269, 3, 45), QString());
    for (QLabel* strip : { m_upperStrip, m_lowerStrip }) {
        strip->setStyleSheet(themed("background: @ButtonEdge;"));
        // Without tracking, a label gets mouse moves only while a button is held down, and the
        // strips are meant to react to the bare pointer.
        strip->setMouseTracking(true);
        strip->installEventFilter(this);
    }

    m_novelList = makeBookList(this, "超级列表框1");
    m_storyList = makeBookList(this, "超级列表框2");
    // Both lists share this page and one is visible at a time; the novel list starts because tab 0
    // is current.
    m_storyList->hide();
    for (QTreeWidget* list : { m_novelList, m_storyList }) {
        // Makes a right click arrive as customContextMenuRequested, which showPlayMenu answers.
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        list->installEventFilter(this);
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { chooseBook(); });
        connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& at) { showPlayMenu(list, at); });
    }

    makeLabel(this, "透明标签2", QRect(16, -2, 80, 30), QStringLiteral("内容列表"))
        ->setStyleSheet(themed("color: @CaptionText; font-weight: bold;"));
    m_captionLabel = makeLabel(this, "透明标签4", QRect(177, 35, 71, 12), QStringLiteral("玄幻奇幻"));
    m_pageLabel = makeLabel(this, "透明标签1", QRect(587, 33, 24, 16), QStringLiteral("1"));
    m_feedbackButton = makeButton(this, "按钮3", QRect(568, 264, 60, 24), QStringLiteral("意见留言"));
    m_previousButton = makeButton(this, "按钮2", QRect(568, 296, 60, 24), QStringLiteral("上一页"));
    m_nextButton = makeButton(this, "按钮1", QRect(568, 328, 60, 24), QStringLiteral("下一页"));
    connect(m_feedbackButton, &QPushButton::clicked, this, &CataloguePage::feedback);
    connect(m_previousButton, &QPushButton::clicked, this, &CataloguePage::previousPage);
    connect(m_nextButton, &QPushButton::clicked, this, &CataloguePage::nextPage);

    buildPlayMenu();
}

// Places each button at its designed top and remembers that top, because later layouts scale from
// the design and not from the current geometry. Scaling the current geometry would shrink the
// buttons further with every resize.
void CataloguePage::buildCategoryButtons()
{
    for (const CatalogueCategory& category : catalogueCategories(m_context.state.sites)) {
        auto* button = new QPushButton(category.caption, m_tabs->widget(category.tab));
        button->setObjectName(QStringLiteral("超级按钮%1").arg(category.button));
        const int top = categoryButtonTop(category.button);
        button->setGeometry(0, top, CategoryButtonWidth, CategoryButtonHeight);
        m_categoryButtons.push_back({ button, top });
        // The category is captured by value: the table is a temporary that ends with this loop,
        // long before a click.
        connect(button, &QPushButton::clicked, this, [this, category] { ChooseCategory(category); });
    }
}

// Tab 0 ends at 377 + 33 = 410 by design. On a page 390 high the scale is 390 / 410, about 0.951,
// so the last button moves to 359 with a height of 31 and ends exactly at 390. Tab 1 ends at 346
// and would keep its design there.
void CataloguePage::layOutCategoryButtons(const QWidget* tabPage)
{
    // The designed tops count from the top of the whole control, but the buttons stand on
    // the page under the tab bar. A tab whose buttons would run past the bottom of its
    // page keeps their order and spacing, drawn closer together; the lower strip's scroll
    // then brings the whole page into the frame.
    int designedBottom = 0;
    for (const CategoryButton& placed : m_categoryButtons) {
        if (placed.button->parentWidget() == tabPage)
            designedBottom = std::max(designedBottom, placed.designedTop + CategoryButtonHeight);
    }
    // The scale never exceeds 1, so spare height does not spread the buttons out. A page without
    // buttons has a bottom of 0 and skips the division.
    const double scale = designedBottom > tabPage->height() ? double(tabPage->height()) / designedBottom : 1.0;
    for (const CategoryButton& placed : m_categoryButtons) {
        if (placed.button->parentWidget() == tabPage)
            placed.button->setGeometry(0, int(std::lround(placed.designedTop * scale)), CategoryButtonWidth,
                int(CategoryButtonHeight * scale));
    }
}

void CataloguePage::buildPlayMenu()
{
    m_playMenu = new QMenu(QStringLiteral("播放菜单"), this);
    m_playMenu->setObjectName(QStringLiteral("播放菜单"));
    m_playMenu->addAction(QStringLiteral("播放小说"), this, [this] { chooseBook(); });
    m_playMenu->addAction(
        QStringLiteral("搜索小说"), this, [this] { m_context.navigation.showSearch(SearchKind::AudioNovels); });
    m_playMenu->addAction(
        QStringLiteral("收藏中心"), this, [this] { m_context.navigation.ShowPage(PageTarget::Favourites); });
    m_playMenu->addSeparator();
    m_playMenu->addAction(
        QStringLiteral("打包下载"), this, [this] { m_context.navigation.ShowPage(PageTarget::Download); });
}

void CataloguePage::setChooseBookHandler(std::function<void()> handler) { m_chooseBook = std::move(handler); }

// Does nothing until setChooseBookHandler has supplied a handler, so the signals can be connected
// in the constructor.
void CataloguePage::chooseBook()
{
    if (m_chooseBook)
        m_chooseBook();
}

// Tabs 2 and 3 have no list of their own and fall back to the novel list here, unlike listOf,
// which returns null for their kinds.
QTreeWidget* CataloguePage::currentTabList() const { return m_tabs->currentIndex() == 1 ? m_storyList : m_novelList; }

// The braces fill the record by position: title, link, cover. A row can carry an empty link, as
// search hits without a readable book page do.
BookRecord CataloguePage::chosenBook() const
{
    const QTreeWidgetItem* row = currentTabList()->currentItem();
    if (!row)
        return {};
    return { cellBytes(row, ColumnTitle), cellBytes(row, ColumnLink), cellBytes(row, ColumnCover) };
}

// The cast relies on the tabs being added in the order of the ContentKind values; a tab inserted
// or moved would give the wrong kind.
ContentKind CataloguePage::currentKind() const { return static_cast<ContentKind>(m_tabs->currentIndex()); }

QTreeWidget* CataloguePage::listOf(ContentKind kind) const
{
    return kind == ContentKind::Novels ? m_novelList : kind == ContentKind::Storytelling ? m_storyList : nullptr;
}

// Replaces and does not append, so an empty vector is the way to clear a list. Callers do that
// before parsing, so that a failed parse leaves no rows of an earlier page.
void CataloguePage::showEntries(ContentKind kind, const std::vector<BookEntry>& entries)
{
    QTreeWidget* list = listOf(kind);
    if (!list)
        return;
    list->clear();
    for (const BookEntry& entry : entries)
        appendBookEntry(list, entry);
}

// Visibility follows the same rule as currentTabList, so the list on screen is the one chosenBook
// reads.
void CataloguePage::showList(int tab)
{
    m_tabs->setCurrentIndex(tab);
    m_novelList->setVisible(tab != 1);
    m_storyList->setVisible(tab == 1);
}

// Starts the category at page 1. The address and the page number must both be set before
// LoadCategoryPage, which takes them from the shared state. The tab is left as it is, and the tab
// current when the answer comes decides which list is filled.
void CataloguePage::ChooseCategory(const CatalogueCategory& category)
{
    m_captionLabel->setText(category.caption);
    m_context.state.CurrentPage = 1;
    m_context.desktop.playSound(Desktop::Sound::Click);
    m_context.state.CategoryAddress = m_context.state.sites.CatalogueSite + category.pathPrefix;
    LoadCategoryPage();
}

// The prefix ends in an underscore, so "/yousheng/lei_135_" with page 3 becomes
// "/yousheng/lei_135_3.htm" after the site. Setting the label here keeps it in step with the
// counter, which matters because paging reads the number back from it.
void CataloguePage::LoadCategoryPage()
{
    SharedState& state = m_context.state;
    m_pageLabel->setText(QString::number(state.CurrentPage));
    fetchBehindLoadingPage(m_context, PageId::Catalogue,
        { state.CategoryAddress + gbk::IntegerToText(state.CurrentPage) + ".htm", PageTask::CatalogueList });
}

// Counts on from the number on the label, not from the shared counter: a label of 3 requests page
// 4 and writes 4 to both.
void CataloguePage::nextPage()
{
    m_context.state.CurrentPage = gbk::ToInteger(toGbk(m_pageLabel->text())) + 1;
    m_pageLabel->setText(QString::number(m_context.state.CurrentPage));
    LoadCategoryPage();
    m_context.desktop.playSound(Desktop::Sound::Click);
}

// A counter of 1 or less ends the call without a fetch or a click sound. Otherwise a label of 4
// becomes 3, and the counter is then read back from the label so that both agree before the load.
void CataloguePage::previousPage()
{
    // The bound is tested on the shared counter, the new number comes from the label.
    if (m_context.state.CurrentPage <= 1)
        return;
    m_pageLabel->setText(QString::number(gbk::ToInteger(toGbk(m_pageLabel->text())) - 1));
    m_context.state.CurrentPage = gbk::ToInteger(toGbk(m_pageLabel->text()));
    LoadCategoryPage();
    m_context.desktop.playSound(Desktop::Sound::Click);
}

void CataloguePage::feedback()
{
    m_context.desktop.showMessage(QStringLiteral("欢迎您给我们多提宝贵意见！有任何问题或建议，欢迎直接联系我们，QQ：")
        + m_context.state.sites.text(QStringLiteral("FeedbackContact")));
    // An empty novel list has no item 0 and keeps its lack of a selection.
    if (QTreeWidgetItem* first = m_novelList->topLevelItem(0))
        m_novelList->setCurrentItem(first);
    m_context.desktop.openInBrowser(m_context.state.sites.MakerSiteAddress + "/book");
}

void CataloguePage::showPlayMenu(QTreeWidget* list, const QPoint& position)
{
    // The storytelling list always offers the menu; the novel list only for a chosen book
    // under the pointer, not for one chosen earlier when the press falls below the rows.
    if (list == m_novelList) {
        const QTreeWidgetItem* current = list->currentItem();
        if (!current || current->text(ColumnTitle).isEmpty() || !list->itemAt(position))
            return;
    }
    // For a scrolling widget the position of this signal counts from the viewport, not from the
    // list with its header, so the viewport has to translate it.
    m_playMenu->popup(list->viewport()->mapToGlobal(position));
}

// Setting the category address here lets the paging buttons work before any category was chosen.
// The request goes straight to the page fetch, so no loading page covers the window while it runs.
void CataloguePage::LoadFirstCatalogueList()
{
    SharedState& state = m_context.state;
    showEntries(ContentKind::Novels, {});
    state.CategoryAddress = state.sites.CatalogueSite + "/yousheng/lei_135_";
    // Taken before the fetch and carried into the callback, so that the answer can tell whether
    // another request came in between.
    const int requests = m_context.fetchTask.requestCount();
    m_context.fetchTask.pageFetch().fetch(state.sites.CatalogueSite + "/yousheng/lei_135_1.htm", this,
        [this, requests](const transfer::Result& result) { showFirstCatalogueList(requests, result.body); });
}

// If the count was 0 at the start and a category click has raised it to 1, the late answer is
// dropped and cannot overwrite the newer rows. A failed parse leaves the list empty, as
// LoadFirstCatalogueList cleared it.
void CataloguePage::showFirstCatalogueList(int requestsBefore, const std::string& page)
{
    // A category, a page, a search or a book asked for meanwhile wins over the start-up list.
    if (m_context.fetchTask.requestCount() != requestsBefore)
        return;
    SharedState& state = m_context.state;
    const auto entries = parseCatalogueList(
        page, int(ContentKind::Novels), state.sites.CatalogueSite, CountRule::StartUp, state.SharedRegex);
    if (!entries)
        return;
    showEntries(ContentKind::Novels, *entries);
}

void CataloguePage::ParseCatalogueList(const FetchedPage& page)
{
    SharedState& state = m_context.state;
    // The kind is read once and used for clearing, parsing and filling, so the three steps concern
    // the same list.
    const ContentKind kind = currentKind();
    showEntries(kind, {});
    const auto entries
        = parseCatalogueList(page.text, int(kind), state.sites.CatalogueSite, CountRule::ListPage, state.SharedRegex);
    if (!entries)
        return; // the loading page stays in front
    showEntries(kind, *entries);
    // Reached after a successful parse even if it found no entries; the page then shows an empty
    // list.
    leaveLoadingPage(m_context, PageId::Catalogue);
}

// Serves three kinds of watched objects: tab pages for their size, strips for the pointer and
// lists for Enter. Resizes and moves are passed on after use, so the widgets still handle them.
bool CataloguePage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // The lists and strips are resized through this filter too; an index of 0 or more picks
        // out the tab pages.
        if (auto* tabPage = qobject_cast<QWidget*>(watched); tabPage && m_tabs->indexOf(tabPage) >= 0)
            layOutCategoryButtons(tabPage);
    }
    // Moved up to -55, the 412-pixel control ends at 357 in the frame. The frame starts at 30, so
    // that is 387 on this page of 388, and the last button is just visible. Changing any of these
    // sizes means working out the offset again.
    if (event->type() == QEvent::MouseMove && m_tabs->currentIndex() == 0) {
        // The lower strip brings the bottom buttons of the first tab into view, the upper one puts them back.
        if (watched == m_lowerStrip)
            m_tabs->move(1, -55);
        else if (watched == m_upperStrip)
            m_tabs->move(1, 1);
    } else if (event->type() == QEvent::KeyPress && (watched == m_novelList || watched == m_storyList)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter with no book chosen is a press on nothing.
            if (static_cast<QTreeWidget*>(watched)->currentItem())
                chooseBook();
            // Consumed with or without a row, so the tree does not act on the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Closing this page ends the whole program, not just the page.
void CataloguePage::closeEvent(QCloseEvent* event)
{
    event->accept();
    m_context.navigation.QuitProgram();
}
