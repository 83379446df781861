// Global hotkeys on X11: each key is grabbed on the root window through a connection
// of our own, so its presses come to us whichever window has the focus, and are read
// from that connection's socket apart from the toolkit's own event stream.
#include "shell/GlobalHotkeys.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <vector>

namespace {

// X reports a refused grab (the key belongs to another client) only as an error
// event; this is set by the handler installed while a key is grabbed.
bool grabRefused = false;

int recordRefusal(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess)
        grabRefused = true;
    return 0;
}

// The modifier bits that a key of this symbol sets, 0 when no modifier carries it.
unsigned modifierMaskOf(Display* display, KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    if (map && code) {
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[modifier * map->max_keypermod + k] == code)
                    mask |= 1u << modifier;
    }
    if (map)
        XFreeModifiermap(map);
    return mask;
}

KeySym symbolOf(int virtualKey)
{
    if (virtualKey >= 112 && virtualKey <= 135)
        return XK_F1 + (virtualKey - 112);
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    return NoSymbol;
}

class X11GlobalHotkeys : public GlobalHotkeys {
public:
    explicit X11GlobalHotkeys(Display* display);
    ~X11GlobalHotkeys() override;

    bool registerKey(int number, Modifier modifier, int virtualKey) override;

private:
    struct Grab {
        int number;
        KeyCode code;
        unsigned modifiers;
    };

    // Grabs (or releases) every lock-key variant of one key; false when X refused any.
    bool grabAllVariants(KeyCode code, unsigned modifiers, bool grab);
    void readEvents();

    Display* m_display = nullptr;
    Window m_root = 0;
    // The lock keys must not stop a hotkey: each key is grabbed once per combination
    // of CapsLock, NumLock and ScrollLock.
    unsigned m_lockMask = 0;
    std::vector<unsigned> m_lockVariants;
    std::vector<Grab> m_grabs;
    QSocketNotifier* m_notifier = nullptr;
};

X11GlobalHotkeys::X11GlobalHotkeys(Display* display)
    : m_display(display)
{
    if (!m_display)
        return;
    m_root = DefaultRootWindow(m_display);
    std::vector<unsigned> locks { LockMask };
    for (KeySym symbol : { XK_Num_Lock, XK_Scroll_Lock }) {
        const unsigned mask = modifierMaskOf(m_display, symbol);
        if (mask && !(mask & (LockMask | ControlMask | Mod1Mask | ShiftMask)))
            locks.push_back(mask);
    }
    for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
        unsigned variant = 0;
        for (size_t i = 0; i < locks.size(); ++i)
            if (subset & (1u << i))
                variant |= locks[i];
        m_lockVariants.push_back(variant);
        m_lockMask |= variant;
    }
    m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11GlobalHotkeys::readEvents);
}

X11GlobalHotkeys::~X11GlobalHotkeys()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool X11GlobalHotkeys::grabAllVariants(KeyCode code, unsigned modifiers, bool grab)
{
    XSync(m_display, False);
    grabRefused = false;
    XErrorHandler previous = XSetErrorHandler(recordRefusal);
    for (unsigned variant : m_lockVariants) {
        if (grab)
            XGrabKey(m_display, code, modifiers | variant, m_root, False, GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(m_display, code, modifiers | variant, m_root);
    }
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return !grabRefused;
}

bool X11GlobalHotkeys::registerKey(int number, Modifier modifier, int virtualKey)
{
    if (!m_display)
        return false;
    const KeySym symbol = symbolOf(virtualKey);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
    if (!code)
        return false;
    const unsigned modifiers = modifier == Modifier::Control ? ControlMask : Mod1Mask;
    const bool granted = grabAllVariants(code, modifiers, true);
    // Events that arrived while we waited for the server sit in Xlib's queue, where
    // the socket notifier does not see them.
    QTimer::singleShot(0, this, &X11GlobalHotkeys::readEvents);
    if (!granted) {
        // Give back the variants we did get, so the key stays whole with its owner.
        grabAllVariants(code, modifiers, false);
        return false;
    }
    m_grabs.push_back({ number, code, modifiers });
    return true;
}

void X11GlobalHotkeys::readEvents()
{
    const unsigned relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != KeyPress)
            continue;
        const unsigned modifiers = event.xkey.state & relevant & ~m_lockMask;
        for (const Grab& grab : m_grabs) {
            if (grab.code == event.xkey.keycode && grab.modifiers == modifiers) {
                emit hotkeyPressed(grab.number);
                break;
            }
        }
    }
}

} // namespace

std::unique_ptr<GlobalHotkeys> GlobalHotkeys::create()
{
    // Under the offscreen platform there is no X display: every key is refused.
    Display* display = nullptr;
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (Display* toolkitDisplay = x11->display())
            display = XOpenDisplay(DisplayString(toolkitDisplay));
    }
    return std::make_unique<X11GlobalHotkeys>(display);
}
