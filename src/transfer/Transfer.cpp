/*
 * Carries out one HTTP request with libcurl, blocking the calling thread until it ends, and
 * reports how it went in a Result. run() sets the options and lends an Exchange to libcurl's
 * callbacks, which collect the header lines, decide at the blank line what becomes of the body,
 * and then store it in memory or in the target file. A callback that breaks off records its reason
 * in the Exchange before it returns an error to libcurl, and run() keeps that reason over
 * libcurl's own code. The functions at the end turn a Result into a verdict and a message for the
 * user.
 */
#include "transfer/Transfer.h"

#include "core/Addresses.h"
#include "transfer/CurlSupport.h"
#include "transfer/TransferThreads.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

namespace transfer {

namespace {

    constexpr size_t fileBufferBytes = 1 << 20;

    // Skips blanks, then reads digits and leaves `at` on the first character after them. Gives -1
    // when no digit stands there, as for the "*" of an unknown total.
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

    // "bytes <start>-<end>/<total>" or "bytes */<total>", after the header's name.
    void parseContentRange(std::string_view line, Answer& answer)
    {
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
            answer.rangeStart = parseNumber(line, at);
            if (at < line.size() && line[at] == '-') {
                ++at;
                answer.rangeEnd = parseNumber(line, at);
            }
        }
        if (at < line.size() && line[at] == '/') {
            ++at;
            answer.rangeTotal = parseNumber(line, at);
        }
    }

    // Binary mode keeps line ends as they arrive. Without append an existing file is cut to
    // nothing, which the resume code also uses to empty it.
    std::FILE* openFile(const std::filesystem::path& path, bool append)
    {
#ifdef _WIN32
        return _wfopen(path.c_str(), append ? L"ab" : L"wb");
#else
        return std::fopen(path.c_str(), append ? "ab" : "wb");
#endif
    }

    // Serves transfers that no callback broke off. The HTTP status plays no part: a 404 that
    // arrived whole is Completed here, and succeeded() tells the difference.
    Outcome outcomeOf(CURLcode code)
    {
        switch (code) {
        case CURLE_OK:
            return Outcome::Completed;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_TOO_MANY_REDIRECTS:
            return Outcome::RefusedAddress;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return Outcome::NameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return Outcome::CannotConnect;
        case CURLE_SEND_ERROR:
            return Outcome::SendFailed;
        case CURLE_OPERATION_TIMEDOUT:
            return Outcome::TimedOut;
        case CURLE_ABORTED_BY_CALLBACK:
            return Outcome::Aborted;
        default:
            return Outcome::Broken;
        }
    }

    // One run of a request: what libcurl's callbacks need.
    struct Exchange {
        // Keeps references and pointers, no copies: the request, the observer, the result and the
        // handle must outlive the exchange.
        Exchange(const Request& request, Observer* observer, Result& result, CURL* easy)
            : request(request)
            , observer(observer)
            , result(result)
            , easy(easy)
        {
        }
        // A copy would close the same file twice, and libcurl holds the address of the one object.
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;

        const Request& request;
        Observer* observer;
        Result& result;
        CURL* easy;

        Answer answer;
        std::string headerBlock;
        // False until the header block has ended and the body is wanted, so the bodies of
        // redirects are dropped.
        bool keepBody = false;
        bool stopped = false; // a callback broke the transfer off on purpose
        std::FILE* file = nullptr;
        std::unique_ptr<char[]> fileBuffer;

        // The file is closed here, before the members are destroyed, because stdio may still write
        // out of fileBuffer while closing.
        ~Exchange()
        {
            if (file)
                std::fclose(file);
        }

        // Records the reason only; the callback must also return a value that makes libcurl give
        // up.
        void stop(Outcome why)
        {
            stopped = true;
            result.outcome = why;
        }

