// The libcurl underneath the transfer layer (transfer/Transfer.h): one-time library set-up,
// the web defaults of every handle, header lines and the loop that runs one handle
// and can be broken off from another thread. Only the layer's own sources use this.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

namespace transfer {

class AbortSignal;

inline constexpr const char* userAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// curl_global_init is not safe to race with the first handles; every user calls this first.
void ensureCurlReady();

// Completes header text the way the page request does: Accept, Referer (the address as
// given) and Accept-Language, each only when the text lacks its name.
void completeDefaultHeaders(std::string& headerText, std::string_view address);

// Every header line of `headerText` (CRLF-separated) appended to `list`.
[[nodiscard]] curl_slist* appendHeaderLines(curl_slist* list, std::string_view headerText);

// Restricts a handle to http and https, redirects included, with TLS verified and
// no signals (the transfers run on worker threads). No proxy: libcurl would otherwise
// take one from the environment (http_proxy, ALL_PROXY and the like), and the program's
// transfers do not depend on the environment; a request that names a proxy sets it after.
void applyWebDefaults(CURL* easy);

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

} // namespace transfer
