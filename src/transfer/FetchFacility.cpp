/*
 * Runs one download at a time on a worker thread and turns it into progress reports and one final
 * result. addTask checks the task, clears the stop state and starts run, which repeats attempt
 * until one succeeds, a stop comes or the retries are used up. attempt follows redirects by
 * calling exchange once per address, and a Hop turns the transfer's callbacks into log messages.
 * The worker posts copies of its Snapshot through the report queue to the deliver functions, which
 * emit the signals.
 */
#include "transfer/FetchFacility.h"

#include "core/Addresses.h"
#include "core/Gbk.h"
#include "transfer/Transfer.h"
#include "transfer/TransferThreads.h"

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Retries come on top of the first try: a task that keeps failing makes 21 attempts.
constexpr int maxRetries = 20;
// Counted within one attempt: the address and ten redirects make 11 exchanges, and an eleventh
// redirect fails the attempt.
constexpr int maxRedirects = 10;
// A response whose header block grows beyond this is not a page we can use.
constexpr size_t maxHeaderBytes = 16384;

// The worker's running figures. Each report carries a copy, so it shows the state when it was
// posted even if the worker has moved on since.
struct Snapshot {
    long long done = 0;
    int retries = 0;
    long long total = 0;
    std::string failure; // why the last attempt failed
};

struct Endpoint {
    std::string host;
    int port = 0;
};

// Host and port of an absolute address, the port filled in from the scheme when absent.
bool endpointOf(const std::string& url, Endpoint& endpoint)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return false;
    // Each step runs only if the one before it succeeded. The pointers start null and curl_free
    // accepts null, so one clean-up serves success and failure. An https address without a port
    // gives 443.
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* host = nullptr;
    char* port = nullptr;
    ok = ok && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    ok = ok && curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (ok) {
        endpoint.host = host;
        endpoint.port = std::atoi(port);
    }
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    return ok;
}

// Complete also covers a hop that ended in a redirect; attempt tells the two apart by whether
// `next` was filled. Failed can lead to a retry, Stopped cannot.
enum class Outcome { Complete, Failed, Stopped };

} // namespace

struct FetchFacility::Private {
    explicit Private(FetchFacility* owner)
        : q(owner)
        , reports(owner)
    {
    }

    // Worker side ------------------------------------------------------------

    // One request/response exchange (one hop of a redirect chain), as the log tells it.
    class Hop : public transfer::Observer {
    public:
        Hop(Private& facility, const FetchTaskDescription& task, Snapshot& snapshot, Endpoint endpoint)
            : m_facility(facility)
            , m_task(task)
            , m_snapshot(snapshot)
            , m_endpoint(std::move(endpoint))
        {
        }

        [[nodiscard]] QString place() const
        {
            return QStringLiteral("%1:%2").arg(QString::fromStdString(m_endpoint.host)).arg(m_endpoint.port);
        }

        void connecting() override
        {
            if (m_connecting)
                return;
            m_connecting = true;
            m_facility.postMessage(QStringLiteral("正在连接 [%1]").arg(place()), m_snapshot);
        }

        void requestSent(std::string_view headerText) override
        {
            if (!connected) {
                connected = true;
                m_facility.postMessage(QStringLiteral("连接 [%1]成功").arg(place()), m_snapshot);
            }
            m_facility.postMessage(fromGbk(headerText), m_snapshot);
        }

        bool headerLine(std::string_view line) override
        {
            // A status line opens a new header block, so an interim answer's headers do not count
            // against the final one's. A block of exactly 16384 bytes still passes.
            if (line.starts_with("HTTP/"))
                m_headerBytes = 0;
            m_headerBytes += line.size();
            if (m_headerBytes > maxHeaderBytes) {
                m_snapshot.failure = "HTTP返回头部信息过长";
                m_facility.postMessage(QStringLiteral("HTTP返回头部信息过长"), m_snapshot);
                refused = true;
                return false;
            }
            return true;
        }