        // Opens the target file for this answer by the resume rule: the bytes are appended
        // only to a 206 that starts where the file ends; any other answer starts it again.
        bool openTarget()
        {
            // With resumeFrom 500, a 206 starting at 500 is appended and a 200 rewrites the file
            // from byte 0. A 206 starting elsewhere empties the file and ends the run with
            // StartAgain.
            const long long offset = request.resumeFrom;
            bool append = false;
            if (offset > 0 && answer.status == 206) {
                if (answer.rangeStart != offset) {
                    // Some other part of the file: no use to this file.
                    std::FILE* emptied = openFile(request.targetFile, false);
                    if (emptied)
                        std::fclose(emptied);
                    stop(emptied ? Outcome::StartAgain : Outcome::CannotWriteFile);
                    return false;
                }
                append = true;
            }
            file = openFile(request.targetFile, append);
            if (!file) {
                stop(Outcome::CannotWriteFile);
                return false;
            }
            // Not zeroed: stdio fills the buffer before it writes it, and zeroing a megabyte
            // touches every page of it, which holds a small page's transfer up for
            // milliseconds.
            fileBuffer = std::make_unique_for_overwrite<char[]>(fileBufferBytes);
            // setvbuf has to come before the first write to the stream.
            std::setvbuf(file, fileBuffer.get(), _IOFBF, fileBufferBytes);
            // Where this run's bytes begin in the file; result.received counts on from here and
            // leaves out what was there before.
            result.fileOffset = append ? offset : 0;
            return true;
        }

        // A range that starts at the file's end is answered 416: the file is whole. Any
        // other 416 leaves nothing to resume.
        void rangeNotSatisfiable()
        {
            if (answer.rangeTotal == request.resumeFrom) {
                result.fileWhole = true;
                result.fileOffset = request.resumeFrom;
                return;
            }
            std::FILE* emptied = openFile(request.targetFile, false);
            if (emptied)
                std::fclose(emptied);
            stop(emptied ? Outcome::StartAgain : Outcome::CannotWriteFile);
        }

        // Runs at the blank line that closes a header block. False makes onHeader break the
        // transfer off.
        bool answerEnded()
        {
            long code = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            answer.status = code;
            // The leading line break ties the name to the start of a line, so "Content-Location:"
            // does not match. A 3xx without a Location, or with maxRedirects 0, goes on below as
            // the final answer.
            const bool followed
                = request.maxRedirects > 0 && code >= 300 && code < 400 && containsNoCase(headerBlock, "\nLocation:");
            if (code < 200 || followed)
                return true; // an interim answer, or a redirect that libcurl follows
            answer.headerBlock = headerBlock;
            const Observer::BodyDecision decision
                = observer ? observer->answerArrived(answer) : Observer::BodyDecision::Keep;
            if (decision == Observer::BodyDecision::Stop) {
                stop(Outcome::StoppedByObserver);
                return false;
            }
            keepBody = decision == Observer::BodyDecision::Keep;
            // Without a target file the body gathers in result.body, so its offset is 0.
            if (!keepBody || request.targetFile.empty()) {
                if (keepBody && observer)
                    observer->bodyStarted(0, answer);
                return true;
            }
            // Handled before the file is opened for the body: the text of a 416 answer must not
            // replace the part already downloaded.
            if (request.resumeFrom > 0 && code == 416) {
                keepBody = false;
                rangeNotSatisfiable();
                return !stopped;
            }
            // The file is first touched here, so a transfer that fails before its final answer
            // leaves an earlier part as it was. Apart from 206 and 416 the status is not looked
            // at: an error page that is kept is written to the file too.
            if (!openTarget())
                return false;
            if (observer)
                observer->bodyStarted(result.fileOffset, answer);
            return true;
        }

