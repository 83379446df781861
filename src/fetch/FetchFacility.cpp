/*
 * Downloads one page at a time into a local file on a worker thread and reports progress on the
 * object's own thread. addTask starts run(), which makes attempts with pauses between them; an
 * attempt is a chain of exchanges, one for each redirect, whose libcurl callbacks write the file
 * and make the reports. Reports carry copies of the counters through a queue, so doneLength and
 * its companions describe the report being delivered, not the worker's latest state. The facility
 * stays busy until the handlers of TaskEnded have returned, and addTask refuses a new task until
 * then.
 */
#include "fetch/FetchFacility.h"

#include "core/Addresses.h"
#include "core/Gbk.h"
#include "fetch/CurlSupport.h"

#include <QMetaObject>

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

using namespace fetchsupport;

namespace {

constexpr int maxRetries = 20;
constexpr int maxRedirects = 10;
// A response whose header block grows beyond this is not a page we can use.
constexpr size_t maxHeaderBytes = 16384;

struct Snapshot {
    long long done = 0;
    int retries = 0;
    long long total = 0;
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

// Takes the first Content-Length line, in upper or lower case, and gives -1 when there is none.
// The name with its colon is 15 characters long; strtoll skips the blank after it and stops at the
// carriage return, so "Content-Length: 5120" gives 5120.
long long announcedLength(std::string_view headerBlock)
{
    size_t start = 0;
    while (start < headerBlock.size()) {
        size_t end = headerBlock.find('\n', start);
        if (end == std::string_view::npos)
            end = headerBlock.size();
        const std::string_view line = headerBlock.substr(start, end - start);
        if (startsWithNoCase(line, "Content-Length:"))
            return std::strtoll(std::string(line.substr(15)).c_str(), nullptr, 10);
        start = end + 1;
    }
    return -1;
}

// Complete also covers a redirect, which exchange() marks by filling its next argument. Only
// Failed leads to a retry.
enum class Outcome { Complete, Failed, Stopped };

} // namespace

struct FetchFacility::Private {
    explicit Private(FetchFacility* owner)
        : q(owner)
    {
    }

    // Worker side ------------------------------------------------------------

    // State of one request/response exchange (one hop of a redirect chain).
    struct Hop {
        Private* facility = nullptr;
        const FetchTaskDescription* task = nullptr;
        Snapshot* snapshot = nullptr;
        Endpoint endpoint;
        std::string headerBlock;
        int status = 0;
        bool connecting = false;
        bool connected = false;
        bool headersDone = false;
        bool acceptingBody = false;
        bool refused = false; // the exchange was broken off on purpose; its message is out
        FILE* file = nullptr;
    };

    void postMessage(const QString& text, const Snapshot& snapshot)
    {
        post([this, text, snapshot] { deliverMessage(text, snapshot); });
    }

    void postStatus(int kind, const Snapshot& snapshot)
    {
        post([this, kind, snapshot] { deliverStatus(kind, snapshot); });
    }

    // Reports wait in one queue, in the order they were made, for the user-interface
    // thread. A fast transfer makes a report per 1000 bytes far quicker than the page can
    // show them; handing them over in slices of a few milliseconds keeps the window's own
    // events and timers going meanwhile.
    void post(std::function<void()> report)
    {
        std::lock_guard lock(reportMutex);
        reports.push_back(std::move(report));
        // One pending drain serves the whole queue. The flag changes under the same lock as the
        // queue, so a report added just after the drain found it empty gets a new drain and is not
        // left lying.
        if (!drainPosted) {
            drainPosted = true;
            QMetaObject::invokeMethod(
                q, [this] { drainReports(); }, Qt::QueuedConnection);
        }
    }

    void drainReports()
    {
        constexpr auto slice = std::chrono::milliseconds(4);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            std::function<void()> report;
            {
                std::lock_guard lock(reportMutex);
                if (reports.empty()) {
                    drainPosted = false;
                    return;
                }
                // The time is checked between reports, so one slow handler can overrun the 4
                // milliseconds. drainPosted stays true here because the next drain is already
                // queued.
                if (std::chrono::steady_clock::now() - start >= slice) {
                    QMetaObject::invokeMethod(
                        q, [this] { drainReports(); }, Qt::QueuedConnection);
                    return;
                }
                report = std::move(reports.front());
                reports.pop_front();
            }
            // Runs after the lock has been released, so a slow handler does not hold up the worker
            // in post().
            report();
        }
    }

    static int markConnecting(void* data, curl_socket_t, curlsocktype)
    {
        auto* hop = static_cast<Hop*>(data);
        // libcurl can open more than one socket for an exchange, for instance one for IPv6 and one
        // for IPv4; only the first is reported.
        if (!hop->connecting) {
            hop->connecting = true;
            hop->facility->postMessage(QStringLiteral("正在连接 [%1:%2]")
                                           .arg(QString::fromStdString(hop->endpoint.host))
                                           .arg(hop->endpoint.port),
                *hop->snapshot);
        }
        return CURL_SOCKOPT_OK;
    }

