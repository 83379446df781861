// The desktop edge of the running program: Qt message boxes, the user's web browser,
// the save dialog, and the two short sounds on their own player.
#pragma once

#include "core/Desktop.h"

#include <memory>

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
    QWidget* m_parent = nullptr;
    std::unique_ptr<SoundPlayer> m_sounds;
};
