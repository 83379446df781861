// The desktop edge of the running program: Qt message boxes, the user's web browser,
// the save dialog, and the two short sounds on their own player.
#pragma once

#include "core/Desktop.h"

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QWidget;
class SoundPlayer;

class QtDesktop : public Desktop {
public:
    QtDesktop();
    ~QtDesktop() override;

    void setDialogParent(QWidget* parent) { m_parent = parent; }
    void showMessage(const QString& text) override;
    void openInBrowser(const std::string& address) override;
    QString askSaveFile(const QString& folder, const QString& fileName) override;
    void playSound(Sound sound) override;

private:
    void soundsStarted(std::unique_ptr<SoundPlayer> sounds);

    QWidget* m_parent = nullptr;
    // The sounds' player starts on a thread of its own, as libmpv takes a while to
    // start and the window need not wait for it; a sound asked for meanwhile plays
    // once it has started. The lock guards the three below.
    std::mutex m_soundsLock;
    bool m_soundsStarted = false;
    std::optional<Sound> m_soundWaiting;
    std::unique_ptr<SoundPlayer> m_sounds;
    std::thread m_soundsStart;
};