    // Called for all that libcurl traces while CURLOPT_VERBOSE is on. Outgoing request headers are
    // the sign used for a standing connection, since they are sent only after the connect and the
    // TLS handshake. The data has no closing zero, so its size has to go along.
    static int traceRequest(CURL*, curl_infotype type, char* data, size_t size, void* user)
    {
        auto* hop = static_cast<Hop*>(user);
        if (type != CURLINFO_HEADER_OUT)
            return 0;
        if (!hop->connected) {
            hop->connected = true;
            hop->facility->postMessage(QStringLiteral("连接 [%1:%2]成功")
                                           .arg(QString::fromStdString(hop->endpoint.host))
                                           .arg(hop->endpoint.port),
                *hop->snapshot);
        }
        hop->facility->postMessage(fromGbk(std::string_view(data, size)), *hop->snapshot);
        return 0;
    }

    // Gets one header line for each call. A line starting with "HTTP/" opens a new block, so an
    // interim answer such as 100 does not mix with the final one; the empty line closes the block,
    // and the status then decides what follows. Returning anything but the line's length makes
    // libcurl break off the transfer.
    static size_t receiveHeaderLine(char* data, size_t size, size_t count, void* user)
    {
        auto* hop = static_cast<Hop*>(user);
        Private* facility = hop->facility;
        const size_t length = size * count;
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            hop->headerBlock.clear();
            const size_t blank = line.find(' ');
            // From "HTTP/1.1 404 Not Found" the three characters after the first blank give 404. A
            // status line without a blank gives 0, which ends below as an unsupported answer.
            hop->status
                = blank == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(blank + 1, 3)).c_str());
        }
        hop->headerBlock.append(line);
        if (hop->headerBlock.size() > maxHeaderBytes) {
            facility->postMessage(QStringLiteral("HTTP返回头部信息过长"), *hop->snapshot);
            hop->refused = true;
            return 0;
        }
        if (line != "\r\n" && line != "\n")
            return length;

        facility->postMessage(fromGbk(hop->headerBlock), *hop->snapshot);
        if (hop->status >= 100 && hop->status < 200)
            return length;
        hop->headersDone = true;
        if (hop->status >= 200 && hop->status < 300)
            return facility->startLocalFile(*hop) ? length : 0;
        if (hop->status >= 300 && hop->status < 400)
            return length;
        if (hop->status == 400 || hop->status == 403 || hop->status == 404)
            facility->postMessage(QStringLiteral("出现错误"), *hop->snapshot);
        else
            facility->postMessage(QStringLiteral("暂时不支持的返回, 返回号[%1]").arg(hop->status), *hop->snapshot);
        hop->refused = true;
        return 0;
    }

    // Creates the local file at the announced length before report 3, so that its
    // size already tells the whole page's length.
    bool startLocalFile(Hop& hop)
    {
        const long long length = announcedLength(hop.headerBlock);
        // Mode "wb" empties the file, so a retry starts the page again from its beginning and does
        // not add to what an earlier attempt left.
        hop.file = std::fopen(hop.task->localFile.c_str(), "wb");
        if (!hop.file) {
            hop.refused = true;
            return false;
        }
        if (length > 0) {
            std::error_code error;
            // Enlarging the file does not move the write position, which is still 0. If it fails,
            // the file simply grows as blocks are written. After a broken transfer the file's size
            // is no measure of what arrived; the snapshot's done is.
            std::filesystem::resize_file(std::filesystem::path(hop.task->localFile), std::uintmax_t(length), error);
        }
        hop.snapshot->total = length > 0 ? length : 0;
        hop.snapshot->done = 0;
        hop.acceptingBody = true;
        postStatus(TransferStarted, *hop.snapshot);
        return true;
    }

    static size_t receiveBody(char* data, size_t size, size_t count, void* user)
    {
        auto* hop = static_cast<Hop*>(user);
        Private* facility = hop->facility;
        const size_t length = size * count;
        // Bodies of redirects and refusals are not the page.
        if (!hop->acceptingBody)
            return length;
        if (facility->stopRequested)
            return 0;
        const size_t blockSize = size_t(std::max(1, hop->task->blockSize));
        // libcurl hands over pieces of its own size, which are cut into blocks here: with a
        // blockSize of 1000, a piece of 2500 bytes gives three reports, with done grown by 1000,
        // 2000 and 2500. The last block of a piece may be short.
        for (size_t offset = 0; offset < length; offset += blockSize) {
            const size_t piece = std::min(blockSize, length - offset);
            if (std::fwrite(data + offset, 1, piece, hop->file) != piece) {
                hop->refused = true;
                return 0;
            }
            hop->snapshot->done += piece;
            facility->postStatus(BlockReceived, *hop->snapshot);
        }
        return length;
    }

    Outcome exchange(const std::string& url, const FetchTaskDescription& task, Snapshot& snapshot, std::string& next)
    {
        Hop hop;
        hop.facility = this;
        hop.task = &task;
        hop.snapshot = &snapshot;
        if (!endpointOf(url, hop.endpoint))
            return Outcome::Failed;
        postMessage(QStringLiteral("正在解析域名 [%1]").arg(QString::fromStdString(hop.endpoint.host)), snapshot);

        EasyHandle easy(curl_easy_init());
        if (!easy)
            return Outcome::Failed;
        CURL* handle = easy.get();
        applyWebDefaults(handle);
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        // Every page gets its own connection, so the log shows each connect.
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, task.connectTimeoutMs)));
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // The option counts whole seconds: 18500 gives 18, while 500 would give 0, which switches
        // the check off, and is therefore raised to 1.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(std::max(1, task.receiveTimeoutMs / 1000)));
        if (task.speedLimit > 0)
            curl_easy_setopt(handle, CURLOPT_MAX_RECV_SPEED_LARGE, curl_off_t(task.speedLimit));

        curl_slist* list = curl_slist_append(nullptr, "Accept: */*");
        list = curl_slist_append(list, "Cache-Control: no-cache");
        list = curl_slist_append(list, "Pragma: no-cache");
        HeaderList headers(list);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);

        curl_easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, markConnecting);
        curl_easy_setopt(handle, CURLOPT_SOCKOPTDATA, &hop);
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, traceRequest);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &hop);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, receiveHeaderLine);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &hop);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receiveBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &hop);

        const CURLcode result = performTransfer(handle, &abort);
        // Closed before an outcome is returned, so the buffered end of the page has been written
        // out when run() reads the file.
        if (hop.file)
            std::fclose(hop.file);

        // Asked first, because a stop also makes the transfer return an error, and that must not
        // be taken for a failure of the connection.
        if (stopRequested)
            return Outcome::Stopped;
        if (hop.refused)
            return Outcome::Failed;
        const QString place
            = QStringLiteral("%1:%2").arg(QString::fromStdString(hop.endpoint.host)).arg(hop.endpoint.port);
        switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
            postMessage(QStringLiteral("解析域名 [%1]出错").arg(QString::fromStdString(hop.endpoint.host)), snapshot);
            return Outcome::Failed;
        case CURLE_COULDNT_CONNECT:
            postMessage(QStringLiteral("连接 [%1]失败").arg(place), snapshot);
            return Outcome::Failed;
        case CURLE_OPERATION_TIMEDOUT:
            if (!hop.connected)
                postMessage(QStringLiteral("连接 [%1]超时").arg(place), snapshot);
            return Outcome::Failed;
        case CURLE_SEND_ERROR:
            postMessage(QStringLiteral("发送请求失败"), snapshot);
            return Outcome::Failed;
        default:
            break;
        }
        if (hop.headersDone && hop.status >= 300 && hop.status < 400) {
            char* location = nullptr;
            // libcurl works out the absolute target, also from a relative Location line. The
            // string belongs to the handle, so it is copied into next before the handle is freed.
            curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
            if (location && *location) {
                next = location;
                postMessage(QStringLiteral("重定向到 [%1]").arg(fromGbk(next)), snapshot);
                return Outcome::Complete;
            }
            postMessage(QStringLiteral("暂时不支持的返回, 返回号[%1]").arg(hop.status), snapshot);
            return Outcome::Failed;
        }
        return result == CURLE_OK && hop.acceptingBody ? Outcome::Complete : Outcome::Failed;
    }

    // One attempt: the address and the redirects it leads to.
    Outcome attempt(const std::string& address, const FetchTaskDescription& task, Snapshot& snapshot)
    {
        std::string url = address;
        // Hops 0 to 10 allow the first address and 10 redirects, 11 exchanges in all. A longer
        // chain, or a circle of redirects, counts as a failed attempt.
        for (int hops = 0; hops <= maxRedirects; ++hops) {
            std::string next;
            const Outcome outcome = exchange(url, task, snapshot, next);
            if (outcome != Outcome::Complete || next.empty())
                return outcome;
            url = encodeAddressBytes(next);
        }
        return Outcome::Failed;
    }

    void run(const FetchTaskDescription task)
    {
        Snapshot snapshot;
        const std::string address = encodeAddressBytes(task.sourceAddress);
        while (!stopRequested) {
            if (attempt(address, task, snapshot) != Outcome::Failed)
                break;
            if (stopRequested || snapshot.retries >= maxRetries)
                break;
            // The count goes up before its message, so the message of the fifth retry reads 5.
            ++snapshot.retries;
            const int pause = retryPauseSeconds.load();
            postMessage(QStringLiteral("等待%1秒后重试").arg(pause), snapshot);
            std::unique_lock lock(pauseMutex);
            // Waits for the pause to pass or for stop() to wake it. The condition is tested before
            // the first wait, so a stop that came earlier ends the pause at once.
            pauseWake.wait_for(lock, std::chrono::seconds(pause), [this] { return stopRequested.load(); });
        }
        // Reached after success, failure and stop alike, so an accepted task ends with one
        // TaskEnded. The file is read on the worker, which keeps a large page from holding up the
        // window.
        auto content = std::make_shared<std::string>(readLocalFile(task.localFile));
        // The text is there only while the handlers of TaskEnded run. A handler that wants it has
        // to call takeLocalFileContent during that time; what is not taken is dropped afterwards.
        post([this, snapshot, content] {
            endedFileContent = std::move(*content);
            deliverStatus(TaskEnded, snapshot);
            endedFileContent.clear();
            endedFileContent.shrink_to_fit();
        });
    }

    static std::string readLocalFile(const std::string& path)
    {
        std::ifstream file(std::filesystem::path(path), std::ios::binary | std::ios::ate);
        if (!file)
            return {};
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

    void deliverMessage(const QString& text, const Snapshot& snapshot)
    {
        // Once stopped, what the transfer said meanwhile no longer concerns anyone.
        if (stopSeen)
            return;
        current = snapshot;
        emit q->message(text);
    }

    void deliverStatus(int kind, const Snapshot& snapshot)
    {
        // TaskEnded gets through even after a stop, because its delivery is what makes the
        // facility idle again.
        if (stopSeen && kind != TaskEnded)
            return;
        current = snapshot;
        emit q->status(kind);
        if (kind == TaskEnded) {
            // Idle only now that every handler of the ended report has returned.
            current = {};
            stopSeen = false;
            busy = false;
        }
    }

    FetchFacility* q;
    std::thread worker;
    AbortSignal abort;
    std::mutex pauseMutex;
    std::condition_variable pauseWake;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> busy { false };
    std::atomic<int> retryPauseSeconds { 5 };
    std::string endedFileContent;
    std::mutex reportMutex;
    std::deque<std::function<void()>> reports;
    bool drainPosted = false;
    Snapshot current;
    bool stopSeen = false;
};

