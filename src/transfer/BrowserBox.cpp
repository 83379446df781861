#include "transfer/BrowserBox.h"

#include "transfer/CurlSupport.h"
#include "transfer/Transfer.h"
#include "transfer/TransferThreads.h"

namespace {

constexpr long timeoutMs = 18000;

// A plain GET of the address, as the page request sends it.
transfer::Request documentRequest(const std::string& address)
{
    transfer::Request request;
    request.address = address;
    request.connectTimeoutMs = timeoutMs;
    request.stallTimeoutMs = timeoutMs;
    transfer::completeDefaultHeaders(request.headerText, address);
    request.headerText += "Cache-Control: no-cache\r\nPragma: no-cache\r\n";
    return request;
}

} // namespace

struct BrowserBox::Private {
    explicit Private(BrowserBox* owner)
        : reports(owner)
    {
    }

    transfer::AbortSignal abort;
    transfer::ReportQueue reports;
    // Last: its jobs are joined before the queue and the signal they use go.
    transfer::Workers workers;
};

BrowserBox::BrowserBox(QObject* parent)
    : QObject(parent)
    , d(new Private(this))
{
}

BrowserBox::~BrowserBox()
{
    // Reports still on their way are dropped with this object; the workers must not
    // post to it once it is gone.
    d->abort.abort();
    d->workers.joinAll();
    delete d;
}

void BrowserBox::navigate(const std::string& address)
{
    d->workers.start([this, address] {
        transfer::Result result = transfer::run(documentRequest(address), nullptr, &d->abort);
        if (d->abort.aborted())
            return;
        d->reports.post([this, result = std::move(result)] { emit documentLoaded(result); });
    });
}
