// What the background fetch shows on the loading page while it reads a page.
#pragma once

#include <QString>

class LoadingOperations {
public:
    virtual ~LoadingOperations() = default;
    // One more step of the log, on a line of its own.
    virtual void appendLog(const QString& step) = 0;
    // "分析中<percent>%" and the progress bar at that share.
    virtual void showProgress(int percent) = 0;
    // "整理完成100%" and the completion bar full.
    virtual void showCompletion() = 0;
    // Bars empty, captions blank and the log back at its first line, for the next fetch.
    virtual void reset() = 0;
};
