#include "batchdownload/DownloadPage.h"

#include "batchdownload/PackageList.h"
#include "core/Addresses.h"
#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Gbk.h"
#include "core/PageTask.h"
#include "core/ProgramPaths.h"
#include "core/SharedState.h"
#include "core/TextOps.h"
#include "fetch/FetchTask.h"
#include "fetch/LoadingHandOver.h"
#include "transfer/FetchFacility.h"
#include "widgets/CellBytes.h"
#include "widgets/Controls.h"
#include "widgets/Palette.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <system_error>

namespace {

struct Category {
    const char* button;
    const char* caption;
    int number;
};

const Category categories[] = {
    { "按钮1", "百家讲坛", 50 },
    { "按钮2", "网络玄幻", 51 },
    { "按钮3", "恐怖悬疑", 52 },
    { "按钮4", "都市言情", 53 },
    { "按钮5", "传统武侠", 54 },
    { "按钮6", "相声小品", 55 },
    { "按钮7", "刑侦反腐", 56 },
    { "按钮8", "有声文学", 61 },
    { "按钮9", "职场商战", 60 },
    { "按钮10", "历史军事", 59 },
    { "按钮11", "评书下载", 49 },
};

struct Column {
    const char* header;
    int width;
};

// Columns 6 and 7 keep the row's data and are never seen.
const Column columns[] = {
    { "状", 25 },
    { "文件名称", 160 },
    { "集数", 100 },
    { "进度", 150 },
    { "速度", 50 },
    { "剩余时间", 70 },
    { "时间", 0 },
    { "连接", 0 },
};

constexpr int titleColumn = 1;
constexpr int episodesColumn = 2;
constexpr int progressColumn = 3;
constexpr int speedColumn = 4;
constexpr int remainingColumn = 5;
constexpr int timeColumn = 6;
constexpr int addressColumn = 7;

const char* const refusedWhileRunning = "已有一个下载任务正在进行，请等它完成后再下载。";

// What the user is told when a download cannot begin: the reason, and the address or file
// it concerns, so that "手动下载" or another folder can be tried.
QString refusalMessage(FileDownload::Refusal refusal, const std::string& fileAddress, const QString& savePath)
{
    using Refusal = FileDownload::Refusal;
    const QString address = fromGbk(fileAddress);
    switch (refusal) {
    case Refusal::Busy:
        return QString::fromUtf8(refusedWhileRunning);
    case Refusal::NotWebAddress:
        return QStringLiteral("下载失败！文件地址不是网址：\n%1").arg(address);
    case Refusal::CannotWriteFile:
        return QStringLiteral("下载失败！无法写入文件：\n%1.tmp").arg(savePath);
    case Refusal::LengthUnknown:
        return QStringLiteral("下载失败！无法得知文件大小：\n%1").arg(address);
    case Refusal::CannotOpenAddress:
    case Refusal::Cancelled:
    case Refusal::None:
        break;
    }
    return QStringLiteral("下载失败！无法打开文件地址：\n%1").arg(address);
}

const char* const pageStyle = R"(
#DownloadPage { background: @AlternateRow; }
#DownloadPage QLabel { color: @ListText; background: transparent; }
#DownloadPage QPushButton {
    color: @ListText; background: @RaisedButtonGround; border: 1px solid @RaisedButtonEdge; border-radius: 3px;
}
#DownloadPage QPushButton:hover { border-color: @Accent; }
#DownloadPage QPushButton:pressed { background: @PressedGround; }
#DownloadPage QTreeWidget {
    background: @PageGround; alternate-background-color: @AlternateRow; color: @ListText;
    border: 1px solid @PanelEdge; outline: none;
}
#DownloadPage QTreeWidget::item:selected { background: @SelectedRow; color: @White; }
#DownloadPage QHeaderView::section {
    background: @PanelGround; color: @ListText; border: none; border-right: 1px solid @PanelEdge; padding-left: 3px;
}
)";

