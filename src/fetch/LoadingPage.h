// The page that covers the requesting page while the FetchTask downloads: a step
// log and three caption-and-bar pairs.
#pragma once

#include "core/LoadingOperations.h"

#include <QWidget>

class QLabel;

class LoadingPage : public QWidget, public LoadingOperations {
    Q_OBJECT
public:
    explicit LoadingPage(QWidget* parent = nullptr);

    void appendLog(const QString& step) override;
    void showProgress(int percent) override;
    void showCompletion() override;
    void reset() override;

    // 透明标签2: the step log.
    [[nodiscard]] QLabel* logLabel() const { return m_log; }
    // 透明标签1 and 标签2: progress caption and bar.
    [[nodiscard]] QLabel* progressCaption() const { return m_progressCaption; }
    [[nodiscard]] QLabel* progressBar() const { return m_progressBar; }
    // 透明标签3 and 标签1: completion caption and bar.
    [[nodiscard]] QLabel* completionCaption() const { return m_completionCaption; }
    [[nodiscard]] QLabel* completionBar() const { return m_completionBar; }
    // 透明标签4 and 标签3: the third pair, only ever cleared.
    [[nodiscard]] QLabel* thirdCaption() const { return m_thirdCaption; }
    [[nodiscard]] QLabel* thirdBar() const { return m_thirdBar; }

    // Bars keep their place and height; only the width moves.
    static void setBarWidth(QLabel* bar, int width);

private:
    QLabel* m_log = nullptr;
    QLabel* m_progressCaption = nullptr;
    QLabel* m_progressBar = nullptr;
    QLabel* m_completionCaption = nullptr;
    QLabel* m_completionBar = nullptr;
    QLabel* m_thirdCaption = nullptr;
    QLabel* m_thirdBar = nullptr;
};
