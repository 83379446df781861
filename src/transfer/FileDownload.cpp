#include "transfer/FileDownload.h"

#include "core/Addresses.h"
#include "transfer/Transfer.h"
#include "transfer/TransferThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace {

constexpr long kReceiveBufferBytes = 512 * 1024;

// Whether the temporary file can be opened as the download will need it; opening it
// without resume starts it empty, as the download would.
bool canOpenTmp(const std::filesystem::path& path, bool resume)
{
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), resume ? L"ab" : L"wb");
#else
    std::FILE* file = std::fopen(path.c_str(), resume ? "ab" : "wb");
#endif
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// Why the last transfer did not bring the file. This download stops an answer it cannot
// use (an error status) itself; then the status is the reason, not the stop.
std::string failureOf(const transfer::Result& result)
{
    if (result.outcome == transfer::Outcome::StoppedByObserver && result.status > 0)
        return transfer::statusReason(result.status);
    return transfer::failureReason(result);
}

} // namespace

ProgressFigures progressFigures(long long startLength, long long announced, long long received, double seconds)
{
    ProgressFigures figures;
    figures.total = startLength + announced;
    figures.soFar = startLength + received;
    figures.percent = figures.total > 0 ? static_cast<int>(figures.soFar * 100 / figures.total) : 0;
    figures.speed = seconds > 0 ? static_cast<int>(std::lround(static_cast<double>(received) / seconds / 1024.0)) : 0;
    return figures;
}

struct FileDownload::Transfer : transfer::Observer {
    transfer::Request request;
    std::filesystem::path savePath;
    int attempts = 1;

    long long offset = 0; // length of the .tmp when this run began
    long long announced = -1;
    long long pendingAnnounced = -1;
    long long receivedBytes = 0;
    int lastPercent = -1;
    std::chrono::steady_clock::time_point began;
    bool lengthUnknown = false;
    bool bodyBegun = false;

    std::atomic<bool> stopped { false };
    transfer::AbortSignal abort;
    FileDownload* owner = nullptr;
    std::weak_ptr<Transfer> self;

    [[nodiscard]] ProgressFigures figures() const
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        return progressFigures(offset, announced, receivedBytes, seconds);
    }

    // Only an answer that tells its length is written; the resume rule of the transfer
    // layer decides where in the .tmp it goes.
    BodyDecision answerArrived(const transfer::Answer& answer) override
    {
        const bool sameRange = answer.status == 206 && answer.rangeStart == request.resumeFrom;
        if (answer.status == 200 || sameRange) {
            pendingAnnounced = answer.contentLength >= 0
                ? answer.contentLength
                : (sameRange && answer.rangeEnd >= answer.rangeStart ? answer.rangeEnd - answer.rangeStart + 1 : -1);
            if (pendingAnnounced < 0) {
                lengthUnknown = true;
                return BodyDecision::Stop;
            }
            return BodyDecision::Keep;
        }
        if (answer.status == 206 || (answer.status == 416 && request.resumeFrom > 0))
            return BodyDecision::Keep;
        return BodyDecision::Stop;
    }

    void bodyStarted(long long fileOffset, const transfer::Answer&) override
    {
        offset = fileOffset;
        announced = pendingAnnounced;
        bodyBegun = true;
    }

    bool received(std::string_view bytes) override
    {
        if (stopped.load(std::memory_order_relaxed))
            return false;
        receivedBytes += static_cast<long long>(bytes.size());
        const long long total = offset + announced;
        const int percent = total > 0 ? static_cast<int>((offset + receivedBytes) * 100 / total) : 0;
        // Only a change of the whole percent is worth a report; 100 waits for the file to be in place.
        if (percent != lastPercent && percent < 100) {
            lastPercent = percent;
            owner->deliverReport(self.lock(), figures());
        }
        return true;
    }
};

struct FileDownload::Private {
    explicit Private(FileDownload* owner)
        : reports(owner)
    {
    }

    std::shared_ptr<Transfer> current;
    bool running = false;
    int timeoutSeconds = 20;
    transfer::ReportQueue reports;
    // Last: the transfer thread is joined before the queue it posts to goes.
    transfer::Workers workers;
};

FileDownload::FileDownload(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
}

FileDownload::~FileDownload()
{
    cancel();
    d->workers.joinAll();
}

bool FileDownload::isRunning() const { return d->running; }

void FileDownload::setTimeoutSeconds(int seconds) { d->timeoutSeconds = seconds; }

void FileDownload::cancel()
{
    if (!d->current)
        return;
    d->current->stopped = true;
    d->current->abort.abort();
}