// The menu belongs to a right mouse press on a row of the list, after the press has
// selected that row, as the list view of the page design does it. Below the last row
// there is nothing to offer it for, whatever row was selected before.
class PackageListView : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> rightPressed;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        QTreeWidget::mousePressEvent(event);
        if (event->button() == Qt::RightButton && rightPressed && itemAt(event->position().toPoint()))
            rightPressed();
    }
};

// The page's labels and buttons are all in the one 12-pixel font.
QLabel* pageLabel(QWidget* parent, const char* name, const QRect& place, const QString& text)
{
    QLabel* label = makeLabel(parent, QString::fromUtf8(name), place, text);
    label->setFont(pixelFont(12));
    return label;
}

// The page captions ("第   页", "共    页") leave blanks for a number label laid over
// them. Blanks of the page's font are narrower than the design's, so the caption's
// letters are spaced out until its last word clears the number.
void spaceOutAround(QLabel* caption, const QLabel* number)
{
    // After the page's style sheet has given the label its font, which it would replace.
    caption->ensurePolished();
    QFont font = caption->font();
    const QFontMetrics metrics(font);
    const QString text = caption->text();
    const int gaps = int(text.size()) - 1; // the spacing follows every letter but the last
    const int lastWord = int(text.lastIndexOf(QLatin1Char(' '))) + 1;
    const int needed = number->geometry().right() + 2 - caption->geometry().left();
    const int natural = metrics.horizontalAdvance(text.left(lastWord));
    if (gaps > 0 && lastWord > 0 && needed > natural) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, qreal(needed - natural) / lastWord);
        caption->setFont(font);
    }
}

QPushButton* pageButton(QWidget* parent, const char* name, const QRect& place, const char* caption)
{
    QPushButton* button = makeButton(parent, QString::fromUtf8(name), place, QString::fromUtf8(caption));
    button->setFont(pixelFont(12));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

DownloadPage::DownloadPage(AppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("DownloadPage"));
    setWindowTitle(QStringLiteral("批量下载工具"));
    resize(678, 388);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(themed(pageStyle));

    buildCategoryButtons();
    buildList();
    buildFooter();

    m_ctx.fetchTask.registerParser(PageTask::PackageList, [this](const FetchedPage& page) { ParsePackageList(page); });
    m_ctx.fetchTask.registerParser(PageTask::PackagePage, [this](const FetchedPage& page) { CutPackageAddress(page); });
    connect(&m_fileDownload, &FileDownload::progress, this, &DownloadPage::OnDownloadProgress);
    connect(&m_fileDownload, &FileDownload::finished, this, &DownloadPage::handleDownloadFinished);
}

DownloadPage::~DownloadPage()
{
    // A download still learning the file's length gives up at once; its thread is
    // joined by the download itself.
    m_fileDownload.cancel();
    m_ctx.fetchTask.registerParser(PageTask::PackageList, nullptr);
    m_ctx.fetchTask.registerParser(PageTask::PackagePage, nullptr);
}

void DownloadPage::buildCategoryButtons()
{
    int y = 5;
    for (const Category& category : categories) {
        QPushButton* button = pageButton(this, category.button, QRect(5, y, 64, 28), category.caption);
        const int number = category.number;
        connect(button, &QPushButton::clicked, this, [this, number] { ChooseDownloadCategory(number); });
        y += 32;
    }
}

