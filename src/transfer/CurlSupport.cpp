/*
 * Completes header text, turns it into a curl list, gives a handle its web defaults and drives one
 * transfer to its end. Without a signal the transfer simply blocks in curl_easy_perform. With one
 * it runs through a multi handle attached to that signal, so that an abort from another thread can
 * cut the wait short.
 */
#include "transfer/CurlSupport.h"

#include "core/Addresses.h"
#include "transfer/TransferThreads.h"

#include <mutex>

namespace transfer {

void ensureCurlReady()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void completeDefaultHeaders(std::string& headerText, std::string_view address)
{
    // Colon and blank belong to the search text, so an Accept-Language line alone does not count
    // as Accept.
    if (!containsNoCase(headerText, "Accept: "))
        headerText += "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
                      "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
    if (!containsNoCase(headerText, "Referer: ")) {
        headerText += "Referer: ";
        headerText += address;
        headerText += "\r\n";
    }
    if (!containsNoCase(headerText, "Accept-Language: "))
        headerText += "Accept-Language: zh-cn\r\n";
}

curl_slist* appendHeaderLines(curl_slist* list, std::string_view headerText)
{
    size_t start = 0;
    while (start < headerText.size()) {
        size_t end = headerText.find('\n', start);
        // A last line without a line feed runs to the end of the text; `start` then becomes size +
        // 1 and the loop ends.
        if (end == std::string_view::npos)
            end = headerText.size();
        std::string line(headerText.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) {
            // curl_slist_append returns null when memory runs out and leaves the old list
            // untouched; keeping `list` loses one line instead of all of them.
            if (curl_slist* grown = curl_slist_append(list, line.c_str()))
                list = grown;
        }
        start = end + 1;
    }
    return list;
}

void applyWebDefaults(CURL* easy)
{
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent);
    // An empty proxy also shuts out the environment's.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
}

CURLcode performTransfer(CURL* easy, AbortSignal* signal)
{
    if (!signal)
        return curl_easy_perform(easy);

    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    // Attached before the first look at the flag: an abort from now on either is seen
    // by that look or wakes the poll below.
    signal->attach(multi);
    curl_multi_add_handle(multi, easy);

    CURLcode result = CURLE_RECV_ERROR;
    bool finished = false;
    while (!signal->aborted()) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
                finished = true;
            }
        }
        if (finished || running == 0)
            break;
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // A result already read stands, even if an abort comes right after it.
    if (!finished && signal->aborted())
        result = CURLE_ABORTED_BY_CALLBACK;

    // The easy handle leaves before the multi handle is freed, and the signal lets go of it first,
    // or a late abort could wake a freed handle.
    curl_multi_remove_handle(multi, easy);
    signal->detach(multi);
    curl_multi_cleanup(multi);
    return result;
}

} // namespace transfer