bool FileDownload::StartFileDownload(const DownloadRequest& download, Refusal* refusal)
{
    const auto answer = [refusal](Refusal why) {
        if (refusal)
            *refusal = why;
        return why == Refusal::None;
    };
    if (!isWebAddress(download.address))
        return answer(Refusal::NotWebAddress);
    if (d->running)
        return answer(Refusal::Busy);

    auto transfer = std::make_shared<Transfer>();
    transfer->self = transfer;
    transfer->owner = this;
    transfer->savePath = download.savePath;
    transfer->attempts = download.attempts;
    transfer::Request& request = transfer->request;
    request.address = download.address;
    request.targetFile = download.savePath;
    request.targetFile += ".tmp";
    request.connectTimeoutMs = d->timeoutSeconds * 1000L;
    request.stallTimeoutMs = d->timeoutSeconds * 1000L;
    request.receiveBufferBytes = kReceiveBufferBytes;
    if (!canOpenTmp(request.targetFile, download.resume))
        return answer(Refusal::CannotWriteFile);
    if (download.resume) {
        std::error_code error;
        const auto length = std::filesystem::file_size(request.targetFile, error);
        transfer->offset = error ? 0 : static_cast<long long>(length);
    }

    d->current = transfer;
    d->running = true;
    d->workers.start([this, transfer] { runTransfer(transfer); });
    return answer(Refusal::None);
}

void FileDownload::runTransfer(const std::shared_ptr<Transfer>& t)
{
    transfer::Result result;
    bool whole = false;
    bool cannotWrite = false;
    for (int attempt = 0; attempt < t->attempts && !t->stopped; ++attempt) {
        t->request.resumeFrom = t->offset;
        t->announced = -1;
        t->receivedBytes = 0;
        t->lengthUnknown = false;
        t->began = std::chrono::steady_clock::now();
        result = transfer::run(t->request, t.get(), &t->abort);
        if (result.fileWhole) {
            whole = true;
            t->announced = 0;
            t->offset = result.fileOffset;
            break;
        }
        if (result.outcome == transfer::Outcome::StartAgain) {
            t->offset = 0; // the .tmp was emptied: ask for the whole file
            continue;
        }
        cannotWrite = result.outcome == transfer::Outcome::CannotWriteFile;
        if (t->lengthUnknown && !t->bodyBegun)
            continue;
        break;
    }

    DownloadResult end;
    end.address = t->request.address;
    end.filePath = t->savePath;
    end.status = result.status;
    if (!t->bodyBegun && !whole) {
        end.outcome = Outcome::Refused;
        end.error = failureOf(result);
        if (t->stopped) {
            end.refusal = Refusal::Cancelled;
            end.error = transfer::outcomeReason(transfer::Outcome::Aborted);
        } else if (t->lengthUnknown) {
            end.refusal = Refusal::LengthUnknown;
            end.error = "无法得知文件大小";
        } else if (result.outcome == transfer::Outcome::StartAgain) {
            end.refusal = Refusal::LengthUnknown;
        } else if (cannotWrite) {
            end.refusal = Refusal::CannotWriteFile;
        } else {
            end.refusal = Refusal::CannotOpenAddress; // no usable answer: connection, address or an error
        }
        deliverEnd(t, std::move(end));
        return;
    }
    if (t->stopped) {
        end.outcome = Outcome::Cancelled;
        end.error = transfer::outcomeReason(transfer::Outcome::Aborted);
        deliverEnd(t, std::move(end));
        return;
    }

    const std::filesystem::path& tmpPath = t->request.targetFile;
    bool complete = whole || result.outcome == transfer::Outcome::Completed;
    if (complete) {
        std::error_code error;
        std::filesystem::rename(tmpPath, t->savePath, error);
        if (error) {
            // Another volume or a locked target: copy, then drop the .tmp.
            error.clear();
            std::filesystem::copy_file(tmpPath, t->savePath, std::filesystem::copy_options::overwrite_existing, error);
            if (!error)
                std::filesystem::remove(tmpPath, error);
            complete = !error || !std::filesystem::exists(tmpPath);
        }
    }
    ProgressFigures last = t->figures();
    if (complete) {
        last.soFar = last.total;
        last.percent = 100;
    } else {
        // The total of 0 in the last report marks a transfer that broke off; the .tmp
        // stays for a resume.
        last.total = 0;
        last.percent = std::min(last.percent, 99);
    }
    deliverReport(t, last);
    end.outcome = complete ? Outcome::Completed : Outcome::Broken;
    if (!complete) {
        end.error = failureOf(result);
        // The transfer itself came through; the .tmp could not become the file.
        if (end.error.empty())
            end.error = transfer::outcomeReason(transfer::Outcome::CannotWriteFile);
    }
    deliverEnd(t, std::move(end));
}

void FileDownload::deliverReport(const std::shared_ptr<Transfer>& transfer, const ProgressFigures& figures)
{
    d->reports.post([this, transfer, figures] {
        // Nothing more of a download that was cancelled but its end.
        if (!transfer->stopped)
            emit progress(figures);
    });
}

void FileDownload::deliverEnd(const std::shared_ptr<Transfer>& transfer, DownloadResult result)
{
    d->reports.post([this, transfer, result = std::move(result)]() mutable {
        d->running = false;
        // A cancel that came while a broken download's end was on its way still counts.
        if (transfer->stopped && result.outcome == Outcome::Broken) {
            result.outcome = Outcome::Cancelled;
            result.error = transfer::outcomeReason(transfer::Outcome::Aborted);
        }
        emit finished(result);
    });
}