        BodyDecision answerArrived(const transfer::Answer& answer) override
        {
            m_facility.postMessage(fromGbk(answer.headerBlock), m_snapshot);
            status = answer.status;
            if (status >= 200 && status < 300)
                return BodyDecision::Keep;
            // A redirect is no refusal: `refused` stays false, so exchange goes on to look for the
            // new address.
            if (status >= 300 && status < 400)
                return BodyDecision::Skip;
            m_snapshot.failure = transfer::statusReason(status);
            if (status == 400 || status == 403 || status == 404)
                m_facility.postMessage(QStringLiteral("出现错误"), m_snapshot);
            else
                m_facility.postMessage(QStringLiteral("暂时不支持的返回, 返回号[%1]").arg(status), m_snapshot);
            refused = true;
            return BodyDecision::Stop;
        }

        // The local file is made the announced length before report 3, so that its
        // size already tells the whole page's length.
        void bodyStarted(long long, const transfer::Answer& answer) override
        {
            // Without an announced length the file keeps its size and the total is reported as 0.
            // A failed resize is ignored and the download goes on.
            const long long length = answer.contentLength;
            if (length > 0) {
                std::error_code error;
                std::filesystem::resize_file(std::filesystem::path(m_task.localFile), std::uintmax_t(length), error);
            }
            m_snapshot.total = length > 0 ? length : 0;
            m_snapshot.done = 0;
            bodyAccepted = true;
            m_facility.postStatus(TransferStarted, m_snapshot);
        }

        // One progress report per block of the task's block size.
        bool received(std::string_view bytes) override
        {
            if (m_facility.stopRequested)
                return false;
            // At least 1, or the loop would never advance. With 20480, a piece of 50000 bytes
            // gives three reports, at 20480, 40960 and 50000 more than before; the remainder is
            // not carried into the next piece.
            const size_t blockSize = size_t(std::max(1, m_task.blockSize));
            for (size_t offset = 0; offset < bytes.size(); offset += blockSize) {
                m_snapshot.done += std::min(blockSize, bytes.size() - offset);
                m_facility.postStatus(BlockReceived, m_snapshot);
            }
            return true;
        }

        bool connected = false;
        bool bodyAccepted = false;
        bool refused = false; // the exchange was broken off on purpose; its message is out
        long status = 0;

    private:
        Private& m_facility;
        const FetchTaskDescription& m_task;
        Snapshot& m_snapshot;
        Endpoint m_endpoint;
        bool m_connecting = false;
        size_t m_headerBytes = 0;
    };

    void postMessage(const QString& text, const Snapshot& snapshot)
    {
        reports.post([this, text, snapshot] { deliverMessage(text, snapshot); });
    }

    void postStatus(Report kind, const Snapshot& snapshot)
    {
        reports.post([this, kind, snapshot] { deliverStatus(kind, snapshot); });
    }

