// The one reusable background fetch: StartFetch downloads FetchAddress into PageFile
// while the LoadingPage shows the log and progress; when the task ends the page is
// read into PageText and the parser registered for TaskName runs.
#pragma once

#include "fetch/FetchFacility.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>

class Desktop;
class Navigation;
struct SharedState;

class FetchTask : public QObject {
    Q_OBJECT
public:
    FetchTask(SharedState& state, Navigation& navigation, Desktop& desktop, FetchFacility& facility,
        QObject* parent = nullptr);

    // The parsers of "取列表", "播放器", "取搜索结果吧", "取打包地址" and "打包下载方法".
    void registerParser(const std::string& taskName, std::function<void()> parser);

    void StartFetch();
    void FetchMessageHandler(const QString& message);
    void FetchStatusHandler(FetchFacility::Report kind);
    void ResetLoadingPage();

    // besideProgram("config/temp.dat")
    [[nodiscard]] static std::string PageFile();
    [[nodiscard]] FetchFacility& facility() { return m_facility; }

private:
    SharedState& m_state;
    Navigation& m_navigation;
    Desktop& m_desktop;
    FetchFacility& m_facility;
    std::map<std::string, std::function<void()>> m_parsers;
    long long m_totalLength = 0;
    int m_percent = 0;
};