        // libcurl hands over one header line per call, with its line end and no terminating zero.
        // Returning less than the length ends the transfer with a write error.
        static size_t onHeader(char* data, size_t size, size_t count, void* user)
        {
            auto* exchange = static_cast<Exchange*>(user);
            const size_t length = size * count;
            const std::string_view line(data, length);
            // A status line opens a new answer, after an interim one or a redirect for instance.
            // Clearing here keeps an earlier answer's length or range from being taken for this
            // one's.
            if (line.starts_with("HTTP/")) {
                exchange->headerBlock.clear();
                exchange->answer = {};
                exchange->keepBody = false;
            }
            exchange->headerBlock.append(line);
            if (exchange->observer && !exchange->observer->headerLine(line)) {
                exchange->stop(Outcome::StoppedByObserver);
                return 0;
            }
            if (startsWithNoCase(line, "content-length:")) {
                // 15 is the length of "content-length:".
                size_t at = 15;
                exchange->answer.contentLength = parseNumber(line, at);
            } else if (startsWithNoCase(line, "content-range:")) {
                parseContentRange(line, exchange->answer);
            } else if (line == "\r\n" || line == "\n") {
                return exchange->answerEnded() ? length : 0;
            }
            return length;
        }

        // Called for each piece of the body as it arrives. Returning the full length means go on,
        // even for a piece that was dropped.
        static size_t onBody(char* data, size_t size, size_t count, void* user)
        {
            auto* exchange = static_cast<Exchange*>(user);
            const size_t length = size * count;
            // Bodies of redirects and of answers not kept are not the resource.
            if (!exchange->keepBody)
                return length;
            if (exchange->file) {
                // This mostly fills the buffer, so a full disk may show up some pieces later, or
                // not before the flush in run().
                if (std::fwrite(data, 1, length, exchange->file) != length) {
                    exchange->stop(Outcome::CannotWriteFile);
                    return 0;
                }
            } else {
                exchange->result.body.append(data, length);
            }
            exchange->result.received += static_cast<long long>(length);
            // The piece is already stored and counted when the observer sees it, so a stop from
            // here still leaves it in the result.
            if (exchange->observer && !exchange->observer->received(std::string_view(data, length))) {
                exchange->stop(Outcome::StoppedByObserver);
                return 0;
            }
            return length;
        }

        // Uses the observer unchecked: run() installs this callback and onTrace only when there is
        // one.
        static int onSocket(void* user, curl_socket_t, curlsocktype)
        {
            static_cast<Exchange*>(user)->observer->connecting();
            return CURL_SOCKOPT_OK;
        }

        // libcurl passes several kinds of debug data; only the request head it sends goes to the
        // observer.
        static int onTrace(CURL*, curl_infotype type, char* data, size_t size, void* user)
        {
            if (type == CURLINFO_HEADER_OUT)
                static_cast<Exchange*>(user)->observer->requestSent(std::string_view(data, size));
            return 0;
        }
    };

} // namespace