    // Makes one request for `url` and leaves the reason for a failure in snapshot.failure. The
    // checks after the transfer go by precedence: a stop, then a refusal by the Hop, then the
    // transfer's own outcome, and last the status.
    Outcome exchange(const std::string& url, const FetchTaskDescription& task, Snapshot& snapshot, std::string& next)
    {
        Endpoint endpoint;
        if (!endpointOf(url, endpoint)) {
            snapshot.failure = "地址无效";
            return Outcome::Failed;
        }
        postMessage(QStringLiteral("正在解析域名 [%1]").arg(QString::fromStdString(endpoint.host)), snapshot);

        transfer::Request request;
        request.address = url;
        request.targetFile = std::filesystem::path(task.localFile);
        request.maxRedirects = 0; // each hop is logged and made by the attempt
        // Every page gets its own connection, so the log shows each connect.
        request.freshConnection = true;
        request.connectTimeoutMs = std::max(1, task.connectTimeoutMs);
        request.stallTimeoutMs = std::max(1000, task.receiveTimeoutMs);
        request.maxBytesPerSecond = task.speedLimit;
        request.headerText = "Accept: */*\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n";
        request.traceRequests = true;

        Hop hop(*this, task, snapshot, endpoint);
        const transfer::Result result = transfer::run(request, &hop, &abort);
        // A hop without an answer leaves an earlier status in place, so the result carries the
        // last one received.
        if (hop.status != 0)
            lastStatus = hop.status;

        // An abort also comes back as a transfer that did not complete; testing the flag first
        // keeps it from being logged and retried as a failure.
        if (stopRequested)
            return Outcome::Stopped;
        // The Hop has already set the failure text and posted its message; going on would
        // overwrite the text.
        if (hop.refused)
            return Outcome::Failed;
        snapshot.failure = transfer::failureReason(result);
        if (result.outcome == transfer::Outcome::CannotWriteFile)
            return Outcome::Failed;
        switch (result.outcome) {
        case transfer::Outcome::NameNotResolved:
            postMessage(QStringLiteral("解析域名 [%1]出错").arg(QString::fromStdString(endpoint.host)), snapshot);
            return Outcome::Failed;
        case transfer::Outcome::CannotConnect:
            postMessage(QStringLiteral("连接 [%1]失败").arg(hop.place()), snapshot);
            return Outcome::Failed;
        case transfer::Outcome::TimedOut:
            // Once a request went out the connection stood, so a later timeout gets no connect
            // message and shows only in snapshot.failure.
            if (!hop.connected)
                postMessage(QStringLiteral("连接 [%1]超时").arg(hop.place()), snapshot);
            return Outcome::Failed;
        case transfer::Outcome::SendFailed:
            postMessage(QStringLiteral("发送请求失败"), snapshot);
            return Outcome::Failed;
        default:
            break;
        }
        if (hop.status >= 300 && hop.status < 400) {
            if (!result.redirectAddress.empty()) {
                next = result.redirectAddress;
                postMessage(QStringLiteral("重定向到 [%1]").arg(fromGbk(next)), snapshot);
                return Outcome::Complete;
            }
            snapshot.failure = transfer::statusReason(hop.status);
            postMessage(QStringLiteral("暂时不支持的返回, 返回号[%1]").arg(hop.status), snapshot);
            return Outcome::Failed;
        }
        if (result.outcome == transfer::Outcome::Completed && !hop.bodyAccepted && snapshot.failure.empty())
            snapshot.failure = transfer::statusReason(hop.status);
        return result.outcome == transfer::Outcome::Completed && hop.bodyAccepted ? Outcome::Complete : Outcome::Failed;
    }

    // One attempt: the address and the redirects it leads to.
    Outcome attempt(const std::string& address, const FetchTaskDescription& task, Snapshot& snapshot)
    {
        std::string url = address;
        for (int hops = 0; hops <= maxRedirects; ++hops) {
            std::string next;
            const Outcome outcome = exchange(url, task, snapshot, next);
            if (outcome != Outcome::Complete || next.empty())
                return outcome;
            url = encodeAddressBytes(next);
        }
        return Outcome::Failed;
    }

    // The worker's whole job, on its own copy of the task. Each attempt begins again at the
    // original address, not at the last redirect, and the job ends by posting one deliverEnd.
    void run(const FetchTaskDescription task)
    {
        Snapshot snapshot;
        const std::string address = encodeAddressBytes(task.sourceAddress);
        Outcome outcome = Outcome::Failed;
        while (!stopRequested) {
            snapshot.failure.clear();
            outcome = attempt(address, task, snapshot);
            if (outcome != Outcome::Failed)
                break;
            if (stopRequested || snapshot.retries >= maxRetries)
                break;
            // The count goes up before its message, so the message of the fifth retry reads 5.
            ++snapshot.retries;
            const int pause = retryPauseSeconds.load();
            postMessage(QStringLiteral("等待%1秒后重试").arg(pause), snapshot);
            std::unique_lock lock(pauseMutex);
            // Sleeps the pause out unless stop() wakes it. The predicate is tested before
            // sleeping, so a stop that came just before returns at once, and the loop condition
            // then ends the run.
            pauseWake.wait_for(lock, std::chrono::seconds(pause), [this] { return stopRequested.load(); });
        }
        // Shared, so that copying the posted closure copies a pointer and not the whole body.
        auto result = std::make_shared<FetchResult>();
        result->address = task.sourceAddress;
        // A stop wins over success: a page that arrived whole just before it still ends as
        // stopped, with `complete` false.
        result->stopped = stopRequested || outcome == Outcome::Stopped;
        result->complete = !result->stopped && outcome == Outcome::Complete;
        result->status = lastStatus;
        result->error = result->complete ? std::string() : result->stopped ? std::string("已取消") : snapshot.failure;
        result->body = readLocalFile(task.localFile);
        result->done = snapshot.done;
        result->retries = snapshot.retries;
        result->total = snapshot.total;
        reports.post([this, result] { deliverEnd(*result); });
    }

