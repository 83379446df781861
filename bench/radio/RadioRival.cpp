// The rival of the radio benchmark: libmpv alone, with the program's own player settings (the
// same sound outputs and fallback), playing one address until it is killed.
//
//   bench_radio_rival <address>
#include "mpv/MpvSettings.h"

#include <mpv/client.h>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_radio_rival <address>\n");
        return 2;
    }
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = mpv_create();
    if (!handle)
        return 1;
    applyCommonMpvSettings(handle, false);
    mpv_set_option_string(handle, "network-timeout", "20");
    if (mpv_initialize(handle) < 0)
        return 1;
    const char* load[] = { "loadfile", argv[1], nullptr };
    mpv_command(handle, load);
    // Blocks until libmpv has news; the stream plays on libmpv's own threads meanwhile.
    for (;;) {
        const mpv_event* event = mpv_wait_event(handle, -1);
        if (event->event_id == MPV_EVENT_SHUTDOWN)
            break;
    }
    mpv_terminate_destroy(handle);
    return 0;
}
