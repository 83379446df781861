// The page for searching the catalogue site by keyword within one kind of content.
// The results land in the CataloguePage's first list, where they are played like
// any listed book.
#pragma once

#include "core/SearchOperations.h"

#include <QWidget>

#include <string>

struct AppContext;
struct FetchedPage;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class SearchPage : public QWidget, public SearchOperations {
    Q_OBJECT
public:
    SearchPage(AppContext& context, QWidget* parent);

    // number 1..7: the same as a click on 选择框<number>: ticks it, clears the other
    // six and starts no search.
    void clickKindBox(int number);
    void chooseKind(SearchKind kind) override { clickKindBox(int(kind)); }
    // Starts the "取搜索结果吧" fetch of the keyword in 编辑框1 within the chosen kind.
    void RunSearch();
    // The parser of a "取搜索结果吧" fetch: shows the entries of the page in the
    // catalogue page's novel list and shows that page on its first tab.
    void ParseSearchResults(const FetchedPage& page);

    // SearchKind: the digit sent as "mainlei", "0" … "6".
    [[nodiscard]] const std::string& searchKind() const { return m_searchKind; }
    [[nodiscard]] QLineEdit* keywordEdit() const { return m_keywordEdit; }
    [[nodiscard]] QCheckBox* kindBox(int number) const;
    // 透明标签2 … 透明标签6.
    [[nodiscard]] QLabel* hotSearchLabel(int number) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildKeywordRow();
    void buildKindBoxes();
    void buildHotSearches();

    AppContext& m_context;
    std::string m_searchKind = "0";
    QLineEdit* m_keywordEdit = nullptr;
    QPushButton* m_searchButton = nullptr;
    QCheckBox* m_kindBoxes[7] = {};
    QLabel* m_hotSearches[5] = {};
};
