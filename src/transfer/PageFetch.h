// One page or picture by address, asked for without waiting: the request runs on a
// worker thread and its result comes back once, on the thread that owns the PageFetch,
// to the handler given with the request. The flows that need a page before they can go
// on (the first catalogue list, a book's cover, a stored book's page) continue in that
// handler; transfer/Transfer.h has the threading table.
#pragma once

#include "transfer/Transfer.h"
#include "transfer/TransferThreads.h"

#include <QObject>

#include <functional>
#include <string>

struct PageFetchAddressParts {
    std::string host; // lower case
    int port = 80;
    std::string path; // from the first "/" after the host, query included; "/" when none
};

[[nodiscard]] PageFetchAddressParts pageFetchAddressParts(const std::string& address);

// What a page request sends. The program's flows give only the address.
struct PageRequest {
    std::string address;
    // "POST" in any letter case stays as written; anything else becomes "GET".
    std::string method;
    // host:port of a proxy to go through; empty: none.
    std::string proxy;
    // Extra header lines, each ending in CRLF; the default lines are appended.
    std::string headerText;
    // Sent with a POST.
    std::string body;
};

// The transfer a page request makes. `request` is completed in place as it is sent: the
// method normalised and the default header lines appended to its header text.
[[nodiscard]] transfer::Request pageTransfer(PageRequest& request);

class PageFetch : public QObject {
    Q_OBJECT
public:
    // The body is the page whatever the status (an error page is a page); an empty body
    // with a failureReason means nothing arrived.
    using Answer = std::function<void(const transfer::Result& result)>;

    explicit PageFetch(QObject* parent = nullptr);
    // Transfers still running are broken off; their answers never come.
    ~PageFetch() override;

    // Starts the request and returns at once. `answer` runs once, later, on this object's
    // thread, unless `context` is gone by then.
    void fetch(PageRequest request, const QObject* context, Answer answer);
    void fetch(const std::string& address, const QObject* context, Answer answer);

private:
    transfer::AbortSignal m_abort;
    transfer::ReportQueue m_reports { this };
    // Last: its jobs are joined before the queue and the signal they use go.
    transfer::Workers m_workers;
};
