// A proxy named by the environment is never taken: every transfer goes straight to the
// address it was given, as the program reads nothing of the environment for its work.
#include "support/EnvironmentProxy.h"

#include "transfer/BrowserBox.h"
#include "transfer/CurlSupport.h"
#include "transfer/FetchFacility.h"
#include "transfer/PageFetch.h"
#include "unit/fetch/LoopbackServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The write callback for libcurl. It may be called several times for one body, so it appends, and
// it must return the full byte count: a different number makes libcurl abort the transfer.
size_t keepBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// A libcurl handle as it comes, for the check that the proxy of this test is real.
std::string bareCurlGet(const std::string& address)
{
    transfer::ensureCurlReady();
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &keepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // The return code is not looked at: a failed transfer shows as whatever body arrived, and the
    // caller judges by that and by the connection counts.
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return body;
}

std::string browserBoxGet(const std::string& address)
{
    BrowserBox box;
    // The optional tells "no report yet" from a report with an empty document, so an empty answer
    // ends the wait at once and not after 60 seconds.
    std::optional<std::string> document;
    QObject::connect(
        &box, &BrowserBox::documentLoaded, [&](const transfer::Result& result) { document = result.body; });
    box.navigate(address);
    if (!QTest::qWaitFor([&] { return document.has_value(); }, 60000))
        return {};
    return *document;
}

std::string pageFetchGet(const std::string& address)
{
    PageFetch pages;
    // Passed to fetch along with the callback and kept alive here until the wait is over.
    QObject receiver;
    std::optional<std::string> page;
    pages.fetch(address, &receiver, [&](const transfer::Result& result) { page = result.body; });
    if (!QTest::qWaitFor([&] { return page.has_value(); }, 60000))
        return {};
    return *page;
}

// Reads the page from the local file and not from the result, so the way through the disk is
// covered too. A refused task, a timeout and a file that cannot be opened all give an empty
// string.
std::string fetchFacilityGet(const std::string& address)
{
    QTemporaryDir folder;
    FetchFacility facility;
    facility.setRetryPauseSeconds(0);
    bool ended = false;
    QObject::connect(&facility, &FetchFacility::finished, [&](const FetchResult&) { ended = true; });
    FetchTaskDescription task;
    task.sourceAddress = address;
    task.localFile = folder.filePath(QStringLiteral("temp.dat")).toStdString();
    // addTask returns 1 for a task it has taken on. The check comes first because a refused task
    // would leave the wait running for its full 60 seconds.
    if (facility.addTask(task) != 1 || !QTest::qWaitFor([&] { return ended; }, 60000))
        return {};
    QFile file(QString::fromStdString(task.localFile));
    // The content is copied out before the temporary folder is removed on return.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

TEST(EnvironmentProxy, EveryTransferGoesStraightToItsAddress)
{
    LoopbackServer server;
    server.page("/page.htm", "straight");
    // Lives to the end of the test, so the same connection count covers the three transfers and
    // the bare handle.
    EnvironmentProxy proxy;

    const struct {
        const char* transfer;
        std::function<std::string(const std::string&)> get;
    } transfers[] = {
        { "PageFetch", &pageFetchGet },
        { "BrowserBox", &browserBoxGet },
        { "FetchFacility", &fetchFacilityGet },
    };
    for (const auto& t : transfers) {
        // Counted afresh for each transfer: exactly one more request must reach the server, while
        // the proxy's count stays at zero.
        const size_t before = server.requests().size();
        EXPECT_EQ(t.get(server.address("/page.htm")), "straight") << t.transfer;
        EXPECT_EQ(server.requests().size(), before + 1) << t.transfer;
        EXPECT_EQ(proxy.connections(), 0) << t.transfer;
    }

    // A handle left as libcurl makes it does go to the proxy of the environment.
    const size_t before = server.requests().size();
    // The counter-check: the bare handle gets no page, the proxy's count goes from 0 to 1 and the
    // server sees nothing new. Without it the zeros above would also hold if the proxy had never
    // been in effect.
    EXPECT_EQ(bareCurlGet(server.address("/page.htm")), "");
    EXPECT_EQ(proxy.connections(), 1);
    EXPECT_EQ(server.requests().size(), before);
}

} // namespace
