// The program's page requests. The background fetch: StartFetch downloads a flow's page
// into PageFile while the LoadingPage shows the log and progress; when the task ends, the
// page goes to the parser registered for the request's PageTask. And the plain page
// requests (pageFetch) of the flows that need a page without the loading page's log.
#pragma once

#include "core/PageTask.h"
#include "transfer/FetchFacility.h"
#include "transfer/PageFetch.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>

class Desktop;
class Navigation;

class FetchTask : public QObject {
    Q_OBJECT
public:
    using Parser = std::function<void(const FetchedPage& page)>;

    FetchTask(Navigation& navigation, Desktop& desktop, FetchFacility& facility, QObject* parent = nullptr);

    void registerParser(PageTask task, Parser parser);

    // Starts the request and returns at once. A request still running is the listener's
    // older choice: it is stopped, its page never reaches a parser, and this one starts
    // as soon as the facility is free.
    void StartFetch(const FetchRequest& request);
    // Forgets the running request (a flow of its own has taken the window over): it is
    // stopped and its page goes nowhere.
    void dropRequest();
    void FetchMessageHandler(const FetchProgress& step);
    void FetchStatusHandler(const FetchProgress& step);
    void FetchEndHandler(const FetchResult& result);
    void ResetLoadingPage();
    // Writes why a page did not come ("读取失败：" and the reason) into the loading page's log.
    void logFailure(const std::string& reason);

    // How many requests flows have made or dropped: a flow that waits for a page of its
    // own compares it before and after, to know whether the listener asked for another.
    [[nodiscard]] int requestCount() const { return m_requestCount; }

    // The newest request a flow made; nothing before the first.
    [[nodiscard]] const std::optional<FetchRequest>& newestRequest() const { return m_newest; }

    // Connection and stall time-out of each attempt; 20 s unless a test shortens it.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // besideProgram("config/temp.dat")
    [[nodiscard]] static std::string PageFile();
    [[nodiscard]] FetchFacility& facility() { return m_facility; }
    [[nodiscard]] PageFetch& pageFetch() { return m_pageFetch; }

private:
    void startNow(const FetchRequest& request);
    void startWaiting();

    Navigation& m_navigation;
    Desktop& m_desktop;
    FetchFacility& m_facility;
    PageFetch m_pageFetch;
    std::map<PageTask, Parser> m_parsers;
    std::optional<FetchRequest> m_newest;
    // The request the facility runs now, while it is still the newest one.
    std::optional<FetchRequest> m_running;
    // A request made while an older one was being stopped.
    std::optional<FetchRequest> m_waiting;
    int m_requestCount = 0;
    int m_timeoutMs = 20000;
    long long m_totalLength = 0;
    int m_percent = 0;
};
