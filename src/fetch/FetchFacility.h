// The background download facility: downloads one address into a local file on a
// thread of its own over the transfer layer (fetch/Transfer.h) and reports step
// messages and status reports, delivered on the user-interface thread one at a time,
// in order, with TaskEnded last.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

// What one download of the facility is: always a download into `localFile`, over one connection.
struct FetchTaskDescription {
    std::string sourceAddress;
    std::string localFile;
    int speedLimit = 0; // bytes per second, 0 = none
    int connectTimeoutMs = 20000;
    int receiveTimeoutMs = 20000; // given up after this long without one byte
    int blockSize = 20480; // bytes per progress report
};

class FetchFacility : public QObject {
    Q_OBJECT
public:
    // The kinds of status report, with the numbers the fetch task's handler knows them by.
    enum Report : int { TransferStarted = 3, TaskEnded = 4, BlockReceived = 16 };
    Q_ENUM(Report)

    explicit FetchFacility(QObject* parent = nullptr);
    ~FetchFacility() override;

    // 1 when accepted; refused while a transfer of this facility still runs,
    // including while its ended report is being handled.
    int addTask(const FetchTaskDescription& task);
    // Bytes received as of the report being handled (0 when no task runs).
    [[nodiscard]] long long doneLength() const;
    // Retries after failed attempts as of the report being handled.
    [[nodiscard]] int retryCount() const;
    // The length the server announced for the running transfer, as of the report
    // being handled; 0 when it announced none.
    [[nodiscard]] long long totalLength() const;
    // While TaskEnded is handled: the local file's bytes as they stood when the task
    // ended, read on the transfer's thread so that a page of many MB does not hold up
    // the window. Empty for a missing file; a second call gives empty.
    [[nodiscard]] std::string takeLocalFileContent();
    // Stops the running transfer; its resume data is dropped. TaskEnded follows.
    void stop();
    [[nodiscard]] bool isTransferring() const;

    // Pause after a failed attempt ("等待%d秒后重试"); 5 s unless a test shortens it.
    void setRetryPauseSeconds(int seconds);

signals:
    void message(const QString& text);
    void status(FetchFacility::Report kind);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
