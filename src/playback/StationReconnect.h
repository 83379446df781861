// Bringing back a live station that dropped. A station that has played and then ends by itself or
// fails (the connection closed, the network gone for a while) is tried again after growing waits,
// up to about half a minute between tries, until it plays again or two minutes have passed since
// it dropped. A station that never played is not retried: it fails at once. Stopping ends the
// retrying. Nothing here waits: each try is a wake-up of the clock handed in.
#pragma once

#include "playback/WakeClock.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

class StationReconnect : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int firstWaitMs = 1000; // doubled after every try
        int longestWaitMs = 30000;
        int giveUpAfterMs = 120000; // counted from the drop
    };

    explicit StationReconnect(WakeClock& clock, QObject* parent = nullptr);
    StationReconnect(WakeClock& clock, Timing timing, QObject* parent = nullptr);
    ~StationReconnect() override;

    // The listener started a station: earlier tries are forgotten.
    void handleStationStarted(const std::string& address);
    // The stream plays: it has played, and a retry has succeeded.
    void handlePlaying();
    // The stream ended by itself or failed. True while it is being brought back.
    bool handleDropped();
    // The listener stopped (or something else than a station is played now): no more tries.
    void handleStopped();

    [[nodiscard]] bool isRetrying() const { return m_retrying; }
    // The number of the try under way or waited for; 0 when not retrying.
    [[nodiscard]] int tryCount() const { return m_retrying ? m_tries : 0; }
    // "重新连接中…(第2次)" while retrying, "重新连接失败" after giving up, otherwise empty.
    [[nodiscard]] QString statusText() const;

signals:
    // Time to open the station's address again.
    void reconnect(const std::string& address);
    void changed();

private:
    void tryAgain();
    void giveUp();
    void reset();

    WakeClock& m_clock;
    Timing m_timing;
    std::string m_address;
    bool m_hasPlayed = false;
    bool m_retrying = false;
    bool m_gaveUp = false;
    int m_tries = 0;
    int64_t m_droppedAtMs = 0;
};
