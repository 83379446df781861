// The two short sounds (the click and the start chime), played from the wave files
// compiled into the program on a libmpv handle of their own, so that a sound never
// stops, pauses or mutes what the media player is playing.
#pragma once

#include "core/Desktop.h"

#include <QByteArray>

#include <memory>
#include <string>

struct mpv_handle;
struct SoundStreams;

class SoundPlayer {
public:
    struct Options {
        bool nullAudio = false;
    };

    // nullptr when libmpv cannot be started; the program then plays no sounds.
    [[nodiscard]] static std::unique_ptr<SoundPlayer> create(const Options& options);
    [[nodiscard]] static std::unique_ptr<SoundPlayer> create() { return create(Options {}); }
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Starts the sound and returns; a sound still playing is cut off.
    void play(Desktop::Sound sound);
    // True while a sound is being played.
    [[nodiscard]] bool isPlaying() const;
    // libmpv's own reading of one of its properties ("duration",
    // "audio-params/samplerate"), empty when it has none.
    [[nodiscard]] std::string propertyText(const char* name) const;

    // The compiled-in wave file of a sound.
    [[nodiscard]] static QByteArray waveFile(Desktop::Sound sound);

private:
    SoundPlayer(mpv_handle* handle);
    void discardEvents();

    mpv_handle* m_handle = nullptr;
    std::unique_ptr<SoundStreams> m_streams;
};