FetchFacility::FetchFacility(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    ensureCurlReady();
}

// The worker uses the private data until it returns, so it has to be joined before that data goes.
// stop() comes first to cut a transfer or a retry pause short; without it the join could last
// through all the remaining retries.
FetchFacility::~FetchFacility()
{
    stop();
    if (d->worker.joinable())
        d->worker.join();
}

std::string FetchFacility::takeLocalFileContent() { return std::exchange(d->endedFileContent, std::string()); }

// Returns 1 when the task was taken, and 0 when another is still under way, when the address is
// not a web address with a host, or when no local file is named.
int FetchFacility::addTask(const FetchTaskDescription& task)
{
    if (d->busy)
        return 0;
    Endpoint endpoint;
    if (!isWebAddress(task.sourceAddress) || task.localFile.empty()
        || !endpointOf(encodeAddressBytes(task.sourceAddress), endpoint))
        return 0;
    // The previous worker has posted its last report, so this does not wait for long.
    if (d->worker.joinable())
        d->worker.join();
    // Reset only after the old worker has been joined, which might still read these flags, and
    // before the new one starts, which tests stopRequested at once.
    d->stopRequested = false;
    d->abort.reset();
    d->stopSeen = false;
    d->current = {};
    d->busy = true;
    d->worker = std::thread([this, task] { d->run(task); });
    return 1;
}

long long FetchFacility::doneLength() const { return d->current.done; }

int FetchFacility::retryCount() const { return d->current.retries; }

long long FetchFacility::totalLength() const { return d->current.total; }

void FetchFacility::stop()
{
    if (!d->busy)
        return;
    // From here on, messages and block reports still in the queue are dropped on delivery, while
    // busy stays true until TaskEnded has been handled.
    d->stopSeen = true;
    {
        // The flag is set under the mutex the pause waits on. Otherwise it could change between
        // the worker's test and its wait, and the wake-up would be lost.
        std::lock_guard lock(d->pauseMutex);
        d->stopRequested = true;
    }
    d->pauseWake.notify_all();
    // Comes after stopRequested is set, so that the exchange it breaks off finds the flag and ends
    // as Stopped.
    d->abort.abort();
}

bool FetchFacility::isTransferring() const { return d->busy; }

void FetchFacility::setRetryPauseSeconds(int seconds) { d->retryPauseSeconds = std::max(0, seconds); }
