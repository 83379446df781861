/*
 * Builds the favourites page at fixed pixel positions and connects its list to the listening
 * session. The constructor leaves the list empty; Load() fills it from the store, one row for each
 * record, and has to be called again to show later changes. A double click or the play button
 * leads to Open(), which copies the current row's position and addresses into the session and then
 * hands over to OpenStoredBook.
 */
#include "favourites/FavouritesPage.h"

#include "catalogue/BookFlow.h"
#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/SharedState.h"
#include "core/TextOps.h"
#include "favourites/FavouriteStore.h"
#include "playback/ListeningSession.h"
#include "widgets/CellBytes.h"
#include "widgets/Controls.h"
#include "widgets/Palette.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Column numbers shared by the header labels, the widths, Load() and Open(). The labels and the
// widths array are matched by position alone, so a change of order here has to be carried into
// both.
enum FavouriteColumn { ChoiceColumn = 0, NameColumn, PositionColumn, RemarkColumn, AddressColumn, CoverColumn };

// Every rule is bound to the object name FavouritesPage, so none applies unless the constructor
// sets that name. The words after @ are not style sheet syntax; the text has to go through
// themed() before Qt gets it.
const char* const pageStyle = R"(
#FavouritesPage { background: @PageGround; }
#FavouritesPage QLabel { color: @WindowText; background: transparent; }
#FavouritesPage QTabWidget::pane { border: 1px solid @Rule; background: @AlternateRow; }
#FavouritesPage QTabWidget > QWidget { background: @AlternateRow; }
#FavouritesPage QTabBar::tab { background: @ButtonGround; color: @SoftText; padding: 3px 10px; border: 1px solid @Rule; }
#FavouritesPage QTabBar::tab:selected { background: @Highlight; color: white; }
#FavouritesPage QTreeWidget {
    background: @PageGround; alternate-background-color: @AlternateRow; color: @ListText;
    border: 1px solid @PanelEdge; outline: none;
}
#FavouritesPage QTreeWidget::item:selected { background: @SelectedRow; color: @White; }
#FavouritesPage QHeaderView { background: @PanelGround; }
#FavouritesPage QHeaderView::section {
    background: @PanelGround; color: @ListText; border: none; border-right: 1px solid @PanelEdge; padding-left: 3px;
}
#FavouritesPage QPushButton {
    color: @ListText; background: @RaisedButtonGround; border: 1px solid @RaisedButtonEdge; border-radius: 3px;
}
#FavouritesPage QPushButton:hover { border-color: @Accent; }
#FavouritesPage QPushButton:pressed { background: @PressedGround; }
#FavouritesPage QPushButton:disabled { color: @DisabledText; background: @DisabledButtonGround; border-color: @DisabledButtonEdge; }
)";

} // namespace

FavouritesPage::FavouritesPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("FavouritesPage"));
    setGeometry(34, 50, 678, 388);
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the page's ground colour would be missing.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(themed(pageStyle));

    buildHeader();
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("高级选择夹1"));
    m_tabs->setGeometry(11, 36, 656, 344);
    QWidget* favouritesTab = new QWidget;
    m_tabs->addTab(favouritesTab, QStringLiteral("有声小说"));
    for (const char* title : { "电台试听", "电视直播", "流行音乐" }) {
        auto* tab = new QWidget;
        m_tabs->addTab(tab, QString::fromUtf8(title));
        buildNoticeTab(tab);
    }
    // The designed places of the first tab's controls count from the tab control's top
    // edge, the tab bar included.
    buildFavouritesTab(favouritesTab, m_tabs->tabBar()->sizeHint().height());
}

void FavouritesPage::buildHeader()
{
    auto* header = new QLabel(this);
    header->setObjectName(QStringLiteral("图片框1"));
    header->setGeometry(0, 0, 678, 26);
    header->setStyleSheet(
        themed("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @Highlight, stop:1 @PageGround);"));
    auto* history = new QLabel(QStringLiteral("收藏历史"), header);
    history->setObjectName(QStringLiteral("透明标签1"));
    history->setGeometry(14, 5, 60, 16);
    // The header's own background would otherwise be painted again behind each label.
    history->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background: transparent;"));
    auto* add = new QLabel(QStringLiteral("添加收藏"), header);
    add->setObjectName(QStringLiteral("透明标签2"));
    add->setGeometry(86, 5, 60, 16);
    add->setStyleSheet(QStringLiteral("background: transparent;"));
}

