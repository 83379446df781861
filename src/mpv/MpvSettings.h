#pragma once

struct mpv_handle;

// The settings that both of the program's libmpv handles (the media player and the
// short sounds) are made with, before mpv_initialize: audio only, no scripts, no
// user configuration, and the audio outputs tried in turn.
void applyCommonMpvSettings(mpv_handle* handle, bool nullAudio);
