/*
 * Runs one page request at a time on the facility and keeps overtaken requests from reaching a
 * parser. A request goes from StartFetch through startNow into m_running; the facility's signals
 * then feed the loading page, and FetchEndHandler gives the body to the parser. While m_running is
 * empty, whatever the facility still reports belongs to nobody and is ignored. A request made
 * during a transfer sits in m_waiting until the old transfer's end has been handled.
 */
#include "fetch/FetchTask.h"

#include "core/Desktop.h"
#include "core/LoadingOperations.h"
#include "core/Navigation.h"
#include "core/ProgramPaths.h"
#include "transfer/FetchFacility.h"

#include <QTimer>

#include <cmath>
#include <filesystem>

FetchTask::FetchTask(Navigation& navigation, Desktop& desktop, FetchFacility& facility, QObject* parent)
    : QObject(parent)
    , m_navigation(navigation)
    , m_desktop(desktop)
    , m_facility(facility)
{
    connect(&m_facility, &FetchFacility::progress, this, [this](const FetchProgress& step) {
        if (step.kind == FetchFacility::StepMessage)
            FetchMessageHandler(step);
        else
            FetchStatusHandler(step);
    });
    connect(&m_facility, &FetchFacility::finished, this, &FetchTask::FetchEndHandler);
}

void FetchTask::registerParser(PageTask task, Parser parser) { m_parsers[task] = std::move(parser); }

std::string FetchTask::PageFile() { return besideProgram("config/temp.dat"); }

void FetchTask::StartFetch(const FetchRequest& request)
{
    m_newest = request;
    ++m_requestCount;
    if (!m_facility.isTransferring()) {
        startNow(request);
        return;
    }
    // The older request's page would only be thrown away: it ends now, and this one
    // follows once the facility has told its end.
    m_running.reset();
    // Only the newest request waits: with A running, B and then C asked for, C replaces B here and
    // B is never started.
    m_waiting = request;
    m_facility.stop();
}

void FetchTask::dropRequest()
{
    ++m_requestCount;
    m_running.reset();
    // Otherwise the end of the stopped transfer would start the waiting request after all.
    m_waiting.reset();
    m_facility.stop();
}

void FetchTask::startNow(const FetchRequest& request)
{
    FetchTaskDescription task;
    task.sourceAddress = request.address;
    const std::string pageFile = PageFile();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(besideProgram("config")), error);
    task.localFile = pageFile;
    // Smaller blocks than the default 20480 let the percentage move on short pages too.
    task.blockSize = 1000;
    task.connectTimeoutMs = m_timeoutMs;
    task.receiveTimeoutMs = m_timeoutMs;
    // A page left from an earlier fetch must never reach a parser as if it were the new one.
    std::filesystem::remove(std::filesystem::path(pageFile), error);
    if (m_facility.addTask(task) != 1) {
        m_desktop.showMessage(QStringLiteral("任务失败！"));
        return;
    }
    // Set only after acceptance, so a refused task leaves no request that later reports could be
    // taken for.
    m_running = request;
    m_totalLength = 0;
}

void FetchTask::startWaiting()
{
    // dropRequest may have emptied m_waiting between the timer being set and its firing.
    if (!m_waiting || m_facility.isTransferring())
        return;
    const FetchRequest request = *m_waiting;
    m_waiting.reset();
    startNow(request);
}

void FetchTask::logFailure(const std::string& reason)
{
    if (reason.empty())
        return;
    if (LoadingOperations* page = m_navigation.loadingPage())
        page->appendLog(QStringLiteral("读取失败：") + QString::fromStdString(reason));
}

void FetchTask::FetchMessageHandler(const FetchProgress& step)
{
    if (!m_running)
        return;
    if (LoadingOperations* page = m_navigation.loadingPage())
        page->appendLog(step.message);
    if (step.retries != 5)
        return;
    logFailure(step.failure);
    // Cleared before the stop, so the end report finds no request and the failure is not logged a
    // second time.
    m_running.reset();
    m_facility.stop();
    m_navigation.fallBackToCatalogue();
    m_desktop.showMessage(QStringLiteral("读取失败，您可能没有连接网络!"));
}

void FetchTask::FetchStatusHandler(const FetchProgress& step)
{
    if (!m_running)
        return;
    switch (step.kind) {
    case FetchFacility::TransferStarted:
        // The file was created at the announced length, so both tell the same total.
        m_totalLength = step.total;
        break;
    case FetchFacility::BlockReceived: {
        // A total of 0 means no announced length and gives 0 instead of a division by zero. 2500
        // of 8000 bytes is 31.25, shown as 31.
        m_percent
            = m_totalLength == 0 ? 0 : static_cast<int>(std::trunc(double(step.done) / double(m_totalLength) * 100.0));
        if (LoadingOperations* page = m_navigation.loadingPage())
            page->showProgress(m_percent);
        break;
    }
    default:
        break;
    }
}

// m_running is emptied before the parser runs, because a parser may itself call StartFetch; for
// the same reason m_waiting is looked at last. A complete transfer with an empty body is neither
// logged nor parsed.
void FetchTask::FetchEndHandler(const FetchResult& result)
{
    // A request overtaken by a newer one, or dropped, ends here unseen.
    const std::optional<FetchRequest> request = std::exchange(m_running, std::nullopt);
    if (request) {
        if (!result.complete)
            logFailure(result.error);
        else if (!result.body.empty()) {
            // Shown before the parser runs: a parser that leaves the loading page resets it, and a
            // later call would fill the bar again.
            if (LoadingOperations* page = m_navigation.loadingPage())
                page->showCompletion();
            if (auto parser = m_parsers.find(request->task); parser != m_parsers.end() && parser->second)
                parser->second(FetchedPage { request->address, request->task, result.body });
        }
    }
    // The facility takes a new task only once this report has been handled.
    if (m_waiting)
        QTimer::singleShot(0, this, &FetchTask::startWaiting);
}

void FetchTask::ResetLoadingPage()
{
    if (LoadingOperations* page = m_navigation.loadingPage())
        page->reset();
}
