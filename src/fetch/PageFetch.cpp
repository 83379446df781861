#include "fetch/PageFetch.h"

#include "core/TextOps.h"
#include "fetch/CurlSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

using namespace fetchsupport;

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

size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Keeps the header lines of the last response only, as a redirect brings a second one.
size_t collectHeaderLine(char* data, size_t size, size_t count, void* target)
{
    auto* headers = static_cast<std::string*>(target);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/"))
        headers->clear();
    headers->append(line);
    return size * count;
}

} // namespace

PageFetchAddressParts pageFetchAddressParts(const std::string& address) { return splitAddress(address, 80).parts; }

std::string PageFetch(const std::string& address, std::string* method, const std::string* proxy,
    std::string* headerText, const std::string* body, std::string* rawResponseHeaders)
{
    ensureCurlReady();

    // An https address is taken apart like an http one and keeps its own scheme and port.
    const bool secure = startsWithNoCase(address, "https://");
    const AddressParts split = secure ? splitAddress("http://" + address.substr(8), 443) : splitAddress(address, 80);
    const PageFetchAddressParts& parts = split.parts;

    const bool isPost = method && method->size() == 4 && startsWithNoCase(*method, "POST");
    if (method && !isPost)
        *method = "GET";

    std::string ownHeaderText;
    std::string& headers = headerText ? *headerText : ownHeaderText;
    completeDefaultHeaders(headers, address);
    const std::string postBody = isPost && body ? *body : std::string();
    if (isPost && !postBody.empty()) {
        headers += "Content-Type: application/x-www-form-urlencoded\r\n";
        headers += "Content-Length: " + std::to_string(postBody.size()) + "\r\n";
    }

    EasyHandle easy(curl_easy_init());
    if (!easy)
        return {};
    CURL* handle = easy.get();
    applyWebDefaults(handle);

    std::string url = secure ? "https://" : "http://";
    url += parts.host;
    if (split.portGiven && parts.port > 0)
        url += ":" + std::to_string(parts.port);
    url += parts.path;
    url = encodeAddressBytes(url);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);

    // Without a proxy given, none: the handle's set-up keeps the environment's out.
    std::string proxyAddress;
    if (proxy && !proxy->empty()) {
        proxyAddress = "http://" + *proxy;
        curl_easy_setopt(handle, CURLOPT_PROXY, proxyAddress.c_str());
    }

    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // A server that accepts and then stays silent is given up after the same time.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, timeoutMs / 1000);

    curl_slist* list = appendHeaderLines(nullptr, headers);
    // Always straight from the server, never a cache's copy.
    if (!containsNoCase(headers, "Cache-Control:"))
        list = curl_slist_append(list, "Cache-Control: no-cache");
    if (!containsNoCase(headers, "Pragma:"))
        list = curl_slist_append(list, "Pragma: no-cache");
    list = curl_slist_append(list, "Expect:");
    if (isPost && postBody.empty() && !containsNoCase(headers, "Content-Type:"))
        list = curl_slist_append(list, "Content-Type:");
    HeaderList headerList(list);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);

    if (isPost) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, postBody.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody.size()));
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }

    std::string result;
    std::string responseHeaders;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collectHeaderLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &responseHeaders);

    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // The transfer runs on a worker while this thread keeps handling its events,
        // so the window paints and timers and clicks run meanwhile.
        AbortSignal abort;
        std::atomic<bool> done { false };
        QEventLoop loop;
        std::thread worker([&] {
            performTransfer(handle, &abort);
            done = true;
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        loop.exec();
        // The loop also ends when the application quits; the transfer is then not waited for.
        if (!done)
            abort.abort();
        worker.join();
    } else {
        performTransfer(handle, nullptr);
    }

    if (rawResponseHeaders)
        *rawResponseHeaders = responseHeaders;
    return result;
}
