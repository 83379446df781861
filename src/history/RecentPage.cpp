/*
 * Shows a snapshot of the listening history as a four-column list and hands the chosen record to
 * the resume handler. Load() copies the records into m_shown and adds one row for each in the same
 * order, so a row number is also an index into m_shown. Double-click, the key filter and the
 * button all end in resumeCurrent(), which looks the row up there. The list is rebuilt at
 * construction and at each show event.
 */
#include "history/RecentPage.h"

#include "core/AppContext.h"
#include "core/Gbk.h"
#include "widgets/Palette.h"

#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>

namespace {

// The values are column indexes, so their order must match the header labels and the widths set in
// buildList().
enum RecentColumn { TitleColumn = 0, EpisodeColumn, PositionColumn, HeardColumn };

// The @ words are not Qt style sheet syntax, so the text has to pass through themed() before it is
// set. The # selectors match object names; renaming a widget in the build methods silently loses
// its rule.
const char* const pageStyle = R"(
#RecentPage { background: @PageGround; }
#RecentPage QLabel { color: @WindowText; background: transparent; }
#RecentPage QLabel#标签1 { color: @DimText; }
#RecentPage QLabel#透明标签2 { color: @DimText; }
#RecentPage QTreeWidget {
    background: @PageGround; alternate-background-color: @AlternateRow; color: @ListText;
    border: 1px solid @PanelEdge; outline: none;
}
#RecentPage QTreeWidget::item { height: 22px; }
#RecentPage QTreeWidget::item:selected { background: @SelectedRow; color: @White; }
#RecentPage QHeaderView { background: @PanelGround; }
#RecentPage QHeaderView::section {
    background: @PanelGround; color: @ListText; border: none; border-right: 1px solid @PanelEdge; padding-left: 3px;
}
#RecentPage QPushButton {
    color: @ListText; background: @RaisedButtonGround; border: 1px solid @RaisedButtonEdge; border-radius: 3px;
}
#RecentPage QPushButton:hover { border-color: @Accent; }
#RecentPage QPushButton:pressed { background: @PressedGround; }
#RecentPage QPushButton:disabled { color: @DisabledText; background: @DisabledButtonGround; border-color: @DisabledButtonEdge; }
)";

// Zero is the default of a record that was never stamped; it gives a blank cell instead of a date
// in 1970. The time is shown in the local zone.
QString heardText(std::int64_t secondsSinceEpoch)
{
    if (secondsSinceEpoch <= 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

} // namespace

QString episodeText(const HistoryRecord& record)
{
    // episodeIndex counts from 0, so index 4 reads "第5集". The closing "集" also keeps "第1集" from
    // matching a title that begins with "第12集".
    const QString number = QStringLiteral("第%1集").arg(record.episodeIndex + 1);
    const QString name = fromGbk(record.episodeName).trimmed();
    if (name.isEmpty())
        return number;
    // Titles taken from a play list often begin with their own number already.
    return name.startsWith(number) ? name : number + QLatin1Char(' ') + name;
}

// Fractions are cut off and minutes are not carried into hours: 3725.9 becomes 3725, shown as
// "62:05". Negative, infinite and NaN positions show "00:00".
QString positionText(double seconds)
{
    const long long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

RecentPage::RecentPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("RecentPage"));
    setGeometry(34, 50, 678, 388);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(themed(pageStyle));
    buildHeader();
    buildList();
    buildFooter();
    // Has to come last: it uses the list, the empty label and the button, and filling the list
    // fires a handler that touches the button.
    Load();
}

void RecentPage::buildHeader()
{
    auto* header = new QLabel(this);
    header->setObjectName(QStringLiteral("图片框1"));
    header->setGeometry(0, 0, 678, 26);
    header->setStyleSheet(
        themed("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @Highlight, stop:1 @PageGround);"));
    auto* caption = new QLabel(QStringLiteral("最近收听"), header);
    caption->setObjectName(QStringLiteral("透明标签1"));
    caption->setGeometry(14, 5, 80, 16);
    caption->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background: transparent;"));
}

void RecentPage::buildList()
{
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setGeometry(14, 36, 650, 308);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels(
        { QStringLiteral("书名"), QStringLiteral("听到"), QStringLiteral("位置"), QStringLiteral("最后收听") });
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(true);
    // Three widths for four columns; the last one stretches over what is left.
    const int widths[] = { 210, 250, 62 };
    for (int column = 0; column < 3; ++column)
        m_list->setColumnWidth(column, widths[column]);
    // Lets eventFilter() see the list's key presses before the list handles them.
    m_list->installEventFilter(this);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { resumeCurrent(); });
    // Connected while m_resumeButton is still null. That holds because the list has no rows until
    // Load() runs, after buildFooter().
    connect(m_list, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current) { m_resumeButton->setEnabled(current != nullptr); });

    // Shown over the empty list instead of blank rows.
    m_empty = new QLabel(
        QStringLiteral("还没有收听过的书。在有声小说、评书或收藏中打开一本书，这里会记下听到哪里。"), this);
    m_empty->setObjectName(QStringLiteral("标签1"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setGeometry(64, 150, 550, 60);
}

void RecentPage::buildFooter()
{
    m_resumeButton = new QPushButton(QStringLiteral("继续播放"), this);
    m_resumeButton->setObjectName(QStringLiteral("按钮1"));
    m_resumeButton->setGeometry(14, 354, 76, 24);
    m_resumeButton->setEnabled(false);
    connect(m_resumeButton, &QPushButton::clicked, this, [this] { resumeCurrent(); });
    auto* hint = new QLabel(QStringLiteral("双击一本书或按回车，从上次听到的地方接着听"), this);
    hint->setObjectName(QStringLiteral("透明标签2"));
    hint->setGeometry(104, 358, 400, 16);
}

// Works on a copy, so the rows and m_shown stay in step even if the history changes while the page
// is open. Calling it again discards the user's selection and returns to the first row.
void RecentPage::Load()
{
    m_shown = m_context.history.records();
    m_list->clear();
    for (const HistoryRecord& record : m_shown) {
        // Passing the list as parent both appends the row and gives the list ownership of it.
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(TitleColumn, fromGbk(record.title));
        item->setText(EpisodeColumn, episodeText(record));
        item->setText(PositionColumn, positionText(record.position));
        item->setText(HeardColumn, heardText(record.lastHeard));
        item->setToolTip(TitleColumn, item->text(TitleColumn));
        item->setToolTip(EpisodeColumn, item->text(EpisodeColumn));
    }
    m_empty->setVisible(m_shown.empty());
    // The first row is the newest book, so Enter in the list resumes it without a selection.
    if (!m_shown.empty())
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // Set directly too, so the button is right even when no change of the current row was
    // signalled.
    m_resumeButton->setEnabled(m_list->currentItem() != nullptr);
}

void RecentPage::resumeCurrent()
{
    // Gives -1 when there is no current row, which the check below turns into doing nothing.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= int(m_shown.size()) || !m_resume)
        return;
    // A copy: resuming may change the history and so this page's rows.
    const HistoryRecord record = m_shown[size_t(row)];
    m_resume(record);
}

void RecentPage::showEvent(QShowEvent* event)
{
    // The history may have grown while the page was hidden.
    QWidget::showEvent(event);
    Load();
}

bool RecentPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main key as Key_Return and the keypad's as Key_Enter. Returning true
        // below keeps the list from handling the key as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            resumeCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
