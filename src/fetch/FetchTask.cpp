#include "fetch/FetchTask.h"

#include "core/Desktop.h"
#include "core/LoadingOperations.h"
#include "core/Navigation.h"
#include "core/ProgramPaths.h"
#include "core/SharedState.h"
#include "core/TaskNames.h"
#include "fetch/FetchFacility.h"

#include <cmath>
#include <filesystem>

FetchTask::FetchTask(
    SharedState& state, Navigation& navigation, Desktop& desktop, FetchFacility& facility, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_navigation(navigation)
    , m_desktop(desktop)
    , m_facility(facility)
{
    connect(&m_facility, &FetchFacility::message, this, &FetchTask::FetchMessageHandler);
    connect(&m_facility, &FetchFacility::status, this, &FetchTask::FetchStatusHandler);
}

void FetchTask::registerParser(const std::string& taskName, std::function<void()> parser)
{
    m_parsers[taskName] = std::move(parser);
}

std::string FetchTask::PageFile() { return besideProgram("config/temp.dat"); }

void FetchTask::StartFetch()
{
    FetchTaskDescription task;
    task.sourceAddress = m_state.FetchAddress;
    const std::string pageFile = PageFile();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(besideProgram("config")), error);
    task.localFile = pageFile;
    task.blockSize = 1000;
    // A page left from an earlier fetch must never reach a parser as if it were the new
    // one. While a transfer still writes the file it is in use and stays.
    if (!m_facility.isTransferring())
        std::filesystem::remove(std::filesystem::path(pageFile), error);
    if (m_facility.addTask(task) != 1)
        m_desktop.showMessage(QStringLiteral("任务失败！"));
}

void FetchTask::FetchMessageHandler(const QString& message)
{
    if (LoadingOperations* page = m_navigation.loadingPage())
        page->appendLog(message);
    if (m_facility.retryCount() != 5)
        return;
    m_facility.stop();
    m_navigation.fallBackToCatalogue();
    m_desktop.showMessage(QStringLiteral("读取失败，您可能没有连接网络!"));
}

void FetchTask::FetchStatusHandler(FetchFacility::Report kind)
{
    switch (kind) {
    case FetchFacility::TransferStarted:
        // The file was created at the announced length, so both tell the same total.
        m_totalLength = m_facility.totalLength();
        break;
    case FetchFacility::BlockReceived: {
        m_percent = m_totalLength == 0
            ? 0
            : static_cast<int>(std::trunc(double(m_facility.doneLength()) / double(m_totalLength) * 100.0));
        if (LoadingOperations* page = m_navigation.loadingPage())
            page->showProgress(m_percent);
        break;
    }
    case FetchFacility::TaskEnded: {
        m_state.PageText = m_facility.takeLocalFileContent();
        if (m_state.PageText.empty())
            return;
        if (LoadingOperations* page = m_navigation.loadingPage())
            page->showCompletion();
        // Every name is compared, TaskName read afresh each time, as a parser may change it.
        // Only these five names lead to a parser, whatever else has been registered.
        for (const char* name : TaskNames::All) {
            if (m_state.TaskName != name)
                continue;
            if (auto parser = m_parsers.find(name); parser != m_parsers.end() && parser->second)
                parser->second();
        }
        break;
    }
    default:
        break;
    }
}

void FetchTask::ResetLoadingPage()
{
    if (LoadingOperations* page = m_navigation.loadingPage())
        page->reset();
}
