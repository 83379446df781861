/*
 * Fetches one web file on a worker thread into a .tmp beside the target and puts it in place once
 * the body is complete, resuming from the length of an existing .tmp when asked. StartFileDownload
 * claims the program-wide flag, opens the .tmp, starts the thread and then blocks on a promise
 * until the server's answer is accepted or the start has failed. On the worker, runTransfer drives
 * libcurl: onHeader collects the figures of each answer, decide judges them, and onBody writes the
 * data. Progress and the end are queued to the thread of the FileDownload object, so the handler
 * and the finished signal run there. Stopping works through one atomic flag that the libcurl
 * callbacks poll.
 */
#include "batchdownload/FileDownload.h"

#include "core/Addresses.h"
#include "fetch/CurlSupport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

// One download at a time for the whole program, whichever object starts it.
std::atomic<bool> g_running { false };

constexpr long kReceiveBufferBytes = 512 * 1024;
// Received blocks gather in this stdio buffer, so a full disk may show only at the flush that ends
// the transfer, not at the fwrite that took the data.
constexpr size_t kFileBufferBytes = 1 << 20;

using fetchsupport::startsWithNoCase;

// Skips spaces, reads digits and leaves the position on the first character after them, so a
// caller can go on to the separator. Returns -1 when no digit is there, which the callers keep as
// "not given"; a real 0 stays distinct from it.
long long parseNumber(std::string_view text, size_t& at)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return -1;
    long long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return value;
}

// Append mode keeps what the file holds and creates it if missing; the other mode empties it.
// Windows paths are wide strings, hence the separate call.
std::FILE* openFile(const std::filesystem::path& path, bool append)
{
#ifdef _WIN32
    return _wfopen(path.c_str(), append ? L"ab" : L"wb");
#else
    return std::fopen(path.c_str(), append ? "ab" : "wb");
#endif
}

} // namespace

// Combines the part already on disk with the part received in this run. With 1000000 bytes on
// disk, 3000000 announced and 500000 received in 2 seconds, the total is 4000000, the percent 37
// (37.5 cut off) and the speed 244 KiB per second. The speed counts only received bytes, so a
// resumed part does not inflate it; a zero total or zero time gives 0 instead of a division by
// zero.
ProgressFigures progressFigures(long long startLength, long long announced, long long received, double seconds)
{
    ProgressFigures figures;
    figures.total = startLength + announced;
    figures.soFar = startLength + received;
    figures.percent = figures.total > 0 ? static_cast<int>(figures.soFar * 100 / figures.total) : 0;
    figures.speed = seconds > 0 ? static_cast<int>(std::lround(static_cast<double>(received) / seconds / 1024.0)) : 0;
    return figures;
}

// The state of one run, held jointly by the worker, Private::current and the queued reports, so it
// outlives whichever of them finishes first. Once the thread has started, the file and the
// counters belong to the worker alone; the atomic stopped flag is what other threads may set.
struct FileDownload::Transfer {
    // Pending after a request means that no final header block was judged, as when the connection
    // failed. Retry spends another attempt, while Accepted, Refused and AlreadyComplete end the
    // attempts.
    enum class Decision { Pending, Accepted, Retry, Refused, AlreadyComplete };
    using Refusal = FileDownload::Refusal;

    ProgressHandler handler;
    std::string address;
    std::filesystem::path savePath;
    std::filesystem::path tmpPath;
    int attempts = 1;
    int timeoutSeconds = 20;

    std::FILE* file = nullptr;
    // Lent to the open file by setvbuf, so it must live until that file is closed.
    std::unique_ptr<char[]> fileBuffer;
    long long offset = 0; // length of the .tmp when this run began
    // Body bytes of the accepted answer, not the size of the whole file: a resume at 600 of 1000
    // bytes announces 400. -1 means unknown.
    long long announced = -1;
    long long received = 0;
    // Starts at -1 so that the first block is reported even at 0 percent.
    int lastPercent = -1;
    bool writeFailed = false;
    std::chrono::steady_clock::time_point began;

    // Per answer of the server (a redirect starts a new one).
    long long contentLength = -1;
    long long rangeStart = -1;
    long long rangeEnd = -1;
    long long rangeTotal = -1;
    bool hasLocation = false;
    Decision decision = Decision::Pending;
    Refusal refusal = Refusal::CannotOpenAddress; // why a Refused decision was taken

    std::atomic<bool> stopped { false };
    std::promise<Refusal> started;
    bool startSettled = false;

    FileDownload* owner = nullptr;
    CURL* curl = nullptr;

    // A promise can be set only once, and a second set_value would throw. The flag lets onHeader
    // settle an accepted start and runTransfer call this again at the end without harm.
    void settleStart(Refusal why)
    {
        if (!startSettled) {
            startSettled = true;
            started.set_value(why);
        }
    }

