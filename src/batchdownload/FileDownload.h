// The resumable file download: one download at a time for the whole program. The
// caller's thread learns the file's length (StartFileDownload blocks for that, so it
// belongs on a worker thread); the body is written by a transfer thread of the
// facility into savePath + ".tmp", which becomes savePath when complete. Progress
// reports reach the progress handler on the thread that owns this object, queued
// and in order, only when the whole percent changes.
#pragma once

#include <QObject>

#include <atomic>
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
        Busy, // another download of the program runs
        NotWebAddress,
        CannotWriteFile, // savePath + ".tmp" cannot be opened or started again
        CannotOpenAddress, // no connection, an address libcurl refuses, or an error answer
        LengthUnknown, // still unknown after the attempts
        Cancelled, // cancel() came first
    };
    Q_ENUM(Refusal)

    explicit FileDownload(QObject* parent = nullptr);
    ~FileDownload() override;

    // False at once while any download of the program runs, for an address that is not
    // http or https, when the temporary file cannot be opened, when the address cannot
    // be opened, or when the length is still unknown after `attempts` tries; `refusal`,
    // when given, then tells which. True once the transfer has started; it goes on in the
    // background. With `resume`, an existing savePath + ".tmp" is continued from its
    // length. The address may hold raw GBK names and blanks: they are sent %-escaped.
    bool StartFileDownload(ProgressHandler handler, const std::string& address, const std::filesystem::path& savePath,
        int attempts, bool resume, Refusal* refusal = nullptr);

    // Ends a running download (or its start) as if the handler had answered 0.
    void cancel();

    // Whether a download of the program runs (any instance).
    [[nodiscard]] static bool anyRunning();

    // Connection and stall time-outs; 20 s unless a test shortens them.
    void setTimeoutSeconds(int seconds);

signals:
    // After the last report of a download that had started.
    void finished(FileDownload::Outcome outcome);

private:
    struct Transfer;
    void deliverReport(const std::shared_ptr<Transfer>& transfer, const ProgressFigures& figures);
    void deliverEnd(const std::shared_ptr<Transfer>& transfer, Outcome outcome);
    void runTransfer(std::shared_ptr<Transfer> transfer);

    struct Private;
    std::unique_ptr<Private> d;
};