void DownloadPage::buildList()
{
    auto* list = new PackageListView(this);
    list->rightPressed = [this] { ShowPackageMenu(); };
    m_list = list;
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setGeometry(75, 5, 600, 351);
    m_list->setColumnCount(static_cast<int>(std::size(columns)));
    QStringList headers;
    for (const Column& column : columns)
        headers << QString::fromUtf8(column.header);
    m_list->setHeaderLabels(headers);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setFont(pixelFont(12));
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setMinimumSectionSize(0);
    m_list->header()->setSectionsMovable(false);
    for (int i = 0; i < static_cast<int>(std::size(columns)); ++i) {
        m_list->setColumnWidth(i, columns[i].width);
        if (columns[i].width == 0)
            m_list->setColumnHidden(i, true);
    }

    m_menu = new QMenu(QStringLiteral("下载列表"), this);
    m_menu->setObjectName(QStringLiteral("下载列表"));
    connect(
        m_menu->addAction(QStringLiteral("下载小说")), &QAction::triggered, this, &DownloadPage::StartPackageDownload);
    // "下载设置" is offered but has nothing to set.
    m_menu->addAction(QStringLiteral("下载设置"));
    connect(m_menu->addAction(QStringLiteral("手动下载")), &QAction::triggered, this, &DownloadPage::OpenFileAddress);
    m_list->setContextMenuPolicy(Qt::PreventContextMenu);
}

void DownloadPage::buildFooter()
{
    m_summary = pageLabel(this, "标签1", QRect(12, 365, 140, 16), QStringLiteral("松涛有声打包下载列表"));
    QLabel* pageCaption = pageLabel(this, "透明标签2", QRect(166, 361, 48, 24), QStringLiteral("第   页"));
    m_pageLabel = pageLabel(this, "标签2", QRect(183, 365, 17, 16), QStringLiteral("1"));
    m_pageLabel->setAlignment(Qt::AlignCenter);
    spaceOutAround(pageCaption, m_pageLabel);
    QLabel* countCaption = pageLabel(this, "透明标签1", QRect(620, 365, 60, 16), QStringLiteral("共    页"));
    // Wide enough for a two-digit count.
    m_pageCountLabel = pageLabel(this, "标签3", QRect(635, 364, 16, 16), QStringLiteral("0"));
    m_pageCountLabel->setAlignment(Qt::AlignCenter);
    spaceOutAround(countCaption, m_pageCountLabel);
    // The page number stands between the words of its transparent label.
    m_pageLabel->raise();
    m_pageCountLabel->raise();

    connect(pageButton(this, "按钮12", QRect(304, 362, 56, 20), "首页"), &QPushButton::clicked, this,
        &DownloadPage::PackageFirstPage);
    connect(pageButton(this, "按钮13", QRect(372, 362, 56, 20), "上页"), &QPushButton::clicked, this,
        &DownloadPage::PackagePreviousPage);
    connect(pageButton(this, "按钮14", QRect(441, 362, 56, 20), "下页"), &QPushButton::clicked, this,
        &DownloadPage::PackageNextPage);
    connect(pageButton(this, "按钮15", QRect(508, 362, 56, 20), "尾页"), &QPushButton::clicked, this,
        &DownloadPage::PackageLastPage);
}

int DownloadPage::shownNumber(const QLabel* label) const { return gbk::ToInteger(toGbk(label->text())); }

void DownloadPage::ChooseDownloadCategory(int category)
{
    m_ctx.state.CurrentPage = 1;
    m_ctx.desktop.playSound(Desktop::Sound::Click);
    m_downloadListPrefix = m_ctx.state.sites.DownloadSite + "/fenlei/" + gbk::IntegerToText(category) + "_";
    RequestPackageList();
}

void DownloadPage::PackageFirstPage()
{
    if (m_downloadListPrefix.empty())
        return;
    m_ctx.state.CurrentPage = 1;
    m_ctx.desktop.playSound(Desktop::Sound::Click);
    RequestPackageList();
}

void DownloadPage::PackagePreviousPage()
{
    if (m_ctx.state.CurrentPage <= 1)
        return;
    // Before any category there is no list to page in, and there is no page before the first.
    const int page = shownNumber(m_pageLabel) - 1;
    if (m_downloadListPrefix.empty() || page < 1)
        return;
    m_ctx.state.CurrentPage = page;
    m_ctx.desktop.playSound(Desktop::Sound::Click);
    RequestPackageList();
}