    // A .tmp that must start again but cannot be opened ends the download.
    Decision restartEmpty()
    {
        if (reopenEmpty())
            return Decision::Retry;
        refusal = Refusal::CannotWriteFile;
        return Decision::Refused;
    }

    // Closes the file before opening it again, since the buffer is reused and must not serve two
    // open files. The offset drops to 0 with the content, so the next request asks for no range.
    bool reopenEmpty()
    {
        if (file)
            std::fclose(file);
        file = openFile(tmpPath, false);
        if (file)
            std::setvbuf(file, fileBuffer.get(), _IOFBF, kFileBufferBytes);
        offset = 0;
        return file != nullptr;
    }

    [[nodiscard]] ProgressFigures figures() const
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        return progressFigures(offset, announced, received, seconds);
    }

    // Called at the end of each answer's header block: whether this answer's body
    // can be written into the .tmp as it stands.
    Decision decide(long code)
    {
        if (code == 206) {
            // Appending is right only if the part begins exactly where the .tmp ends.
            if (rangeStart != offset) {
                // Some other part of the file: start the .tmp again and ask for the whole file.
                return restartEmpty();
            }
            // Without a Content-Length the range itself gives the size, both ends included:
            // 600-999 is 999 - 600 + 1 = 400 bytes.
            announced = contentLength >= 0 ? contentLength : (rangeEnd >= rangeStart ? rangeEnd - rangeStart + 1 : -1);
            return announced >= 0 ? Decision::Accepted : Decision::Retry;
        }
        if (code == 200) {
            // A server that ignores the range sends the whole file: appending it would corrupt the .tmp.
            if (offset > 0 && !reopenEmpty()) {
                refusal = Refusal::CannotWriteFile;
                return Decision::Refused;
            }
            // An answer without a length is not accepted, because neither the total nor the
            // percent could be worked out.
            announced = contentLength;
            return announced >= 0 ? Decision::Accepted : Decision::Retry;
        }
        if (code == 416 && offset > 0) {
            // A range that starts at the file's size: the .tmp already holds all of it.
            if (rangeTotal == offset) {
                announced = 0;
                return Decision::AlreadyComplete;
            }
            return restartEmpty();
        }
        refusal = Refusal::CannotOpenAddress;
        return Decision::Refused;
    }

    // libcurl calls this once per header line. Returning less than the given length makes it abort
    // the request, which is how every decision other than Accepted skips the body.
    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t length = size * count;
        const std::string_view line(data, length);
        if (startsWithNoCase(line, "http/")) {
            // A status line opens a new answer, so figures from a redirect or an earlier attempt
            // must not leak into it.
            t->contentLength = t->rangeStart = t->rangeEnd = t->rangeTotal = -1;
            t->hasLocation = false;
            return length;
        }
        if (line == "\r\n" || line == "\n") {
            long code = 0;
            curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
            if (code < 200 || (code >= 300 && code < 400 && t->hasLocation))
                return length; // an interim answer, or a redirect that libcurl follows
            t->decision = t->decide(code);
            if (t->decision != Decision::Accepted)
                return 0; // ends this request
            // Releases the caller waiting in StartFileDownload as soon as the headers are
            // accepted, before any body data is written.
            t->settleStart(Refusal::None);
            return length;
        }
        if (startsWithNoCase(line, "content-length:")) {
            size_t at = 15;
            t->contentLength = parseNumber(line, at);
        } else if (startsWithNoCase(line, "content-range:")) {
            // bytes <start>-<end>/<size>, or bytes */<size>
            size_t at = 14;
            while (at < line.size() && line[at] == ' ')
                ++at;
            if (startsWithNoCase(line.substr(at), "bytes"))
                at += 5;
            while (at < line.size() && line[at] == ' ')
                ++at;
            if (at < line.size() && line[at] == '*') {
                ++at;
            } else {
                t->rangeStart = parseNumber(line, at);
                if (at < line.size() && line[at] == '-') {
                    ++at;
                    t->rangeEnd = parseNumber(line, at);
                }
            }
            if (at < line.size() && line[at] == '/') {
                ++at;
                t->rangeTotal = parseNumber(line, at);
            }
        } else if (startsWithNoCase(line, "location:")) {
            t->hasLocation = true;
        }
        return length;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t length = size * count;
        // A short return makes libcurl end the transfer, so a stop takes effect at the next block
        // at the latest.
        if (t->stopped.load(std::memory_order_relaxed) || t->decision != Decision::Accepted)
            return 0;
        if (std::fwrite(data, 1, length, t->file) != length) {
            t->writeFailed = true;
            return 0;
        }
        t->received += static_cast<long long>(length);
        const long long total = t->offset + t->announced;
        const int percent = total > 0 ? static_cast<int>((t->offset + t->received) * 100 / total) : 0;
        // Only a change of the whole percent is worth a report; 100 waits for the file to be in place.
        if (percent != t->lastPercent && percent < 100) {
            t->lastPercent = percent;
            t->owner->deliverReport(t->shared(), t->figures());
        }
        return length;
    }

    // libcurl calls this also while no data flows, so a stop is noticed during connecting or a
    // stall; a nonzero answer aborts the request.
    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer*>(user)->stopped.load(std::memory_order_relaxed) ? 1 : 0;
    }

    // Weak, because a shared pointer to itself would keep the transfer alive for good. The
    // callbacks get a raw pointer and need this to hand queued reports a share of the ownership.
    std::weak_ptr<Transfer> self;
    [[nodiscard]] std::shared_ptr<Transfer> shared() const { return self.lock(); }
};

