// The background download facility: downloads one address into a local file on a
// thread of its own over the transfer layer (transfer/Transfer.h) and reports its
// steps and one result, delivered on the user-interface thread one at a time, in
// order, with the result last.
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

// One step of a running download, as the loading page shows it.
struct FetchProgress {
    // The kind, with the number the program has always known it by; a step message is 0.
    int kind = 0;
    QString message; // for a step message
    long long done = 0; // bytes received
    int retries = 0; // retries after failed attempts
    long long total = 0; // the length the server announced; 0: none
    // With a retry's message: why the attempt before it failed.
    std::string failure;
};

// How a download ended: its one answer.
struct FetchResult {
    std::string address;
    bool complete = false; // the page arrived whole
    bool stopped = false; // stop() ended it
    long status = 0; // of the last answer; 0 when none came
    // Why it failed, as a listener reads it (UTF-8); empty when complete.
    std::string error;
    // The local file's bytes as they stood when the task ended, read on the transfer's
    // thread so that a page of many MB does not hold up the window.
    std::string body;
    long long done = 0;
    int retries = 0;
    long long total = 0;
};

class FetchFacility : public QObject {
    Q_OBJECT
public:
    // The kinds of report, with the numbers the fetch task's handler knows them by.
    enum Report : int { StepMessage = 0, TransferStarted = 3, TaskEnded = 4, BlockReceived = 16 };
    Q_ENUM(Report)

    explicit FetchFacility(QObject* parent = nullptr);
    ~FetchFacility() override;

    // 1 when accepted; refused while a transfer of this facility still runs,
    // including while its `finished` is being handled.
    int addTask(const FetchTaskDescription& task);
    // Stops the running transfer; its resume data is dropped. `finished` follows.
    void stop();
    [[nodiscard]] bool isTransferring() const;

    // Pause after a failed attempt ("等待%d秒后重试"); 5 s unless a test shortens it.
    void setRetryPauseSeconds(int seconds);

signals:
    // Step messages, the start of the body and its blocks, in order.
    void progress(const FetchProgress& step);
    // Once per accepted task, after its last progress (the report numbered TaskEnded).
    void finished(const FetchResult& result);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