void DownloadPage::PackageNextPage()
{
    const int pageCount = shownNumber(m_pageCountLabel);
    // On the last page and on the one before it this does nothing; "尾页" reaches the last.
    if (!(double(m_ctx.state.CurrentPage) - (double(pageCount) - 1.0) < -1e-7))
        return;
    const int page = shownNumber(m_pageLabel) + 1;
    if (m_downloadListPrefix.empty() || page < 1)
        return;
    m_ctx.state.CurrentPage = page;
    m_ctx.desktop.playSound(Desktop::Sound::Click);
    RequestPackageList();
}

void DownloadPage::PackageLastPage()
{
    if (m_downloadListPrefix.empty())
        return;
    m_ctx.state.CurrentPage = shownNumber(m_pageCountLabel);
    m_ctx.desktop.playSound(Desktop::Sound::Click);
    RequestPackageList();
}

void DownloadPage::RequestPackageList()
{
    fetchBehindLoadingPage(m_ctx, PageId::Download,
        { m_downloadListPrefix + gbk::IntegerToText(m_ctx.state.CurrentPage) + ".html", PageTask::PackageList });
}

void DownloadPage::showOwnPage() { leaveLoadingPage(m_ctx, PageId::Download); }

void DownloadPage::ParsePackageList(const FetchedPage& fetched)
{
    m_list->clear();
    const PackageListPage page = parsePackageList(fetched.text, m_ctx.state.SharedRegex);
    m_summary->setText(fromGbk(page.summary));
    m_pageCountLabel->setText(fromGbk(page.pageCount));

    const QString listed = QStringLiteral("-");
    const QString noTime = QStringLiteral("00:00");
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(page.entries.size()));
    for (const PackageEntry& entry : page.entries) {
        auto* row = new QTreeWidgetItem;
        row->setText(titleColumn, fromGbk(entry.title));
        row->setText(episodesColumn, fromGbk(entry.episodes));
        // A package downloaded in this run shows where its download stands, not "-".
        const auto state = m_rowStates.find(entry.address);
        row->setText(progressColumn, state != m_rowStates.end() ? state->second.progress : listed);
        row->setText(speedColumn, state != m_rowStates.end() ? state->second.speed : listed);
        row->setText(remainingColumn, noTime);
        row->setText(timeColumn, noTime);
        // The package page address goes back to the site byte for byte.
        setCellBytes(row, addressColumn, entry.address);
        rows << row;
    }
    m_list->addTopLevelItems(rows);

    showOwnPage();
    m_pageLabel->setText(QString::number(m_ctx.state.CurrentPage));
}

std::string DownloadPage::packageAddressOf(const QTreeWidgetItem* item)
{
    return item ? cellBytes(item, addressColumn) : std::string();
}

int DownloadPage::rowOfPackage(const std::string& packageAddress) const
{
    if (packageAddress.empty())
        return -1;
    // Usually still the row it started from, unless the list has been filled again since.
    if (packageAddressOf(m_list->topLevelItem(m_job.JobRow)) == packageAddress)
        return m_job.JobRow;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (packageAddressOf(m_list->topLevelItem(row)) == packageAddress)
            return row;
    }
    return -1;
}

void DownloadPage::ShowPackageMenu()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty() || selected.first()->text(addressColumn).isEmpty())
        return;
    m_menu->popup(QCursor::pos());
}

bool DownloadPage::downloadBusy() const { return m_fileDownload.isRunning(); }

