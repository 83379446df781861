/*
 * Runs each navigation as a GET on a thread of its own and brings the result back to the object's
 * thread. The worker collects the body, then queues a call that stores text and address together
 * and emits documentLoaded. The two therefore belong to the answer that arrived last, which need
 * not be the one asked for last. On destruction the requests are aborted and their threads joined
 * before the shared data is deleted.
 */
#include "fetch/BrowserBox.h"

#include "core/Addresses.h"
#include "fetch/CurlSupport.h"

#include <QMetaObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace fetchsupport;

namespace {

constexpr long timeoutMs = 18000;

// Returning fewer bytes than were handed over would make libcurl end the transfer with a write
// error.
size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// The body of one plain GET, empty when the address is not a web address or nothing came.
std::string loadDocument(const std::string& address, AbortSignal& abort)
{
    if (!isWebAddress(address))
        return {};
    EasyHandle easy(curl_easy_init());
    if (!easy)
        return {};
    CURL* handle = easy.get();
    applyWebDefaults(handle);

    const std::string url = encodeAddressBytes(address);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Ends a transfer that stays below 1 byte per second for 18000 / 1000 = 18 seconds; a slow but
    // steady one may take longer than that.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, timeoutMs / 1000);

    std::string headers;
    completeDefaultHeaders(headers, address);
    curl_slist* list = appendHeaderLines(nullptr, headers);
    list = curl_slist_append(list, "Cache-Control: no-cache");
    list = curl_slist_append(list, "Pragma: no-cache");
    // libcurl keeps only a pointer to the list, so its owner has to live until performTransfer has
    // returned.
    HeaderList headerList(list);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);

    std::string body;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    performTransfer(handle, &abort);
    return body;
}

} // namespace

struct BrowserBox::Private {
    // The flag is shared by the thread and the vector entry, because the entry may move or go
    // while the thread still holds its copy.
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    // Joins the requests that have already reported; the others go on.
    void reapFinished()
    {
        std::erase_if(workers, [](Worker& worker) {
            if (!worker.finished->load())
                return false;
            // Setting the flag is the thread's last step, so this hardly waits. A std::thread
            // destroyed without being joined would end the program.
            worker.thread.join();
            return true;
        });
    }

    std::string documentText;
    std::string address;
    AbortSignal abort;
    std::mutex mutex;
    std::vector<Worker> workers;
};

BrowserBox::BrowserBox(QObject* parent)
    : QObject(parent)
    , d(new Private)
{
    ensureCurlReady();
}

BrowserBox::~BrowserBox()
{
    // Reports still on their way are dropped with this object; the workers must not
    // post to it once it is gone.
    d->abort.abort();
    {
        std::lock_guard lock(d->mutex);
        for (Private::Worker& worker : d->workers)
            worker.thread.join();
    }
    delete d;
}

void BrowserBox::navigate(const std::string& address)
{
    std::lock_guard lock(d->mutex);
    d->reapFinished();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, address, finished] {
        std::string body = loadDocument(address, d->abort);
        // An aborted request reports nothing. A failed one is still reported, with whatever body
        // came, so its caller gets an answer.
        if (!d->abort.aborted()) {
            QMetaObject::invokeMethod(
                this,
                [this, address, body = std::move(body)]() mutable {
                    d->documentText = std::move(body);
                    d->address = address;
                    emit documentLoaded();
                },
                Qt::QueuedConnection);
        }
        *finished = true;
    });
    d->workers.push_back({ std::move(thread), std::move(finished) });
}

const std::string& BrowserBox::documentText() const { return d->documentText; }

const std::string& BrowserBox::address() const { return d->address; }
