// The resumable file download over the transfer layer (transfer/Transfer.h): one download
// at a time per object, and the program has one, held by the download page.
// StartFileDownload takes a request value and returns at once; a thread of this object
// learns the file's length and writes the body into savePath + ".tmp", which becomes
// savePath when complete. A download that was set going answers once, with `finished`
// and a result value; before it, `progress` reports only when the whole percent
// changes. Both reach the thread that owns this object, queued and in order.
#pragma once

#include <QObject>

#include <filesystem>
#include <memory>
#include <string>

// One file to fetch. The address may hold raw GBK names and blanks: they are sent
// %-escaped.
struct DownloadRequest {
    std::string address;
    std::filesystem::path savePath;
    // Each attempt opens the address afresh while the length is still unknown; a
    // failure to open it ends the attempts at once.
    int attempts = 1;
    // An existing savePath + ".tmp" is continued from its length.
    bool resume = false;
};

// The figures of one progress report. `startLength` is what the .tmp held when this
// run began: it counts in the bytes so far and in the percent, never in the speed.
// The last report of a download that broke off has a total of 0 and keeps its percent.
struct ProgressFigures {
    long long total = 0;
    long long soFar = 0;
    int percent = 0;
    int speed = 0; // KB/s, rounded
};
[[nodiscard]] ProgressFigures progressFigures(
    long long startLength, long long announced, long long received, double seconds);

struct DownloadResult;

class FileDownload : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Completed, // the file is at savePath
        Broken, // the transfer broke off; the .tmp stays for a resume
        Cancelled, // cancel() came after the body had begun
        Refused, // the download never began: DownloadResult::refusal says why
    };
    Q_ENUM(Outcome)

    // Why a download did not begin.
    enum class Refusal {
        None, // it began
        Busy, // another download of this object runs
        NotWebAddress,
        CannotWriteFile, // savePath + ".tmp" cannot be opened or started again
        CannotOpenAddress, // no connection, an address libcurl refuses, or an error answer
        LengthUnknown, // still unknown after the attempts
        Cancelled, // cancel() came first
    };
    Q_ENUM(Refusal)

    explicit FileDownload(QObject* parent = nullptr);
    ~FileDownload() override;

    // Returns at once. False while a download of this object runs, for an address that
    // is not http or https, or when the temporary file cannot be opened: nothing more
    // is reported, and `refusal`, when given, tells which. True when the download has
    // been set going: exactly one `finished` follows.
    bool StartFileDownload(const DownloadRequest& request, Refusal* refusal = nullptr);

    // Ends a running download, or its start: no progress is reported after it, and
    // `finished` tells Cancelled (or Refused for Cancelled before the body began).
    void cancel();

    // From an accepted StartFileDownload until its `finished` has been handled.
    [[nodiscard]] bool isRunning() const;

    // Connection and stall time-outs; 20 s unless a test shortens them.
    void setTimeoutSeconds(int seconds);

signals:
    void progress(const ProgressFigures& figures);
    // After the last progress report.
    void finished(const DownloadResult& result);

private:
    struct Transfer;
    void runTransfer(const std::shared_ptr<Transfer>& transfer);
    void deliverReport(const std::shared_ptr<Transfer>& transfer, const ProgressFigures& figures);
    void deliverEnd(const std::shared_ptr<Transfer>& transfer, DownloadResult result);

    struct Private;
    std::unique_ptr<Private> d;
};

// How one download that was set going ended.
struct DownloadResult {
    std::string address; // as the request had it
    std::filesystem::path filePath; // the request's savePath
    FileDownload::Outcome outcome = FileDownload::Outcome::Broken;
    FileDownload::Refusal refusal = FileDownload::Refusal::None; // with Outcome::Refused
    long status = 0; // of the last answer; 0: none came
    // Why it did not complete, in the words of the transfer layer's failureReason
    // (UTF-8); empty when it completed.
    std::string error;
};