// The mutex guards the thread and the current transfer, which cancel may reach from another
// thread. The worker never takes it, so joining while holding it cannot deadlock.
struct FileDownload::Private {
    std::mutex mutex;
    std::thread transferThread;
    std::shared_ptr<Transfer> current;
    int timeoutSeconds = 20;
};

FileDownload::FileDownload(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    fetchsupport::ensureCurlReady();
}

FileDownload::~FileDownload()
{
    // Must come before the lock, as cancel takes the same non-recursive mutex. Joining then keeps
    // this object alive until the worker has stopped using it; calls still queued to it are
    // dropped by Qt.
    cancel();
    std::lock_guard lock(d->mutex);
    if (d->transferThread.joinable())
        d->transferThread.join();
}

bool FileDownload::anyRunning() { return g_running.load(); }

void FileDownload::setTimeoutSeconds(int seconds) { d->timeoutSeconds = seconds; }

// Only sets the flag and does not wait. Reports already queued see it too and skip the handler.
void FileDownload::cancel()
{
    std::lock_guard lock(d->mutex);
    if (d->current)
        d->current->stopped = true;
}

bool FileDownload::StartFileDownload(ProgressHandler handler, const std::string& address,
    const std::filesystem::path& savePath, int attempts, bool resume, Refusal* refusal)
{
    const auto answer = [refusal](Refusal why) {
        if (refusal)
            *refusal = why;
        return why == Refusal::None;
    };
    if (!isWebAddress(address))
        return answer(Refusal::NotWebAddress);
    bool expected = false;
    // Claimed in one atomic step and before the .tmp is opened, so two starts cannot both write to
    // it. Every later way out has to release the claim.
    if (!g_running.compare_exchange_strong(expected, true))
        return answer(Refusal::Busy);

    auto transfer = std::make_shared<Transfer>();
    transfer->self = transfer;
    transfer->owner = this;
    transfer->handler = std::move(handler);
    transfer->address = encodeAddressBytes(address);
    transfer->savePath = savePath;
    transfer->tmpPath = savePath;
    transfer->tmpPath += ".tmp";
    transfer->attempts = attempts;
    transfer->timeoutSeconds = d->timeoutSeconds;
    transfer->fileBuffer = std::make_unique<char[]>(kFileBufferBytes);
    transfer->file = openFile(transfer->tmpPath, resume);
    if (!transfer->file) {
        g_running = false;
        return answer(Refusal::CannotWriteFile);
    }
    std::setvbuf(transfer->file, transfer->fileBuffer.get(), _IOFBF, kFileBufferBytes);
    if (resume) {
        std::error_code error;
        // Measured after opening, so a .tmp that did not exist counts as length 0 and the whole
        // file is requested.
        const auto length = std::filesystem::file_size(transfer->tmpPath, error);
        transfer->offset = error ? 0 : static_cast<long long>(length);
    }

    std::future<Refusal> started = transfer->started.get_future();
    {
        std::lock_guard lock(d->mutex);
        // The previous transfer has already let go of the program's download; only its thread remains.
        if (d->transferThread.joinable())
            d->transferThread.join();
        d->current = transfer;
        d->transferThread = std::thread([this, transfer] { runTransfer(transfer); });
    }
    // Waits outside the lock, so that cancel can still get in from another thread while the server
    // has not answered.
    return answer(started.get());
}