void DownloadPage::StartPackageDownload()
{
    // One package at a time: a second one would otherwise take over the running one's row.
    if (downloadBusy()) {
        m_ctx.desktop.showMessage(QString::fromUtf8(refusedWhileRunning));
        return;
    }
    // The fetch would be refused, and the page it is busy with must still reach its parser unchanged.
    if (m_ctx.fetchTask.facility().isTransferring()) {
        m_ctx.desktop.showMessage(QStringLiteral("任务失败！"));
        return;
    }
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.first();

    const std::string downFolder = besideProgram("down");
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::path(downFolder), error))
        std::filesystem::create_directory(std::filesystem::path(downFolder), error);

    // The title comes from a web page: it must not steer the file elsewhere.
    const QString suggested = fromGbk(sanitizeFileName(toGbk(row->text(titleColumn)))) + QStringLiteral(".zip");
    const QString savePath = m_ctx.desktop.askSaveFile(QString::fromStdString(downFolder), suggested);
    if (savePath.isEmpty())
        return;

    m_job.JobRow = m_list->indexOfTopLevelItem(row);
    m_job.SavePath = savePath;
    m_job.PackagePageAddress = packageAddressOf(row);
    m_job.FileAddress.clear();

    fetchBehindLoadingPage(m_ctx, PageId::Download, { m_job.PackagePageAddress, PageTask::PackagePage });
}

void DownloadPage::CutPackageAddress(const FetchedPage& page)
{
    m_job.FileAddress = cutPackageAddress(page.text);
    showOwnPage();
    if (m_job.FileAddress.empty() || downloadBusy())
        return;

    setJobState(QStringLiteral("开始读取中"), QStringLiteral("速度0KB/s"));
    DownloadWorker();
}

void DownloadPage::DownloadWorker()
{
    DownloadRequest request;
    request.address = m_job.FileAddress;
    request.savePath = std::filesystem::path(m_job.SavePath.toStdU16String());
    request.attempts = 5;
    request.resume = true;
    FileDownload::Refusal refusal = FileDownload::Refusal::None;
    // Returns at once; the length is learnt on the download's own thread.
    if (!m_fileDownload.StartFileDownload(request, &refusal))
        handleDownloadRefused(refusal);
}

void DownloadPage::handleDownloadFinished(const DownloadResult& result)
{
    // A completed download has said so with its report of 100; one that broke off keeps
    // its last percent in the row.
    if (result.outcome == FileDownload::Outcome::Refused) {
        handleDownloadRefused(result.refusal);
        return;
    }
    emit downloadEnded();
}

void DownloadPage::handleDownloadRefused(FileDownload::Refusal refusal)
{
    // A row left at "开始读取中" would wait for a download that never comes.
    setJobState(QStringLiteral("下载失败"), QStringLiteral("-"));
    if (refusal != FileDownload::Refusal::Cancelled)
        m_ctx.desktop.showMessage(refusalMessage(refusal, m_job.FileAddress, m_job.SavePath));
    emit downloadEnded();
}

void DownloadPage::OnDownloadProgress(const ProgressFigures& figures)
{
    setJobState(QString::number(figures.percent) + QStringLiteral("%"),
        QStringLiteral("速度") + QString::number(figures.speed) + QStringLiteral("KB/s"));
    if (figures.percent == 100)
        m_ctx.desktop.showMessage(QStringLiteral("下载成功！"));
}

void DownloadPage::setJobState(const QString& progress, const QString& speed)
{
    m_rowStates[m_job.PackagePageAddress] = { progress, speed };
    const int row = rowOfPackage(m_job.PackagePageAddress);
    if (row < 0)
        return;
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    item->setText(progressColumn, progress);
    item->setText(speedColumn, speed);
}

void DownloadPage::OpenFileAddress()
{
    // Only after a download of the job has been started, and only a web address.
    if (m_rowStates.count(m_job.PackagePageAddress) == 0 || m_job.FileAddress.empty())
        return;
    if (!isWebAddress(m_job.FileAddress))
        return;
    // The same address the download asks for: GBK names and blanks %-escaped, which the
    // browser passes on as they are.
    m_ctx.desktop.openInBrowser(encodeAddressBytes(m_job.FileAddress));
}
