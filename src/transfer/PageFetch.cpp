/*
 * Turns a page request into a transfer::Request and runs it on a worker thread, handing the result
 * to the caller's handler through a report queue. The address is split and rebuilt on the calling
 * thread, where the method and header lines are settled too, so the worker uses its own copy of
 * the request. The worker shares the abort signal and the queue with the object, so destruction
 * has to end the jobs before those members go.
 */
#include "transfer/PageFetch.h"

#include "core/Addresses.h"
#include "core/TextOps.h"
#include "transfer/CurlSupport.h"
#include "transfer/TransferThreads.h"

#include <QPointer>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

constexpr long timeoutMs = 18000;

struct AddressParts {
    PageFetchAddressParts parts;
    bool portGiven = false;
};

AddressParts splitAddress(const std::string& address, int defaultPort)
{
    AddressParts split;
    std::string hostPort;
    if (startsWithNoCase(address, "http://")) {
        const size_t slash = address.find('/', 7);
        hostPort = slash == std::string::npos ? address.substr(7) : address.substr(7, slash - 7);
    } else {
        const size_t slash = address.find('/');
        hostPort = slash == std::string::npos ? address : address.substr(0, slash);
    }

    std::string host = hostPort;
    split.parts.port = defaultPort;
    if (const size_t colon = hostPort.find(':'); colon != std::string::npos) {
        host = hostPort.substr(0, colon);
        split.parts.port = gbk::ToInteger(std::string_view(hostPort).substr(colon + 1));
        split.portGiven = true;
    }
    std::transform(host.begin(), host.end(), host.begin(),
        [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    split.parts.host = host;

    // The path starts at the first "/" from where the host stands in the address.
    size_t hostAt = std::string::npos;
    for (size_t i = 0; i + host.size() <= address.size(); ++i) {
        if (startsWithNoCase(std::string_view(address).substr(i), host)) {
            hostAt = i;
            break;
        }
    }
    const size_t slash = hostAt == std::string::npos ? std::string::npos : address.find('/', hostAt);
    split.parts.path = slash == std::string::npos ? std::string("/") : address.substr(slash);
    return split;
}

} // namespace

PageFetchAddressParts pageFetchAddressParts(const std::string& address) { return splitAddress(address, 80).parts; }

transfer::Request pageTransfer(PageRequest& page)
{
    const std::string& address = page.address;
    // An https address is taken apart like an http one and keeps its own scheme and port.
    const bool secure = startsWithNoCase(address, "https://");
    const AddressParts split = secure ? splitAddress("http://" + address.substr(8), 443) : splitAddress(address, 80);
    const PageFetchAddressParts& parts = split.parts;

    // The length test keeps a longer word that merely begins with POST from counting as one.
    const bool isPost = page.method.size() == 4 && startsWithNoCase(page.method, "POST");
    if (!isPost)
        page.method = "GET";

    // A reference into the caller's page: lines added through it show up there, while those added
    // to request.headerText further down go into the transfer alone.
    std::string& headers = page.headerText;
    transfer::completeDefaultHeaders(headers, address);
    transfer::Request request;
    request.post = isPost;
    request.postBody = isPost ? page.body : std::string();
    if (isPost && !request.postBody.empty()) {
        headers += "Content-Type: application/x-www-form-urlencoded\r\n";
        headers += "Content-Length: " + std::to_string(request.postBody.size()) + "\r\n";
    }

    request.address = secure ? "https://" : "http://";
    request.address += parts.host;
    // A default port is left out of the rebuilt address, as is a given one that is not positive.
    if (split.portGiven && parts.port > 0)
        request.address += ":" + std::to_string(parts.port);
    request.address += parts.path;
    request.pathAsIs = true;
    request.http11 = true;
    request.proxy = page.proxy;
    request.connectTimeoutMs = timeoutMs;
    // A server that accepts and then stays silent is given up after the same time.
    request.stallTimeoutMs = timeoutMs;

    request.headerText = headers;
    // Always straight from the server, never a cache's copy.
    if (!containsNoCase(headers, "Cache-Control:"))
        request.headerText += "Cache-Control: no-cache\r\n";
    if (!containsNoCase(headers, "Pragma:"))
        request.headerText += "Pragma: no-cache\r\n";
    // A header name with no value tells libcurl to leave out its own line; otherwise it could hold
    // back a larger POST body, waiting for a 100 answer.
    request.headerText += "Expect:\r\n";
    if (isPost && request.postBody.empty() && !containsNoCase(headers, "Content-Type:"))
        request.headerText += "Content-Type:\r\n";
    return request;
}

PageFetch::PageFetch(QObject* parent)
    : QObject(parent)
{
}

PageFetch::~PageFetch()
{
    // Abort comes first, so that the join does not have to sit out a slow transfer's time-outs.
    m_abort.abort();
    m_workers.joinAll();
}

void PageFetch::fetch(const std::string& address, const QObject* context, Answer answer)
{
    PageRequest request;
    request.address = address;
    fetch(std::move(request), context, std::move(answer));
}

void PageFetch::fetch(PageRequest page, const QObject* context, Answer answer)
{
    const transfer::Request request = pageTransfer(page);
    // The pointer clears itself when the context is destroyed. A null context therefore means that
    // the answer never runs.
    QPointer<const QObject> receiver(context);
    m_workers.start([this, request, address = page.address, receiver, answer = std::move(answer)] {
        auto result = std::make_shared<transfer::Result>(transfer::run(request, nullptr, &m_abort));
        // run() has put the rebuilt address here; the handler gets the one it asked for.
        result->address = address;
        if (m_abort.aborted())
            return;
        m_reports.post([receiver, answer, result] {
            if (receiver)
                answer(*result);
        });
    });
}
