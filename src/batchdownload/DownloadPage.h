// The batch download tool: the download site's packages by category and list page,
// and the download of one package at a time, its progress shown in the package's row.
#pragma once

#include "transfer/FileDownload.h"

#include <QString>
#include <QWidget>

#include <map>
#include <string>

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct AppContext;
struct FetchedPage;

// The one package download: the row it started from, the package page, where the
// file goes and the file's own address.
struct DownloadJob {
    int JobRow = 0;
    std::string PackagePageAddress; // GBK, column 7 of the row
    QString SavePath;
    std::string FileAddress;
};

class DownloadPage : public QWidget {
    Q_OBJECT
public:
    DownloadPage(AppContext& ctx, QWidget* parent = nullptr);
    ~DownloadPage() override;

    // Category buttons and paging.
    void ChooseDownloadCategory(int category);
    void PackageFirstPage();
    void PackagePreviousPage();
    void PackageNextPage();
    void PackageLastPage();
    void RequestPackageList();
    // Runs when a list page has arrived under "取打包地址".
    void ParsePackageList(const FetchedPage& page);

    // The popup menu and its items.
    void ShowPackageMenu();
    void StartPackageDownload();
    void OpenFileAddress();
    // Runs when a package page has arrived under "打包下载方法".
    void CutPackageAddress(const FetchedPage& page);
    // Starts the file download of the job; returns at once.
    void DownloadWorker();
    // A report of the file download, on the user-interface thread.
    void OnDownloadProgress(const ProgressFigures& figures);

    [[nodiscard]] const std::string& downloadListPrefix() const { return m_downloadListPrefix; }
    [[nodiscard]] const DownloadJob& job() const { return m_job; }
    // Whether a package download is starting or running.
    [[nodiscard]] bool downloadBusy() const;

signals:
    // The file download of the job has ended (completed, broken off or refused).
    void downloadEnded();

private:
    struct RowState {
        QString progress;
        QString speed;
    };

    void buildCategoryButtons();
    void buildList();
    void buildFooter();
    void showOwnPage();
    void setJobState(const QString& progress, const QString& speed);
    [[nodiscard]] int rowOfPackage(const std::string& packageAddress) const;
    [[nodiscard]] static std::string packageAddressOf(const QTreeWidgetItem* item);
    [[nodiscard]] int shownNumber(const QLabel* label) const;
    void handleDownloadFinished(const DownloadResult& result);
    void handleDownloadRefused(FileDownload::Refusal refusal);

    AppContext& m_ctx;
    std::string m_downloadListPrefix;
    DownloadJob m_job;
    // The last state of every package downloaded in this run, by package page address,
    // so that a row listed again shows its download rather than "-".
    std::map<std::string, RowState> m_rowStates;

    // The program's one file download: while it runs, no other starts.
    FileDownload m_fileDownload;

    QTreeWidget* m_list = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QMenu* m_menu = nullptr;
};