// tabBarHeight turns places measured from the top of the tab control into places inside the tab's
// own page, which begins below the bar. With a bar 24 high, the list's top of 29 becomes 5 and the
// buttons' top of 315 becomes 291. The list ends at 29 + 279 = 308, so 7 pixels stay free between
// the two whatever the height.
void FavouritesPage::buildFavouritesTab(QWidget* tab, int tabBarHeight)
{
    m_list = new QTreeWidget(tab);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setGeometry(14, 29 - tabBarHeight, 632, 279);
    m_list->setColumnCount(6);
    m_list->setHeaderLabels({ QStringLiteral("选择"), QStringLiteral("名称"), QStringLiteral("位置"),
        QStringLiteral("备注"), QStringLiteral("连接地址"), QStringLiteral("图片地址") });
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    const int widths[] = { 50, 200, 70, 290 };
    for (int column = 0; column < 4; ++column)
        m_list->setColumnWidth(column, widths[column]);
    // The addresses are of no use to the reader but must stay in the row, because Open() takes
    // them from these cells.
    for (int column : { AddressColumn, CoverColumn }) {
        m_list->setColumnWidth(column, 0);
        m_list->setColumnHidden(column, true);
    }
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { Open(); });

    const int top = 315 - tabBarHeight;
    const struct {
        const char* name;
        const char* text;
        int left;
    } unfinished[]
        = { { "按钮1", "全选", 13 }, { "按钮2", "删除", 88 }, { "按钮3", "修改", 165 }, { "按钮4", "添加", 246 } };
    for (const auto& button : unfinished)
        makeButton(tab, button.name, QRect(button.left, top, 64, 22), button.text)->setEnabled(false);

    m_play = makeButton(tab, "按钮5", QRect(328, top, 64, 22), QStringLiteral("播放"));
    connect(m_play, &QPushButton::clicked, this, [this] {
        m_context.desktop.playSound(Desktop::Sound::Click);
        Open();
    });
}

void FavouritesPage::buildNoticeTab(QWidget* tab)
{
    auto* notice = new QLabel(tab);
    // The contact text comes from the site settings; as plain text, markup in it is shown as it
    // stands and not interpreted.
    notice->setTextFormat(Qt::PlainText);
    notice->setAlignment(Qt::AlignCenter);
    notice->setGeometry(0, 100, 654, 80);
    notice->setText(QStringLiteral("开发中!\n敬请期待，如有建议请联系我们，QQ：")
        + m_context.state.sites.text(QStringLiteral("FeedbackContact")));
}

// Clearing first keeps a second call from doubling the rows. It also deletes the old items, so a
// pointer to a row must not be kept across a call. The rows follow the stored order.
void FavouritesPage::Load()
{
    m_list->clear();
    for (const Favourite& favourite : favouritesFromValue(readFavouritesValue())) {
        auto* item = new QTreeWidgetItem(m_list);
        setCellBytes(item, ChoiceColumn, std::string());
        setCellBytes(item, NameColumn, favourite.name);
        setCellBytes(item, PositionColumn, favourite.position);
        setCellBytes(item, RemarkColumn, favourite.remark);
        setCellBytes(item, AddressColumn, favourite.bookPageAddress);
        setCellBytes(item, CoverColumn, favourite.coverAddress);
    }
}

void FavouritesPage::Open()
{
    const QTreeWidgetItem* row = m_list->currentItem();
    if (!row)
        return;
    // OpenStoredBook is given only the context, so the session has to carry the episode and both
    // addresses before the call. The position is a 0-based row: "4" means the fifth episode.
    ListeningSession& session = m_context.session;
    session.EpisodeIndex = gbk::ToInteger(cellBytes(row, PositionColumn));
    session.CurrentBook.bookPageAddress = cellBytes(row, AddressColumn);
    session.CurrentBook.coverAddress = cellBytes(row, CoverColumn);
    // A short record such as "A|3" has an empty book page address, and there is no page to load
    // for it.
    if (session.CurrentBook.bookPageAddress.empty())
        return;
    OpenStoredBook(m_context);
}
