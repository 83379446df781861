// What every transfer shares on libcurl: one-time library set-up, the handle set-up
// (web-only protocols, no proxy, the agent the sites expect) and a transfer loop that
// another thread can break off at once. Addresses are written on the wire with
// encodeAddressBytes (core/Addresses.h).
#pragma once

#include "core/Addresses.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace fetchsupport {

inline constexpr const char* userAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// curl_global_init is not safe to race with the first handles; every user calls this first.
void ensureCurlReady();

[[nodiscard]] bool startsWithNoCase(std::string_view text, std::string_view prefix);
[[nodiscard]] bool containsNoCase(std::string_view text, std::string_view part);

// Completes header text the way PageFetch does: Accept, Referer (the address as
// given) and Accept-Language, each only when the text lacks its name.
void completeDefaultHeaders(std::string& headerText, std::string_view address);

// Every header line of `headerText` (CRLF-separated) appended to `list`.
[[nodiscard]] curl_slist* appendHeaderLines(curl_slist* list, std::string_view headerText);

// Restricts a handle to http and https, redirects included, with TLS verified and
// no signals (the transfers run on worker threads). No proxy: libcurl would otherwise
// take one from the environment (http_proxy, ALL_PROXY and the like), and the program's
// transfers do not depend on the environment; a caller that is given a proxy sets it after.
void applyWebDefaults(CURL* easy);

// Lets one thread break off transfers that run on others, including one waiting in poll.
class AbortSignal {
public:
    void abort();
    [[nodiscard]] bool aborted() const { return m_aborted.load(); }
    void reset() { m_aborted = false; }

    void attach(CURLM* multi);
    void detach(CURLM* multi);

private:
    std::atomic<bool> m_aborted { false };
    std::mutex m_mutex;
    std::set<CURLM*> m_multis;
};

// Runs one easy handle to its end on the calling thread. Returns CURLE_ABORTED_BY_CALLBACK
// when `signal` fired first.
CURLcode performTransfer(CURL* easy, AbortSignal* signal);

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

} // namespace fetchsupport
