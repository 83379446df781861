// Another program that owns a key: grabs Ctrl plus the named key on the root window
// for every lock-key variant, says "grabbed" once the server has accepted it, then
// prints "pressed" for each press it receives, until it is killed.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: grab_key <key name, e.g. F5>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
    if (!code)
        return 1;
    const Window root = DefaultRootWindow(display);
    // CapsLock, NumLock (Mod2) and ScrollLock (often Mod5), in every combination.
    const unsigned locks[] = { LockMask, Mod2Mask, Mod5Mask };
    for (unsigned subset = 0; subset < 8; ++subset) {
        unsigned variant = ControlMask;
        for (int i = 0; i < 3; ++i)
            if (subset & (1u << i))
                variant |= locks[i];
        XGrabKey(display, code, variant, root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(display, False);
    std::printf("grabbed\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress) {
            std::printf("pressed\n");
            std::fflush(stdout);
        }
    }
}
