// The program's edge to the desktop: message boxes, the user's web browser, the
// save-file dialog and the short sounds. The program installs the Qt implementation;
// tests install a recorder.
#pragma once

#include "core/Addresses.h"

#include <QString>

#include <string>

class Desktop {
public:
    enum class Sound { Click, Start };

    virtual ~Desktop() = default;
    // A message box with one OK button; returns when it is closed.
    virtual void showMessage(const QString& text) = 0;
    // Only http and https addresses reach the browser, written as on the wire (see
    // encodeAddressBytes): the browser reads an address as UTF-8, never as GBK.
    virtual void openInBrowser(const std::string& address) = 0;
    // Empty when the user cancels.
    virtual QString askSaveFile(const QString& folder, const QString& fileName) = 0;
    virtual void playSound(Sound sound) = 0;
};
