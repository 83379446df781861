// The program on the session bus as an MPRIS media player: it owns its well-known
// name, serves the root and player interfaces at the MPRIS object path, and tells the
// desktop of every change of a player property. Everything it reports or does goes
// through an MprisSource.
#pragma once

#include "mpris/MprisSource.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <memory>

class MprisPlayerAdaptor;
class MprisRootAdaptor;

class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* ServiceName = "org.mpris.MediaPlayer2.songtao";
    static constexpr const char* ObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* PlayerInterface = "org.mpris.MediaPlayer2.Player";

    // Serves the source on the connection. nullptr when there is no bus or it refuses
    // the object and every name: the program then simply goes on without.
    [[nodiscard]] static std::unique_ptr<MprisService> start(MprisSource& source, QDBusConnection connection);
    ~MprisService() override;

    // The name owned: the program's own, or one with this process's instance suffix
    // when another copy of the program (from another folder) holds that already.
    [[nodiscard]] const QString& serviceName() const { return m_serviceName; }

    // The track id the desktop sees for the item now held.
    [[nodiscard]] QDBusObjectPath trackId();
    // The player interface's properties, Position excepted (it never signals a change).
    [[nodiscard]] QVariantMap playerProperties();
    [[nodiscard]] MprisSource& source() const { return m_source; }
    [[nodiscard]] QDBusConnection& connection() { return m_connection; }

private:
    MprisService(MprisSource& source, QDBusConnection connection);
    [[nodiscard]] bool registerOnBus();
    [[nodiscard]] QVariantMap metadata();
    void queueChanges();
    void sendChanges();

    MprisSource& m_source;
    QDBusConnection m_connection;
    QString m_serviceName;
    MprisRootAdaptor* m_root = nullptr;
    MprisPlayerAdaptor* m_player = nullptr;
    // The values the desktop was last told.
    QVariantMap m_told;
    // The item key the track id was given for, and the id's number.
    QString m_trackKey;
    quint64 m_trackNumber = 0;
    bool m_changesQueued = false;
};