void FileDownload::runTransfer(std::shared_ptr<Transfer> t)
{
    using Decision = Transfer::Decision;

    CURL* curl = curl_easy_init();
    t->curl = curl;
    bool opened = curl != nullptr;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, t->address.c_str());
        // http and https only, redirects included; TLS verified.
        fetchsupport::applyWebDefaults(curl);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(t->timeoutSeconds));
        // A connection that delivers nothing for the time-out counts as broken.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t->timeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, t.get());
        // libcurl calls the progress function only when this option is off.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, t.get());
    }

    CURLcode result = CURLE_FAILED_INIT;
    std::string range;
    // Only a Retry leads to another round. A transfer that breaks off after its answer was
    // accepted is not tried again here, and its .tmp keeps what arrived.
    for (int attempt = 0; opened && attempt < t->attempts && !t->stopped; ++attempt) {
        t->decision = Decision::Pending;
        t->announced = -1;
        t->received = 0;
        // An offset of 600 becomes "600-", from that byte to the end. Passing null clears the
        // range left by an earlier attempt.
        range = t->offset > 0 ? std::to_string(t->offset) + "-" : std::string();
        curl_easy_setopt(curl, CURLOPT_RANGE, range.empty() ? nullptr : range.c_str());
        t->began = std::chrono::steady_clock::now();
        result = curl_easy_perform(curl);
        if (t->decision == Decision::Retry)
            continue; // the length is not known yet, or the .tmp had to start again
        if (t->decision == Decision::Pending || t->decision == Decision::Refused)
            opened = false; // the address could not be opened: no further attempts
        break;
    }

    const Decision decision = t->decision;
    // Flushing by hand brings out write errors of the last buffered data, which must count before
    // the file is declared complete.
    const bool flushed = t->file && std::fflush(t->file) == 0;
    if (t->file)
        std::fclose(t->file);
    t->file = nullptr;
    // Only after fclose, which may still use the buffer. The file must also be closed before the
    // rename below, which Windows can refuse for an open file.
    t->fileBuffer.reset();
    if (curl)
        curl_easy_cleanup(curl);
    t->curl = nullptr;

    if (decision != Decision::Accepted && decision != Decision::AlreadyComplete) {
        // Released before the start is settled, so a caller that tries again at once is not told
        // Busy. On this path the caller learns the reason from the refusal, and finished is not
        // emitted.
        g_running = false;
        if (t->stopped)
            t->settleStart(Refusal::Cancelled);
        else if (decision == Decision::Retry)
            t->settleStart(Refusal::LengthUnknown);
        else if (decision == Decision::Refused)
            t->settleStart(t->refusal);
        else
            t->settleStart(Refusal::CannotOpenAddress); // no answer at all: connection or address
        return;
    }
    t->settleStart(Refusal::None);

    // A stopped transfer is not moved into place and sends no last report; its .tmp remains.
    if (t->stopped) {
        g_running = false;
        deliverEnd(t, Outcome::Cancelled);
        return;
    }

    bool complete = decision == Decision::AlreadyComplete || (result == CURLE_OK && flushed && !t->writeFailed);
    if (complete) {
        std::error_code error;
        std::filesystem::rename(t->tmpPath, t->savePath, error);
        if (error) {
            // Another volume or a locked target: copy, then drop the .tmp.
            error.clear();
            std::filesystem::copy_file(
                t->tmpPath, t->savePath, std::filesystem::copy_options::overwrite_existing, error);
            if (!error)
                std::filesystem::remove(t->tmpPath, error);
            complete = !error || !std::filesystem::exists(t->tmpPath);
        }
    }
    ProgressFigures last = t->figures();
    // Released only after the .tmp has been dealt with, so a new download to the same path cannot
    // disturb it, yet before the end is queued, so a slot of finished can start the next one.
    g_running = false;
    if (complete) {
        last.soFar = last.total;
        last.percent = 100;
    } else {
        // The total of 0 tells the handler that the transfer broke off; the .tmp stays for a resume.
        last.total = 0;
        // Rounding down cannot keep a transfer below 100 if all bytes came but the flush or the
        // move failed, so the cap does it.
        last.percent = std::min(last.percent, 99);
    }
    // Both calls are queued to the same object, so the handler sees the last figures before
    // finished is emitted.
    deliverReport(t, last);
    deliverEnd(t, complete ? Outcome::Completed : Outcome::Broken);
}

// The captured shared pointer keeps the handler and the flag alive until the queued call has run.
// A handler answer of 0 sets the flag that the worker polls, so some data may still arrive before
// the transfer ends.
void FileDownload::deliverReport(const std::shared_ptr<Transfer>& transfer, const ProgressFigures& figures)
{
    QMetaObject::invokeMethod(
        this,
        [transfer, figures] {
            if (transfer->stopped)
                return;
            if (transfer->handler(figures.total, figures.soFar, figures.percent, figures.speed) == 0)
                transfer->stopped = true;
        },
        Qt::QueuedConnection);
}

void FileDownload::deliverEnd(const std::shared_ptr<Transfer>& transfer, Outcome outcome)
{
    QMetaObject::invokeMethod(
        this,
        [this, transfer, outcome] {
            // A handler that answered 0 asked for no further word of this download.
            emit finished(transfer->stopped && outcome != Outcome::Completed ? Outcome::Cancelled : outcome);
        },
        Qt::QueuedConnection);
}
