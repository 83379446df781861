/*
 * Turns a keyword and one of seven kinds into a search request, and the answer into rows of the
 * catalogue page's novel list. RunSearch reads the boxes and the edit box and starts the fetch
 * behind the loading page; ParseSearchResults takes the page that comes back and moves the user to
 * the catalogue. The position in the box table is at once the digit sent to the site and, plus
 * one, the number of the box. The hot searches merely fill the edit box.
 */
#include "catalogue/SearchPage.h"

#include "catalogue/CatalogueOperations.h"
#include "catalogue/SearchResultsParser.h"
#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Gbk.h"
#include "core/Navigation.h"
#include "core/PageTask.h"
#include "core/SharedState.h"
#include "fetch/LoadingHandOver.h"
#include "widgets/Palette.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

// The order of the entries is what counts: RunSearch sends the index of the ticked box, so moving
// an entry changes what is searched. The second entry, for example, is box 2 and sends "1".
struct KindBox {
    const char* caption;
    int left;
    int width;
};

// 选择框1 … 选择框7, in the order of their SearchKind digits.
constexpr KindBox kindBoxes[] = {
    { "有声小说", 136, 72 },
    { "评书", 208, 48 },
    { "相声艺术", 257, 72 },
    { "地方戏曲", 330, 72 },
    { "儿歌", 407, 48 },
    { "人文", 458, 48 },
    { "笑话", 505, 48 },
};

// Left and width are fixed per label, so a longer text needs a wider entry or it is cut off.
struct HotSearch {
    int left;
    int width;
    const char* text; // empty: the narrator's name from the deployment settings
};

// 透明标签2 … 透明标签6.
constexpr HotSearch hotSearches[] = {
    { 248, 40, "" },
    { 304, 40, "鬼吹灯" },
    { 352, 48, "盗墓笔记" },
    { 416, 24, "诛仙" },
    { 456, 24, "天眼" },
};

// The selectors depend on names set in code: the object name of the page and the hotSearch
// property of the labels. Renaming either there silently drops the rules.
const char* const pageStyle = R"(
#SearchPage { background: @PageGround; }
#SearchPage QLabel { color: @WindowText; background: transparent; }
#SearchPage QLabel[hotSearch="true"] { color: @HotSearchText; }
#SearchPage QLabel[hotSearch="true"]:hover { color: @White; text-decoration: underline; }
#SearchPage QCheckBox { color: @WindowText; spacing: 3px; }
#SearchPage QLineEdit {
    background: @EditGround; color: @Text; border: 1px solid @ButtonEdge; border-radius: 3px; padding: 0 4px;
}
#SearchPage QLineEdit:focus { border-color: @FocusEdge; }
#SearchPage QPushButton {
    background: @Highlight; color: white; border: 1px solid @SearchButtonEdge; border-radius: 3px; font-weight: bold;
}
#SearchPage QPushButton:hover { background: @SearchButtonHover; }
#SearchPage QPushButton:pressed { background: @SearchButtonPressed; }
)";

// The magnifier beside the edit box, drawn rather than shipped as a file.
QPixmap magnifierPicture(int side)
{
    QPixmap picture(side, side);
    // A new pixmap has undefined content, so it is cleared before drawing.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour(Colour::HotSearchText), side / 10.0));
    // For a side of 40 the lens is 22 wide and runs from 4 to 26. Its edge on the diagonal lies
    // near 22.8, and the handle starts at 23.2, so the thick strokes join.
    const double lens = side * 0.55;
    painter.drawEllipse(QRectF(side * 0.1, side * 0.1, lens, lens));
    painter.setPen(QPen(colour(Colour::HotSearchText), side / 7.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(side * 0.58, side * 0.58), QPointF(side * 0.88, side * 0.88));
    return picture;
}

} // namespace

SearchPage::SearchPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("SearchPage"));
    setGeometry(33, 50, 679, 388);
    // A subclass of QWidget does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(themed(pageStyle));

    buildKeywordRow();
    buildKindBoxes();
    buildHotSearches();
}

void SearchPage::buildKeywordRow()
{
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("图片框2"));
    picture->setGeometry(139, 194, 40, 40);
    picture->setPixmap(magnifierPicture(40));

    m_keywordEdit = new QLineEdit(QStringLiteral("输入内容"), this);
    m_keywordEdit->setObjectName(QStringLiteral("编辑框1"));
    m_keywordEdit->setGeometry(189, 205, 280, 24);
    // Enter in the edit box and a click on the button take the same path, including the check for
    // an empty keyword.
    connect(m_keywordEdit, &QLineEdit::returnPressed, this, &SearchPage::RunSearch);

    m_searchButton = new QPushButton(QStringLiteral("搜索"), this);
    m_searchButton->setObjectName(QStringLiteral("图形按钮1"));
    m_searchButton->setGeometry(482, 205, 56, 24);
    connect(m_searchButton, &QPushButton::clicked, this, &SearchPage::RunSearch);
}

