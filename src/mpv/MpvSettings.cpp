#include "mpv/MpvSettings.h"

#include <mpv/client.h>

#include <utility>

namespace {

// The sound servers and the sound card, in mpv's usual order, without its JACK and
// SDL outputs. The program has two handles, and each opens its output on its own
// thread whenever an item starts (a click and an episode often start together). The
// JACK client library deadlocks when two threads open clients at once, and SDL's
// start-up is process-wide and not thread-safe either; it also takes over SIGINT and
// SIGTERM while it probes, so that a plain kill does not end the program. Where none
// of these opens, the fallback below plays silently.
#ifdef __linux__
constexpr const char* AudioOutputs = "pipewire,pulse,alsa";
#else
constexpr const char* AudioOutputs = nullptr;
#endif

} // namespace

void applyCommonMpvSettings(mpv_handle* handle, bool nullAudio)
{
    const std::pair<const char*, const char*> settings[] = {
        { "vid", "no" },
        // Play on, silently, where there is no sound device.
        { "audio-fallback-to-null", "yes" },
        { "ytdl", "no" },
        // The end of an item must be reported as its end, not held on the last frame.
        { "keep-open", "no" },
        { "idle", "yes" },
        { "load-scripts", "no" },
        // No built-in on-screen scripts (each starts a Lua interpreter) and no user config.
        { "osc", "no" },
        { "load-stats-overlay", "no" },
        { "load-osd-console", "no" },
        { "load-auto-profiles", "no" },
        { "config", "no" },
        { "input-default-bindings", "no" },
        { "resume-playback", "no" },
    };
    for (const auto& [name, value] : settings)
        mpv_set_option_string(handle, name, value);
    if (nullAudio)
        mpv_set_option_string(handle, "ao", "null");
    else if (AudioOutputs)
        mpv_set_option_string(handle, "ao", AudioOutputs);
}
