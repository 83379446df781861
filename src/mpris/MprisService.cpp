/*
 * Puts the player on the session's D-Bus and tells listeners when its properties change. start()
 * registers the object and a name, then records the current properties in m_told. Later each
 * change of the source queues one comparison in the event loop, and sendChanges() announces only
 * the values that differ from m_told. The track id is also numbered here, so the metadata and the
 * player adaptor's SetPosition agree on which item is meant.
 */
#include "mpris/MprisService.h"

#include "mpris/MprisPlayerAdaptor.h"
#include "mpris/MprisRootAdaptor.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

namespace {

const QString NoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// Values as the desktop would read them: an object path by its text, a map key by key.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return a.value<QDBusObjectPath>().path() == b.value<QDBusObjectPath>().path();
    if (a.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap left = a.toMap();
        const QVariantMap right = b.toMap();
        // Comparing the keys first means the lookup below finds each one; a missing key would
        // otherwise yield an empty value.
        if (left.keys() != right.keys())
            return false;
        for (auto it = left.begin(); it != left.end(); ++it)
            if (!sameValue(it.value(), right.value(it.key())))
                return false;
        return true;
    }
    return a == b;
}

}

// Both adaptors are children of this object, which is how Qt finds them when the object is
// exported, and they are deleted with it.
MprisService::MprisService(MprisSource& source, QDBusConnection connection)
    : m_source(source)
    , m_connection(std::move(connection))
{
    m_root = new MprisRootAdaptor(source, this);
    m_player = new MprisPlayerAdaptor(*this);
    connect(&source, &MprisSource::changed, this, &MprisService::queueChanges);
}

// Gives null when the bus is not connected or registration fails, so the caller must be ready to
// run without the service.
std::unique_ptr<MprisService> MprisService::start(MprisSource& source, QDBusConnection connection)
{
    if (!connection.isConnected())
        return nullptr;
    std::unique_ptr<MprisService> service(new MprisService(source, std::move(connection)));
    if (!service->registerOnBus())
        return nullptr;
    // The starting point for comparisons; without it the first change would announce every
    // property.
    service->m_told = service->playerProperties();
    return service;
}

bool MprisService::registerOnBus()
{
    // Registered before the name, so whoever sees the name appear finds the object already there.
    // ExportAdaptors exposes the adaptors' interfaces and not this class's own members.
    if (!m_connection.registerObject(QString::fromLatin1(ObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    // Another copy of the program, started from another folder, may hold the name; the
    // desktop's naming rule for a second instance then gives this one a name of its own.
    const QString own = QString::fromLatin1(ServiceName);
    // The plain name is tried first. For process 4242 the second one ends in ".instance4242".
    for (const QString& name :
        { own, own + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()) }) {
        if (m_connection.registerService(name)) {
            m_serviceName = name;
            return true;
        }
    }
    // Without a name the service is not started, so the object is taken back too.
    m_connection.unregisterObject(QString::fromLatin1(ObjectPath));
    return false;
}

MprisService::~MprisService()
{
    if (!m_connection.isConnected())
        return;
    if (!m_serviceName.isEmpty())
        m_connection.unregisterService(m_serviceName);
    m_connection.unregisterObject(QString::fromLatin1(ObjectPath));
}

QDBusObjectPath MprisService::trackId()
{
    const NowPlaying item = m_source.nowPlaying();
    if (item.kind == NowPlaying::Kind::Nothing)
        return QDBusObjectPath(NoTrack);
    // A new number is given when the key differs from the last one seen: keys A, A, B, A give 1,
    // 1, 2, 3. The test for 0 makes the first item count even when its key is empty. A spell with
    // nothing playing leaves both fields alone, so the same item keeps its id afterwards.
    if (item.key != m_trackKey || m_trackNumber == 0) {
        m_trackKey = item.key;
        ++m_trackNumber;
    }
    return QDBusObjectPath(QStringLiteral("/org/songtao/track/%1").arg(m_trackNumber));
}

QVariantMap MprisService::metadata()
{
    const NowPlaying item = m_source.nowPlaying();
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    if (item.kind == NowPlaying::Kind::Nothing)
        return map;
    map.insert(QStringLiteral("xesam:title"), item.title);
    map.insert(QStringLiteral("xesam:album"), item.album);
    // Left out when unknown, as a length of 0 would read as a real one. The fixed 64-bit type
    // decides the D-Bus type that is sent.
    if (item.lengthUs > 0)
        map.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qint64>(item.lengthUs));
    if (!item.artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), item.artUrl);
    return map;
}

// Position is left out on purpose of the comparison: it moves all the time while playing and would
// make each check find a change.
QVariantMap MprisService::playerProperties()
{
    const ControlAbilities can = m_source.abilities();
    return {
        { QStringLiteral("PlaybackStatus"), m_player->playbackStatus() },
        { QStringLiteral("Rate"), m_source.rate() },
        { QStringLiteral("Metadata"), metadata() },
        { QStringLiteral("Volume"), m_source.volume() },
        { QStringLiteral("MinimumRate"), m_source.minimumRate() },
        { QStringLiteral("MaximumRate"), m_source.maximumRate() },
        { QStringLiteral("CanGoNext"), can.canGoNext },
        { QStringLiteral("CanGoPrevious"), can.canGoPrevious },
        { QStringLiteral("CanPlay"), can.canPlay },
        { QStringLiteral("CanPause"), can.canPause },
        { QStringLiteral("CanSeek"), can.canSeek },
        { QStringLiteral("CanControl"), true },
    };
}

void MprisService::queueChanges()
{
    // A burst of changes from one event is told once, after it.
    if (m_changesQueued)
        return;
    m_changesQueued = true;
    // A zero timer fires once control is back in the event loop. With this object as its context,
    // it is dropped if the service is destroyed first.
    QTimer::singleShot(0, this, &MprisService::sendChanges);
}

void MprisService::sendChanges()
{
    // Cleared before the properties are read, so a change reported from here on queues another
    // round.
    m_changesQueued = false;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (!sameValue(it.value(), m_told.value(it.key())))
            changed.insert(it.key(), it.value());
    // Replaced even when nothing differs. A value that changed and changed back within one burst
    // is therefore never announced.
    m_told = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(ObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values and the names of properties sent without
    // a value; the last list is empty because the values are included.
    signal << QString::fromLatin1(PlayerInterface) << changed << QStringList();
    m_connection.send(signal);
}
