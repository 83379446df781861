// The one way the program speaks HTTP: a request value goes in, a result value comes out,
// and whatever happens in between is told to an observer on the transferring thread.
// Handle set-up, the web defaults (http and https only, redirects included; TLS verified;
// never a proxy from the environment; the agent the sites expect), the address written on
// the wire with encodeAddressBytes, time-outs, abort and the resume rule live here once;
// the page request, the background fetch facility, the browser box and the file download
// are thin adapters over it. Widget-free: this layer links Qt Core and libcurl only.
//
// Threads, and how results reach the window:
//
// | object                          | lives on / runs on                    | results reach the window            |
// |---------------------------------|---------------------------------------|-------------------------------------|
// | transfer::run (this file)       | the calling thread, to the end        | returned; the observer is called on |
// |                                 |                                       | that same thread                    |
// | transfer::Workers               | created on the UI thread; each job on | the job posts through a ReportQueue |
// |                                 | a thread of its own, joined by owner  | or a queued invocation              |
// | transfer::ReportQueue           | filled on any thread, drained on the  | queued to its receiver's thread, in |
// |                                 | receiver's (UI) thread                | order, in slices of a few ms        |
// | PageFetch                       | UI thread; one worker per request;    | the request's handler, once, through|
// |                                 | fetch returns at once                 | a ReportQueue, unless its receiver  |
// |                                 |                                       | is gone                             |
// | BrowserBox                      | UI thread; one worker per navigate    | documentLoaded(Result), queued, in  |
// |                                 |                                       | order, once per navigate            |
// | FetchFacility                   | UI thread; one worker per task        | progress(FetchProgress), ReportQueue|
// |                                 |                                       | in order, then one finished(Result) |
// | FileDownload                    | UI thread; one worker per download;   | progress(ProgressFigures), then one |
// |                                 | StartFileDownload returns at once     | finished(DownloadResult) once set   |
// |                                 | (false: refused there, no answer)     | going: ReportQueue, in order        |
//
// Nothing waits for a transfer on the UI thread. A flow that needs a page goes on in the
// handler of its answer, which arrives through the event loop like any other event; by
// then the listener may have chosen something else, so each flow drops an answer that is
// no longer the listener's newest choice: the fetch task keeps only its newest request,
// and the flows of their own compare the listening session's choice ticket and the
// fetch task's count of requests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace transfer {

// How a transfer ended; the HTTP status is apart, in Result::status.
enum class Outcome {
    Completed, // the answer arrived whole (any HTTP status)
    RefusedAddress, // not http or https, a redirect off the web, or an address libcurl cannot read
    NameNotResolved, // the host's name did not resolve
    CannotConnect, // nobody answered the connection
    SendFailed, // the request could not be sent
    TimedOut, // no connection, or no byte, within the request's time-outs
    Broken, // the connection broke off during the exchange
    Aborted, // abort() came first
    StoppedByObserver, // the observer asked to stop
    CannotWriteFile, // the target file could not be opened or written
    StartAgain, // the server answered another part of the file: the target was emptied
};

struct Request {
    // As the program has it: raw GBK bytes and blanks are %-escaped on the wire.
    std::string address;
    // Extra request header lines, each ending in CRLF, sent as they are.
    std::string headerText;
    bool post = false;
    std::string postBody;
    // host:port of a proxy to go through; empty: none, whatever the environment says.
    std::string proxy;
    long connectTimeoutMs = 20000;
    // A connection that delivers no byte for this long is given up (whole seconds).
    long stallTimeoutMs = 20000;
    // Above 0: asks for the bytes from this offset on and appends them to targetFile
    // when, and only when, the server answers 206 from that offset.
    long long resumeFrom = 0;
    // Where the body goes; empty: into Result::body.
    std::filesystem::path targetFile;
    // 0: a redirect is the answer and is not followed.
    long maxRedirects = 10;
    long long maxBytesPerSecond = 0; // 0: no limit
    bool freshConnection = false; // a connection of its own, not reused afterwards
    bool pathAsIs = false; // "/../" in the path is sent as written
    bool http11 = false; // HTTP/1.1 exactly
    bool traceRequests = false; // the observer hears of the connect and the request as sent
    long receiveBufferBytes = 0; // 0: libcurl's own
};

// What the final answer's header block said.
struct Answer {
    long status = 0;
    long long contentLength = -1; // -1: not announced
    long long rangeStart = -1; // Content-Range "bytes start-end/total"
    long long rangeEnd = -1;
    long long rangeTotal = -1;
    std::string_view headerBlock; // the lines of this answer, CRLF included
};

struct Result {
    std::string address; // as the request had it
    long status = 0;
    Outcome outcome = Outcome::Broken;
    std::string body; // without a target file
    std::string headers; // the header block of the last answer
    std::string redirectAddress; // where a redirect that was not followed points
    std::string message; // libcurl's words when it failed
    long long fileOffset = 0; // where the written bytes begin in the target file
    long long received = 0; // body bytes taken in this run
    bool fileWhole = false; // a resume found the target file already whole (416)
};

// Told of a transfer's steps on the thread that runs it.
class Observer {
public:
    enum class BodyDecision { Keep, Skip, Stop };

    virtual ~Observer() = default;
    virtual void connecting() { }
    virtual void requestSent(std::string_view headerText) { (void)headerText; }
    // Each header line as it arrives (a redirect's too); false ends the transfer.
    virtual bool headerLine(std::string_view line)
    {
        (void)line;
        return true;
    }
    // The end of a header block that is the answer (not an interim one nor a followed
    // redirect): whether its body is kept, skipped, or the transfer stops.
    virtual BodyDecision answerArrived(const Answer& answer)
    {
        (void)answer;
        return BodyDecision::Keep;
    }
    // The body's place is ready (the target file opened at `fileOffset`).
    virtual void bodyStarted(long long fileOffset, const Answer& answer)
    {
        (void)fileOffset;
        (void)answer;
    }
    // Bytes of the body, already stored; false ends the transfer.
    virtual bool received(std::string_view bytes)
    {
        (void)bytes;
        return true;
    }
};

class AbortSignal;

// Runs one request to its end on the calling thread.
[[nodiscard]] Result run(const Request& request, Observer* observer = nullptr, AbortSignal* abort = nullptr);

// The answer arrived whole with a 2xx status.
[[nodiscard]] bool succeeded(const Result& result);
// Why a transfer did not bring its page, in the words a listener reads in the loading
// page's log (UTF-8): no connection, a time-out, the HTTP status. Empty when it succeeded.
[[nodiscard]] std::string failureReason(const Result& result);
// The same words for an answer with this HTTP status ("服务器返回 HTTP 500"), and for a
// transfer that ended this way; the adapters that judge an answer themselves use these.
[[nodiscard]] std::string statusReason(long status);
[[nodiscard]] std::string outcomeReason(Outcome outcome);

} // namespace transfer