    static std::string readLocalFile(const std::string& path)
    {
        std::ifstream file(std::filesystem::path(path), std::ios::binary | std::ios::ate);
        if (!file)
            return {};
        // The file was opened at its end, so the position is its size; a failed tellg gives -1 and
        // returns empty as well.
        const std::streamoff size = file.tellg();
        if (size <= 0)
            return {};
        std::string text(static_cast<size_t>(size), '\0');
        file.seekg(0);
        file.read(text.data(), size);
        text.resize(static_cast<size_t>(file.gcount()));
        return text;
    }

    // User-interface side -----------------------------------------------------

    static FetchProgress stepOf(int kind, const Snapshot& snapshot)
    {
        FetchProgress step;
        step.kind = kind;
        step.done = snapshot.done;
        step.retries = snapshot.retries;
        step.total = snapshot.total;
        step.failure = snapshot.failure;
        return step;
    }

    void deliverMessage(const QString& text, const Snapshot& snapshot)
    {
        // Once stopped, what the transfer said meanwhile no longer concerns anyone.
        if (stopSeen)
            return;
        FetchProgress step = stepOf(StepMessage, snapshot);
        step.message = text;
        emit q->progress(step);
    }

    void deliverStatus(Report kind, const Snapshot& snapshot)
    {
        if (stopSeen)
            return;
        emit q->progress(stepOf(kind, snapshot));
    }

    void deliverEnd(const FetchResult& result)
    {
        // Sent whether or not stopSeen is set, so a stopped task gets its answer too.
        emit q->finished(result);
        // Idle only now that every handler of the result has returned.
        stopSeen = false;
        busy = false;
    }

    FetchFacility* q;
    transfer::AbortSignal abort;
    std::mutex pauseMutex;
    std::condition_variable pauseWake;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> busy { false };
    std::atomic<int> retryPauseSeconds { 5 };
    long lastStatus = 0; // the transfer's thread only
    // The delivering side's own mark of a stop, which filters queued reports; the worker goes by
    // stopRequested instead.
    bool stopSeen = false;
    transfer::ReportQueue reports;
    // Last: the task's thread is joined before what it uses goes.
    transfer::Workers worker;
};

FetchFacility::FetchFacility(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
}

FetchFacility::~FetchFacility()
{
    // Without the stop, joinAll could wait through all remaining retries and pauses.
    stop();
    d->worker.joinAll();
}

int FetchFacility::addTask(const FetchTaskDescription& task)
{
    if (d->busy)
        return 0;
    Endpoint endpoint;
    if (!isWebAddress(task.sourceAddress) || task.localFile.empty()
        || !endpointOf(encodeAddressBytes(task.sourceAddress), endpoint))
        return 0;
    // Reset before the thread starts: run tests stopRequested at once, and performTransfer leaves
    // its loop before the first step if the signal is still fired.
    d->stopRequested = false;
    d->abort.reset();
    d->stopSeen = false;
    d->lastStatus = 0;
    d->busy = true;
    d->worker.start([this, task] { d->run(task); });
    return 1;
}

// Only asks for the end and returns without waiting; the worker still posts the result. When idle
// it does nothing.
void FetchFacility::stop()
{
    if (!d->busy)
        return;
    d->stopSeen = true;
    {
        // Setting the flag under the mutex closes the gap between the worker's test of the
        // predicate and its falling asleep. A wake-up landing in that gap would be lost and the
        // pause would run its full length.
        std::lock_guard lock(d->pauseMutex);
        d->stopRequested = true;
    }
    d->pauseWake.notify_all();
    // Comes after stopRequested is set, so the exchange whose transfer it breaks off already sees
    // the stop.
    d->abort.abort();
}

bool FetchFacility::isTransferring() const { return d->busy; }

// Negative values become 0, which retries without waiting; run reads the value anew before each
// pause.
void FetchFacility::setRetryPauseSeconds(int seconds) { d->retryPauseSeconds = std::max(0, seconds); }
