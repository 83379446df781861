// The page for browsing the catalogue site by category: the category buttons on
// their tabs, the book list of the current list page and the paging buttons.
#pragma once

#include "catalogue/CatalogueOperations.h"
#include "catalogue/CategoryTable.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

struct AppContext;
struct FetchedPage;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class CataloguePage : public QWidget, public CatalogueOperations {
    Q_OBJECT
public:
    CataloguePage(AppContext& context, QWidget* parent);

    void ChooseCategory(const CatalogueCategory& category);
    void LoadCategoryPage();
    void nextPage();
    void previousPage();
    void feedback();
    // Asks for the first novel category's first page and fills the novel list when it
    // comes, unless the listener asked for another page meanwhile.
    void LoadFirstCatalogueList();
    // The parser of a "取列表" fetch: fills the list of the current tab from the page.
    void ParseCatalogueList(const FetchedPage& page);

    // Choosing a book is wired by the books code; the page only reports the request.
    void setChooseBookHandler(std::function<void()> handler);

    [[nodiscard]] BookRecord chosenBook() const override;
    [[nodiscard]] ContentKind currentKind() const override;
    void showEntries(ContentKind kind, const std::vector<BookEntry>& entries) override;

    [[nodiscard]] QTabWidget* tabs() const { return m_tabs; }
    [[nodiscard]] QTreeWidget* novelList() const { return m_novelList; }
    [[nodiscard]] QTreeWidget* storyList() const { return m_storyList; }
    // The list of the current tab (超级列表框2 on tab 1, else 超级列表框1).
    [[nodiscard]] QTreeWidget* currentTabList() const;
    // Tab 0 with 超级列表框1, or tab 1 with 超级列表框2.
    void showList(int tab);
    [[nodiscard]] QLabel* pageLabel() const { return m_pageLabel; }
    [[nodiscard]] QLabel* captionLabel() const { return m_captionLabel; }
    [[nodiscard]] QMenu* playMenu() const { return m_playMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildCategoryButtons();
    void layOutCategoryButtons(const QWidget* tabPage);
    void buildPlayMenu();
    void showPlayMenu(QTreeWidget* list, const QPoint& position);
    void chooseBook();
    [[nodiscard]] QTreeWidget* listOf(ContentKind kind) const;
    void showFirstCatalogueList(int requestsBefore, const std::string& page);

    AppContext& m_context;
    struct CategoryButton {
        QPushButton* button;
        int designedTop;
    };
    std::vector<CategoryButton> m_categoryButtons;
    QFrame* m_tabFrame = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_upperStrip = nullptr;
    QLabel* m_lowerStrip = nullptr;
    QTreeWidget* m_novelList = nullptr;
    QTreeWidget* m_storyList = nullptr;
    QLabel* m_captionLabel = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_previousButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_feedbackButton = nullptr;
    QMenu* m_playMenu = nullptr;
    std::function<void()> m_chooseBook;
};