Result run(const Request& request, Observer* observer, AbortSignal* abort)
{
    ensureCurlReady();
    Result result;
    result.address = request.address;
    if (!isWebAddress(request.address)) {
        result.outcome = Outcome::RefusedAddress;
        return result;
    }
    EasyHandle easy(curl_easy_init());
    if (!easy)
        return result;
    CURL* handle = easy.get();
    applyWebDefaults(handle);

    const std::string url = encodeAddressBytes(request.address);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    if (request.pathAsIs)
        curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
    if (request.http11)
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    if (request.maxRedirects > 0) {
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, request.maxRedirects);
    }
    const std::string proxy = request.proxy.empty() ? std::string() : "http://" + request.proxy;
    if (!proxy.empty())
        curl_easy_setopt(handle, CURLOPT_PROXY, proxy.c_str());
    if (request.freshConnection) {
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    }
    // At least 1, since 0 would bring back libcurl's own, much longer default.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, request.connectTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl counts this in whole seconds: 18000 ms becomes 18, and 500 ms would become 0, which
    // switches the stall check off, hence the floor of 1. Less than one byte a second for that
    // long ends the transfer as timed out.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, std::max(1L, request.stallTimeoutMs / 1000));
    if (request.maxBytesPerSecond > 0)
        curl_easy_setopt(handle, CURLOPT_MAX_RECV_SPEED_LARGE, curl_off_t(request.maxBytesPerSecond));
    if (request.receiveBufferBytes > 0)
        curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, request.receiveBufferBytes);
    // An open range: 500 gives "500-", everything from byte 500 on.
    const std::string range = request.resumeFrom > 0 ? std::to_string(request.resumeFrom) + "-" : std::string();
    if (!range.empty())
        curl_easy_setopt(handle, CURLOPT_RANGE, range.c_str());

    // libcurl does not copy the list, so it must live until the transfer is over.
    HeaderList headers(appendHeaderLines(nullptr, request.headerText));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (request.post) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // The body is not copied either. The explicit size lets it hold zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.postBody.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.postBody.size()));
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }

    // libcurl gets this object's address, so it must stay in place until performTransfer returns.
    Exchange exchange(request, observer, result, handle);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Exchange::onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    if (observer && request.traceRequests) {
        curl_easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, &Exchange::onSocket);
        curl_easy_setopt(handle, CURLOPT_SOCKOPTDATA, &exchange);
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &Exchange::onTrace);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &exchange);
        // The debug callback is called only when verbose is on.
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    }

    const CURLcode code = performTransfer(handle, abort);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    // libcurl names the address it would have gone to next, so a caller that follows no redirects
    // can decide for itself.
    if (request.maxRedirects == 0) {
        char* location = nullptr;
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
        if (location)
            result.redirectAddress = location;
    }
    // The block restarts with each status line, so these are the headers of the last answer alone.
    result.headers = std::move(exchange.headerBlock);
    if (exchange.file) {
        // Up to a megabyte may still sit in the buffer, so a write error can first appear here. An
        // earlier stop reason is kept.
        const bool flushed = std::fflush(exchange.file) == 0;
        std::fclose(exchange.file);
        exchange.file = nullptr;
        if (!flushed && !exchange.stopped)
            exchange.stop(Outcome::CannotWriteFile);
    }
    // An abort wins over everything, even a transfer that had just completed. Next comes a
    // callback's own reason: after a failed fwrite libcurl reports a mere write error, which
    // outcomeOf would turn into Broken. libcurl's code decides the rest.
    if (code == CURLE_ABORTED_BY_CALLBACK || (abort && abort->aborted())) {
        result.outcome = Outcome::Aborted;
    } else if (!exchange.stopped) {
        result.outcome = outcomeOf(code);
    }
    if (code != CURLE_OK)
        result.message = curl_easy_strerror(code);
    return result;
}

// Both halves are needed: a 404 page is Completed, and a transfer cut off midway can carry status
// 200.
bool succeeded(const Result& result)
{
    return result.outcome == Outcome::Completed && result.status >= 200 && result.status < 300;
}

std::string statusReason(long status) { return "服务器返回 HTTP " + std::to_string(status); }

std::string outcomeReason(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Completed:
        return std::string();
    case Outcome::RefusedAddress:
        return "地址无效";
    case Outcome::NameNotResolved:
        return "无法解析域名";
    case Outcome::CannotConnect:
        return "无法连接服务器（连接被拒绝）";
    case Outcome::SendFailed:
        return "发送请求失败";
    case Outcome::TimedOut:
        return "连接超时";
    case Outcome::Broken:
        return "连接中断";
    case Outcome::Aborted:
    case Outcome::StoppedByObserver:
        return "已取消";
    case Outcome::CannotWriteFile:
        return "无法写入文件";
    case Outcome::StartAgain:
        return "服务器从头重发，需重新开始";
    }
    return "未知错误";
}

// Empty for a success alone. A completed 404 gives the status text, and so does the 416 of a file
// that was already whole, so fileWhole has to be checked first.
std::string failureReason(const Result& result)
{
    if (result.outcome == Outcome::Completed)
        return succeeded(result) ? std::string() : statusReason(result.status);
    return outcomeReason(result.outcome);
}

} // namespace transfer
