// The resumable file download over the transfer layer (fetch/Transfer.h): one download
// at a time per object, and the program has one, held by the download page.
// StartFileDownload returns at once; a thread of this object learns the file's length
// and writes the body into savePath + ".tmp", which becomes savePath when complete.
// Every report (progress, started, refused, finished) reaches the thread that owns this
// object, queued and in order; progress only when the whole percent changes.
#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The figures of one progress report. `startLength` is what the .tmp held when this
// run began: it counts in the bytes so far and in the percent, never in the speed.
struct ProgressFigures {
    long long total = 0;
    long long soFar = 0;
    int percent = 0;
    int speed = 0; // KB/s, rounded
};
[[nodiscard]] ProgressFigures progressFigures(
    long long startLength, long long announced, long long received, double seconds);

class FileDownload : public QObject {
    Q_OBJECT
public:
    // total bytes, bytes so far, percent, speed in KB/s; answering 0 ends the download
    // without further reports.
    using ProgressHandler = std::function<int(long long total, long long soFar, int percent, int speed)>;

    enum class Outcome { Completed, Broken, Cancelled };
    Q_ENUM(Outcome)

    // Why a download did not start.
    enum class Refusal {
        None, // it started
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
    // is not http or https, or when the temporary file cannot be opened; `refusal`, when
    // given, then tells which. True when the download has been set going: then either
    // `started` follows once the length is known, or `refused` when the address cannot
    // be opened or the length is still unknown after `attempts` tries (each attempt
    // opens the address afresh; a failure to open it ends the attempts at once). With
    // `resume`, an existing savePath + ".tmp" is continued from its length. The address
    // may hold raw GBK names and blanks: they are sent %-escaped.
    bool StartFileDownload(ProgressHandler handler, const std::string& address, const std::filesystem::path& savePath,
        int attempts, bool resume, Refusal* refusal = nullptr);

    // Ends a running download (or its start) as if the handler had answered 0.
    void cancel();

    // From an accepted StartFileDownload until its `refused` or `finished` has been handled.
    [[nodiscard]] bool isRunning() const;

    // Connection and stall time-outs; 20 s unless a test shortens them.
    void setTimeoutSeconds(int seconds);

signals:
    // The length is known and the body is on its way; progress reports follow.
    void started();
    // A download that StartFileDownload set going could not begin; no report came.
    void refused(FileDownload::Refusal refusal);
    // After the last report of a download that had started.
    void finished(FileDownload::Outcome outcome);

private:
    struct Transfer;
    void runTransfer(const std::shared_ptr<Transfer>& transfer);
    void deliverStarted();
    void deliverReport(const std::shared_ptr<Transfer>& transfer, const ProgressFigures& figures);
    void deliverRefusal(Refusal refusal);
    void deliverEnd(const std::shared_ptr<Transfer>& transfer, Outcome outcome);

    struct Private;
    std::unique_ptr<Private> d;
};
