// Global hotkeys on Windows: RegisterHotKey for the user-interface thread; the
// WM_HOTKEY messages are taken out of the thread's queue by a native event filter.
#include "shell/GlobalHotkeys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <vector>

#include <windows.h>

namespace {

// Uses the caller's key number as the Windows hotkey id, so a press carries that number back in
// wParam and needs no lookup. Registering with a null window ties the keys to the calling thread,
// so creation, registration and destruction belong on the same thread.
class WinGlobalHotkeys : public GlobalHotkeys, public QAbstractNativeEventFilter {
public:
    WinGlobalHotkeys() { QCoreApplication::instance()->installNativeEventFilter(this); }

    ~WinGlobalHotkeys() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        for (int number : m_registered)
            UnregisterHotKey(nullptr, number);
    }

    bool registerKey(int number, Modifier modifier, int virtualKey) override
    {
        const UINT modifiers = modifier == Modifier::Control ? MOD_CONTROL : MOD_ALT;
        if (!RegisterHotKey(nullptr, number, modifiers, static_cast<UINT>(virtualKey)))
            return false;
        // Only granted keys are remembered, so the destructor releases just those.
        m_registered.push_back(number);
        return true;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // Hotkeys registered without a window arrive with a null hwnd; a WM_HOTKEY meant for some
        // window is left to Qt.
        if (msg->message != WM_HOTKEY || msg->hwnd != nullptr)
            return false;
        emit hotkeyPressed(static_cast<int>(msg->wParam));
        // True tells Qt that the message is dealt with and goes no further.
        return true;
    }

private:
    std::vector<int> m_registered;
};

} // namespace

std::unique_ptr<GlobalHotkeys> GlobalHotkeys::create() { return std::make_unique<WinGlobalHotkeys>(); }
