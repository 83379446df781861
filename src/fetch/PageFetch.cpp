/*
 * Builds a transfer request from an address and optional method, proxy, headers and body, waits
 * for it and returns the response body. splitAddress takes the address apart; PageFetch joins it
 * again with the host in lower case. The method and header text are in-out parameters, so the
 * caller sees the method used and the completed headers. Lines meant for the transfer alone go
 * into the request's own copy of the headers.
 */
#include "fetch/PageFetch.h"

#include "core/Addresses.h"
#include "core/TextOps.h"
#include "fetch/CurlSupport.h"
#include "fetch/TransferThreads.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr long timeoutMs = 18000;

// portGiven tells a port written in the address from the default one, which parts.port alone
// cannot.
struct AddressParts {
    PageFetchAddressParts parts;
    bool portGiven = false;
};

// "Host:8080/List" gives host "host", port 8080 and path "/List"; "Host" alone gives the default
// port and path "/".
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
    // tolower is undefined for negative values, which bytes above 127 can be as plain char, hence
    // the cast.
    std::transform(host.begin(), host.end(), host.begin(),
        [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    split.parts.host = host;

    // The path starts at the first "/" from where the host stands in the address.
    size_t hostAt = std::string::npos;
    for (size_t i = 0; i + host.size() <= address.size(); ++i) {
        // The host is in lower case by now but the address is not, so case is ignored here.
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

std::string PageFetch(const std::string& address, std::string* method, const std::string* proxy,
    std::string* headerText, const std::string* body, std::string* rawResponseHeaders)
{
    // An https address is taken apart like an http one and keeps its own scheme and port.
    const bool secure = startsWithNoCase(address, "https://");
    const AddressParts split = secure ? splitAddress("http://" + address.substr(8), 443) : splitAddress(address, 80);
    const PageFetchAddressParts& parts = split.parts;

    // The length test keeps longer words that merely begin with POST from counting as one.
    const bool isPost = method && method->size() == 4 && startsWithNoCase(*method, "POST");
    if (method && !isPost)
        *method = "GET";

    std::string ownHeaderText;
    // With a caller's text this is an alias, so the defaults and content lines added below show up
    // there.
    std::string& headers = headerText ? *headerText : ownHeaderText;
    transfer::completeDefaultHeaders(headers, address);
    transfer::Request request;
    request.post = isPost;
    request.postBody = isPost && body ? *body : std::string();
    if (isPost && !request.postBody.empty()) {
        headers += "Content-Type: application/x-www-form-urlencoded\r\n";
        headers += "Content-Length: " + std::to_string(request.postBody.size()) + "\r\n";
    }

    request.address = secure ? "https://" : "http://";
    request.address += parts.host;
    // A default port stays out of the address: without ":443" in the original, none is added.
    if (split.portGiven && parts.port > 0)
        request.address += ":" + std::to_string(parts.port);
    request.address += parts.path;
    request.pathAsIs = true;
    request.http11 = true;
    if (proxy)
        request.proxy = *proxy;
    request.connectTimeoutMs = timeoutMs;
    // A server that accepts and then stays silent is given up after the same time.
    request.stallTimeoutMs = timeoutMs;

    // A copy from here on: the lines added below do not reach the caller's text.
    request.headerText = headers;
    // Always straight from the server, never a cache's copy.
    if (!containsNoCase(headers, "Cache-Control:"))
        request.headerText += "Cache-Control: no-cache\r\n";
    if (!containsNoCase(headers, "Pragma:"))
        request.headerText += "Pragma: no-cache\r\n";
    // For curl a header name with nothing after the colon removes that header, so it does not send
    // "Expect: 100-continue" and wait for the answer before a body.
    request.headerText += "Expect:\r\n";
    // Likewise keeps curl from adding its form content type to a POST without a body.
    if (isPost && request.postBody.empty() && !containsNoCase(headers, "Content-Type:"))
        request.headerText += "Content-Type:\r\n";

    // On the user-interface thread the wait runs a local event loop; fetch/Transfer.h
    // says what may run meanwhile.
    transfer::Result result = transfer::waitForTransfer(request);
    if (rawResponseHeaders)
        *rawResponseHeaders = std::move(result.headers);
    // A member is not moved implicitly on return; without std::move the whole page would be
    // copied.
    return std::move(result.body);
}