void SearchPage::buildKindBoxes()
{
    for (int i = 0; i < 7; ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(kindBoxes[i].caption), this);
        box->setObjectName(QStringLiteral("选择框%1").arg(i + 1));
        box->setGeometry(kindBoxes[i].left, 158, kindBoxes[i].width, 24);
        box->setChecked(i == 0);
        // The clicked signal comes from the user and not from setChecked, so clickKindBox can set
        // all the boxes without calling itself again.
        connect(box, &QCheckBox::clicked, this, [this, i] { clickKindBox(i + 1); });
        m_kindBoxes[i] = box;
    }
}

void SearchPage::buildHotSearches()
{
    auto* heading = new QLabel(QStringLiteral("热门搜索："), this);
    heading->setObjectName(QStringLiteral("透明标签1"));
    heading->setGeometry(176, 264, 72, 32);
    heading->setTextFormat(Qt::PlainText);

    for (int i = 0; i < 5; ++i) {
        const HotSearch& hot = hotSearches[i];
        // An empty text in the table marks the entry whose words come from the settings.
        const QString text
            = *hot.text ? QString::fromUtf8(hot.text) : m_context.state.sites.text(QStringLiteral("HotSearchNarrator"));
        auto* label = new QLabel(text, this);
        // Numbering starts at 2 because the heading already holds number 1; hotSearchLabel
        // subtracts the same 2.
        label->setObjectName(QStringLiteral("透明标签%1").arg(i + 2));
        label->setGeometry(hot.left, 272, hot.width, 16);
        // A name from the settings is shown as written, even if it contains something that looks
        // like markup.
        label->setTextFormat(Qt::PlainText);
        // Set before the label is first shown, so the style sheet finds the property when it is
        // applied. A later change would need the style to be applied again.
        label->setProperty("hotSearch", true);
        label->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so this page watches its mouse presses.
        label->installEventFilter(this);
        m_hotSearches[i] = label;
    }
}

// Numbers outside 1 to 7 give null, so callers must check.
QCheckBox* SearchPage::kindBox(int number) const
{
    return number >= 1 && number <= 7 ? m_kindBoxes[number - 1] : nullptr;
}

QLabel* SearchPage::hotSearchLabel(int number) const
{
    return number >= 2 && number <= 6 ? m_hotSearches[number - 2] : nullptr;
}

// Makes the check boxes behave like radio buttons. Qt has already toggled the clicked box, so a
// click on the ticked one has just cleared it; setting every box again ticks it and leaves exactly
// one. A number out of range changes nothing.
void SearchPage::clickKindBox(int number)
{
    if (number < 1 || number > 7)
        return;
    for (int i = 0; i < 7; ++i)
        m_kindBoxes[i]->setChecked(i == number - 1);
}

// An empty keyword ends in a message and leaves the page as it is. Otherwise the kind is refreshed
// from the boxes; were none ticked, the last kind, at first "0", would stay in use.
void SearchPage::RunSearch()
{
    const QString keyword = m_keywordEdit->text();
    if (keyword.isEmpty()) {
        m_context.desktop.showMessage(QStringLiteral("请输入内容"));
        return;
    }
    for (int i = 0; i < 7; ++i) {
        if (m_kindBoxes[i]->isChecked())
            m_searchKind = std::to_string(i);
    }
    SharedState& state = m_context.state;
    // The keyword is turned into GBK before searchAddress encodes it, since the percent codes
    // stand for GBK bytes.
    fetchBehindLoadingPage(m_context, PageId::Search,
        { searchAddress(state.sites.CatalogueSite, m_searchKind, toGbk(keyword)), PageTask::SearchResults });
}

// The hits go to the novel list whatever kind was searched. The old rows are cleared before
// parsing, so a failure leaves none of them behind.
void SearchPage::ParseSearchResults(const FetchedPage& page)
{
    Navigation& navigation = m_context.navigation;
    SharedState& state = m_context.state;
    coverWithLoadingPage(navigation, PageId::Search);

    CatalogueOperations* catalogue = navigation.cataloguePage();
    // With no catalogue page there is nowhere to put the hits, and the loading page stays in
    // front.
    if (!catalogue)
        return;
    catalogue->showEntries(ContentKind::Novels, {});
    const auto entries = parseSearchResults(narrowSearchPage(page.text), state.sites.CatalogueSite, state.SharedRegex);
    if (!entries)
        return; // the loading page stays in front
    catalogue->showEntries(ContentKind::Novels, *entries);

    // Names the catalogue and not this page, because that is where the results are. A search
    // without hits gets here too and shows an empty list.
    leaveLoadingPage(m_context, PageId::Catalogue);
    navigation.ShowPage(PageTarget::CatalogueNovels);
}

// Puts the label's text into the edit box without starting the search, so the user can still
// change the words or the kind. Other mouse buttons and other events go on to the base class.
bool SearchPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (QLabel* label : m_hotSearches) {
            if (watched == label) {
                m_keywordEdit->setText(label->text());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
