// The MPRIS service on a private session bus, seen from a second connection as the
// desktop sees it, with a fake source behind it.
#include "mpris/MprisService.h"

#include "support/WaitFor.h"
#include "unit/mpris/FakeMprisSource.h"
#include "unit/mpris/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <ostream>

// Failures show the values, not their bytes.
void PrintTo(const QVariant& value, std::ostream* out)
{
    *out << value.metaType().name() << " " << value.toString().toStdString();
}
// gtest finds PrintTo through the argument's namespace, so both overloads stand in the global one
// beside the Qt types and not in the unnamed namespace below.
void PrintTo(const QStringList& list, std::ostream* out) { *out << list.join(QStringLiteral(", ")).toStdString(); }

namespace {

// How long a wait may take before the test gives up.
constexpr int WaitBoundMs = 10000;

// The name owned on the bus. Root below is an interface that merely shares its beginning; a call
// needs the bus name, the path and an interface.
const QString Service = QStringLiteral("org.mpris.MediaPlayer2.songtao");
const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString Root = QStringLiteral("org.mpris.MediaPlayer2");
const QString Player = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");
// MPRIS counts time in microseconds.
constexpr qint64 Second = 1000000;

// Started on first use and shared by the tests that follow, so connections opened on it need names
// that do not clash.
PrivateBus& bus()
{
    static PrivateBus privateBus;
    return privateBus;
}

// A book's episode that plays, with every control allowed.
NowPlaying episode(const QString& title = QStringLiteral("第2集"))
{
    NowPlaying item;
    item.kind = NowPlaying::Kind::Episode;
    // The title is part of the key, so an episode with another title counts as another track.
    item.key = QStringLiteral("book-1 episode-") + title;
    item.title = title;
    item.album = QStringLiteral("三国演义");
    item.lengthUs = 60 * Second;
    item.artUrl = QStringLiteral("file:///tmp/cover.gif");
    return item;
}

// The flags are filled by position, so a flag added to or moved in ControlAbilities changes what
// this list and the shorter ones below mean.
ControlAbilities everything() { return { true, true, true, true, true }; }

// Runs service and client in one thread on two connections, so requests and signals really cross
// the bus. A test changes the source and reads through the client, or calls through the client and
// reads source.calls.
class MprisServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a daemon the test stops here instead of failing later at each call.
        ASSERT_FALSE(bus().address().isEmpty()) << "no private dbus-daemon";
        // Qt keeps connections by name and hands back the existing one for a name in use, so each
        // test takes new names.
        static int round = 0;
        ++round;
        m_serviceName = QStringLiteral("service-%1").arg(round);
        m_clientName = QStringLiteral("client-%1").arg(round);
        // The source is filled before the service starts, so the service never sees the fake's
        // empty defaults.
        source.item = episode();
        source.state = PlayingState::Playing;
        source.position = 10 * Second;
        source.can = everything();
        service = MprisService::start(source, bus().connect(m_serviceName));
        ASSERT_NE(service, nullptr);
        client = std::make_unique<QDBusConnection>(bus().connect(m_clientName));
        ASSERT_TRUE(client->isConnected());
    }
    void TearDown() override
    {
        // The service goes first, while its connection is still open. Qt closes a connection only
        // when the last object that refers to it is gone, so both are dropped before their names
        // are disconnected. The next test needs the plain bus name to be free again.
        service.reset();
        client.reset();
        QDBusConnection::disconnectFromBus(m_serviceName);
        QDBusConnection::disconnectFromBus(m_clientName);
    }

    // A refusal or a timeout comes back as an error message and not as an exception, so callers
    // look at the reply's type.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, interface, method);
        message.setArguments(arguments);
        // The service answers from this thread's event loop.
        return client->call(message, QDBus::BlockWithGui, 10000);
    }
    QVariant property(const QString& interface, const QString& name)
    {
        const QDBusMessage reply = call(Properties, QStringLiteral("Get"), { interface, name });
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get wraps the value in a D-Bus variant, which is taken off here. A failed call gives an
        // invalid QVariant.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    QVariantMap metadata()
    {
        // A map inside a variant arrives still packed as a QDBusArgument and has to be unpacked by
        // a cast.
        return qdbus_cast<QVariantMap>(property(Player, QStringLiteral("Metadata")).value<QDBusArgument>());
    }
    QString trackId() { return metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(); }
    QDBusMessage setProperty(const QString& name, const QVariant& value)
    {
        // Set expects a variant as its third argument. Without the QDBusVariant wrapper a double
        // would be sent as a bare double and the signature would not match.
        return call(Properties, QStringLiteral("Set"), { Player, name, QVariant::fromValue(QDBusVariant(value)) });
    }

    // The changed properties of each PropertiesChanged signal that arrives.
    BusSignalRecorder& listenForChanges()
    {
        // Call this before making the change: the bus does not repeat earlier signals to a late
        // listener.
        client->connect(
            Service, Path, Properties, QStringLiteral("PropertiesChanged"), &m_changes, SLOT(receive(QDBusMessage)));
        return m_changes;
    }
    static QVariantMap changedIn(const QDBusMessage& message)
    {
        // The signal carries the interface name, then the map of changed values, then the names of
        // invalidated ones; this takes the map.
        return qdbus_cast<QVariantMap>(message.arguments().at(1).value<QDBusArgument>());
    }

    // The service goes on using the source after start, so it is declared first and destroyed
    // last.
    FakeMprisSource source;
    std::unique_ptr<MprisService> service;
    std::unique_ptr<QDBusConnection> client;

private:
    QString m_serviceName;
    QString m_clientName;
    BusSignalRecorder m_changes;
};

TEST_F(MprisServiceTest, OwnsTheProgramsNameOnTheBus)
{
    EXPECT_EQ(service->serviceName(), Service);
    // Asks the bus daemon and not the service, so the name is seen as other programs see it.
    EXPECT_TRUE(client->interface()->isServiceRegistered(Service).value());
}

TEST_F(MprisServiceTest, RootInterfaceNamesTheProgram)
{
    const struct {
        const char* name;
        QVariant expected;
    } cases[] = {
        { "Identity", QStringLiteral("松涛有声") },
        { "DesktopEntry", QStringLiteral("io.github.songtao.Songtao") },
        { "CanQuit", true },
        { "CanRaise", true },
        { "HasTrackList", false },
        { "SupportedUriSchemes", QStringList() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(property(Root, QString::fromLatin1(c.name)), c.expected) << c.name;
}

TEST_F(MprisServiceTest, RaiseAndQuitReachTheProgram)
{
    EXPECT_EQ(call(Root, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    // Quit is answered before the program ends.
    EXPECT_EQ(call(Root, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
    // The replies can arrive before the source is told, so the test waits for both commands and
    // then checks their order.
    ASSERT_TRUE(waitFor([&] { return source.calls.size() == 2; }, WaitBoundMs));
    EXPECT_EQ(source.calls, QStringList({ QStringLiteral("raise"), QStringLiteral("quit") }));
}

TEST_F(MprisServiceTest, BookEpisodeShowsAsTrackOfItsAlbum)
{
    const QVariantMap data = metadata();
    EXPECT_EQ(data.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("第2集"));
    EXPECT_EQ(data.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("三国演义"));
    const QVariant length = data.value(QStringLiteral("mpris:length"));
    // The type is checked as well as the value, because toLongLong would also accept a narrower
    // integer, while MPRIS defines the length as 64-bit.
    EXPECT_EQ(length.metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(length.toLongLong(), 60 * Second);
    EXPECT_EQ(data.value(QStringLiteral("mpris:artUrl")).toString(), QStringLiteral("file:///tmp/cover.gif"));
    const QVariant id = data.value(QStringLiteral("mpris:trackid"));
    // The track id must be an object path. A plain string would look the same when printed but
    // have another D-Bus type.
    ASSERT_EQ(id.metaType(), QMetaType::fromType<QDBusObjectPath>());
    EXPECT_TRUE(id.value<QDBusObjectPath>().path().startsWith(QStringLiteral("/org/songtao/track/")));
    EXPECT_EQ(property(Player, QStringLiteral("Position")).toLongLong(), 10 * Second);
    EXPECT_EQ(property(Player, QStringLiteral("MinimumRate")).toDouble(), 0.75);
    EXPECT_EQ(property(Player, QStringLiteral("MaximumRate")).toDouble(), 2.5);
}

TEST_F(MprisServiceTest, NothingHeldIsNoTrack)
{
    // Changed without a signal: the service reads the source when asked, so the next Get already
    // shows it.
    source.item = NowPlaying {};
    const QVariantMap data = metadata();
    // With nothing held the title, album and length are left out altogether, not sent empty.
    EXPECT_EQ(data.keys(), QStringList({ QStringLiteral("mpris:trackid") }));
    EXPECT_EQ(trackId(), QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
}

TEST_F(MprisServiceTest, PlaybackStatusFollowsThePlayer)
{
    const struct {
        PlayingState state;
        const char* shown;
    } cases[] = {
        { PlayingState::Playing, "Playing" },
        { PlayingState::Paused, "Paused" },
        { PlayingState::Stopped, "Stopped" },
    };
    for (const auto& c : cases) {
        source.state = c.state;
        EXPECT_EQ(property(Player, QStringLiteral("PlaybackStatus")).toString(), QString::fromLatin1(c.shown));
    }
}

TEST_F(MprisServiceTest, CanPropertiesFollowThePage)
{
    // A station: it plays and pauses, but has neither seeking nor a next or previous.
    source.can = { true, true, false, false, false };
    // CanControl stays true although seeking, next and previous are off.
    const struct {
        const char* name;
        bool expected;
    } cases[] = {
        { "CanPlay", true },
        { "CanPause", true },
        { "CanSeek", false },
        { "CanGoNext", false },
        { "CanGoPrevious", false },
        { "CanControl", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(property(Player, QString::fromLatin1(c.name)), QVariant(c.expected)) << c.name;
}

TEST_F(MprisServiceTest, ControlsReachTheProgramWhereThePageAllowsThem)
{
    const ControlAbilities station { true, true, false, false, false };
    const ControlAbilities none {};
    // PlayPause goes by the state: it pauses when playing and plays when paused or stopped. Stop
    // reaches even a station, for which no seeking or skipping is allowed.
    const struct {
        const char* method;
        PlayingState state;
        ControlAbilities can;
        QStringList expected;
    } cases[] = {
        { "Play", PlayingState::Paused, everything(), { "play" } },
        { "Play", PlayingState::Stopped, none, {} },
        { "Pause", PlayingState::Playing, everything(), { "pause" } },
        { "Pause", PlayingState::Playing, none, {} },
        { "PlayPause", PlayingState::Playing, everything(), { "pause" } },
        { "PlayPause", PlayingState::Paused, everything(), { "play" } },
        { "PlayPause", PlayingState::Stopped, everything(), { "play" } },
        { "Next", PlayingState::Playing, everything(), { "next" } },
        { "Next", PlayingState::Playing, station, {} },
        { "Previous", PlayingState::Playing, everything(), { "previous" } },
        { "Previous", PlayingState::Playing, station, {} },
        { "Stop", PlayingState::Playing, station, { "stop" } },
    };
    for (const auto& c : cases) {
        source.calls.clear();
        source.state = c.state;
        source.can = c.can;
        const QDBusMessage reply = call(Player, QString::fromLatin1(c.method));
        // A command that the page does not allow is still answered normally; it just does not
        // reach the source.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.method;
        EXPECT_EQ(source.calls, c.expected) << c.method;
    }
}

TEST_F(MprisServiceTest, SeekMovesByTheOffsetWithinTheItem)
{
    // From 10 s into an item of 60 s.
    const struct {
        // The target is 10 s plus the offset: 5 gives 15, -20 gives -10 and is raised to 0, and 60
        // gives 70, which is past the end and becomes next.
        qint64 offset;
        bool canSeek;
        QStringList expected;
    } cases[] = {
        { 5 * Second, true, { QStringLiteral("seekTo %1").arg(15 * Second) } },
        { -20 * Second, true, { QStringLiteral("seekTo 0") } },
        { 60 * Second, true, { QStringLiteral("next") } },
        { 5 * Second, false, {} },
    };
    for (const auto& c : cases) {
        source.calls.clear();
        // The fake records seekTo without moving, so each case starts again from 10 s.
        source.can.canSeek = c.canSeek;
        call(Player, QStringLiteral("Seek"), { QVariant::fromValue<qlonglong>(c.offset) });
        EXPECT_EQ(source.calls, c.expected) << c.offset;
    }
}

TEST_F(MprisServiceTest, SetPositionMovesOnlyTheTrackItNames)
{
    const QString current = trackId();
    // Unlike Seek, a position outside the item is ignored and not brought into range: 61 s of 60
    // and -1 do nothing, while 0 is valid. A track id that is not the current one is ignored too,
    // so a late request cannot move the next episode.
    const struct {
        QString track;
        qint64 position;
        QStringList expected;
    } cases[] = {
        { current, 30 * Second, { QStringLiteral("seekTo %1").arg(30 * Second) } },
        { current, 0, { QStringLiteral("seekTo 0") } },
        { QStringLiteral("/org/songtao/track/999"), 30 * Second, {} },
        { current, 61 * Second, {} },
        { current, -1, {} },
    };
    for (const auto& c : cases) {
        source.calls.clear();
        call(Player, QStringLiteral("SetPosition"),
            { QVariant::fromValue(QDBusObjectPath(c.track)), QVariant::fromValue<qlonglong>(c.position) });
        EXPECT_EQ(source.calls, c.expected) << c.track.toStdString() << " " << c.position;
    }
}

TEST_F(MprisServiceTest, VolumeAndRateAreWrittenWithinTheirBounds)
{
    // Values outside the range are brought to its edge: volume to 0 or 1, rate to the fake's 0.75
    // or 2.5. A rate of 0.0 is the exception and pauses instead of becoming 0.75.
    const struct {
        const char* name;
        double value;
        QString expected;
    } cases[] = {
        { "Volume", 0.5, QStringLiteral("setVolume 0.5") },
        { "Volume", 1.7, QStringLiteral("setVolume 1") },
        { "Volume", -0.2, QStringLiteral("setVolume 0") },
        { "Rate", 1.5, QStringLiteral("setRate 1.5") },
        { "Rate", 3.0, QStringLiteral("setRate 2.5") },
        { "Rate", 0.5, QStringLiteral("setRate 0.75") },
        { "Rate", 0.0, QStringLiteral("pause") },
    };
    for (const auto& c : cases) {
        source.calls.clear();
        const QDBusMessage reply = setProperty(QString::fromLatin1(c.name), c.value);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.name << " " << c.value;
        // Exactly one command per write, so a pause does not also set a rate.
        EXPECT_EQ(source.calls, QStringList { c.expected }) << c.name << " " << c.value;
    }
}

TEST_F(MprisServiceTest, EachChangeIsToldWithWhatChanged)
{
    BusSignalRecorder& changes = listenForChanges();
    // The changes add up, since the source is not reset between cases. Each signal must still hold
    // just the newest one: after "paused", the volume signal has no PlaybackStatus.
    const struct {
        const char* what;
        std::function<void(FakeMprisSource&)> change;
        const char* property;
        QVariant expected;
    } cases[] = {
        { "paused", [](FakeMprisSource& s) { s.state = PlayingState::Paused; }, "PlaybackStatus",
            QStringLiteral("Paused") },
        { "volume", [](FakeMprisSource& s) { s.volumeValue = 0.3; }, "Volume", 0.3 },
        { "speed", [](FakeMprisSource& s) { s.rateValue = 1.25; }, "Rate", 1.25 },
        { "last episode", [](FakeMprisSource& s) { s.can.canGoNext = false; }, "CanGoNext", false },
    };
    for (const auto& c : cases) {
        // Emptied before the update, so the first message found afterwards belongs to this case.
        changes.messages.clear();
        source.update(c.change);
        // ASSERT, because reading the first message of an empty list is not allowed.
        ASSERT_TRUE(waitFor([&] { return !changes.messages.isEmpty(); }, WaitBoundMs)) << c.what;
        const QDBusMessage& told = changes.messages.first();
        EXPECT_EQ(told.arguments().at(0).toString(), Player) << c.what;
        const QVariantMap changed = changedIn(told);
        EXPECT_EQ(changed.keys(), QStringList { QString::fromLatin1(c.property) }) << c.what;
        EXPECT_EQ(changed.value(QString::fromLatin1(c.property)), c.expected) << c.what;
    }
}

TEST_F(MprisServiceTest, NewEpisodeIsToldAsNewMetadataAndNewTrack)
{
    // Read before the update, to have an id that the new one must differ from.
    const QString before = trackId();
    BusSignalRecorder& changes = listenForChanges();
    source.update([](FakeMprisSource& s) { s.item = episode(QStringLiteral("第3集")); });
    ASSERT_TRUE(waitFor([&] { return !changes.messages.isEmpty(); }, WaitBoundMs));
    const QVariantMap changed = changedIn(changes.messages.first());
    ASSERT_TRUE(changed.contains(QStringLiteral("Metadata")));
    // The metadata is a map within the changed map and arrives packed, so it needs a cast of its
    // own.
    const QVariantMap data = qdbus_cast<QVariantMap>(changed.value(QStringLiteral("Metadata")).value<QDBusArgument>());
    EXPECT_EQ(data.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("第3集"));
    EXPECT_NE(data.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), before);
}

TEST_F(MprisServiceTest, StreamTitleChangesTheTitleButNotTheTrack)
{
    // A live station has length 0, and its key is fixed text that does not hold the title.
    source.item = NowPlaying { NowPlaying::Kind::Station, QStringLiteral("station 1"), QStringLiteral("测试电台"),
        QStringLiteral("测试电台"), 0, {} };
    const QString before = trackId();
    // Only the title changes and the key stays, so the track id must stay as well.
    source.item.title = QStringLiteral("晚间新闻");
    EXPECT_EQ(metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("晚间新闻"));
    EXPECT_EQ(trackId(), before);
    // An unknown length is left out, not told as 0.
    EXPECT_FALSE(metadata().contains(QStringLiteral("mpris:length")));
}

TEST_F(MprisServiceTest, UnchangedValuesAndPositionAreNotTold)
{
    BusSignalRecorder& changes = listenForChanges();
    // Position moves all the time during play, so a changed position alone must send nothing.
    source.update([](FakeMprisSource& s) { s.position += Second; });
    // Then a real change, so that the wait has an end.
    source.update([](FakeMprisSource&) {});
    // The bus keeps one sender's messages in order, so a signal wrongly sent for the two updates
    // before would arrive ahead of this one.
    source.update([](FakeMprisSource& s) { s.state = PlayingState::Paused; });
    ASSERT_TRUE(waitFor([&] { return !changes.messages.isEmpty(); }, WaitBoundMs));
    // Takes in what is still waiting, so that a surplus signal would be counted below.
    QCoreApplication::processEvents();
    ASSERT_EQ(changes.messages.size(), 1);
    EXPECT_EQ(changedIn(changes.messages.first()).keys(), QStringList { QStringLiteral("PlaybackStatus") });
}

TEST_F(MprisServiceTest, JumpsAreToldAsSeeked)
{
    BusSignalRecorder seeks;
    // Seeked is a signal of the player interface and has its own recorder, apart from the property
    // changes.
    client->connect(Service, Path, Player, QStringLiteral("Seeked"), &seeks, SLOT(receive(QDBusMessage)));
    source.jumpTo(42 * Second);
    ASSERT_TRUE(waitFor([&] { return !seeks.messages.isEmpty(); }, WaitBoundMs));
    // The signal carries the new position itself, not the distance jumped.
    EXPECT_EQ(seeks.messages.first().arguments().value(0).toLongLong(), 42 * Second);
}

TEST_F(MprisServiceTest, OpenUriIsRefused)
{
    const QDBusMessage reply = call(Player, QStringLiteral("OpenUri"), { QStringLiteral("http://127.0.0.1/a.mp3") });
    // An error reply, in keeping with the empty SupportedUriSchemes, and the source hears nothing
    // of it.
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(source.calls.isEmpty());
}

TEST_F(MprisServiceTest, SecondCopyTakesAnInstanceName)
{
    // A second source and connection play the part of another copy while the fixture's service
    // still holds the plain name.
    FakeMprisSource other;
    const QString name = QStringLiteral("second-copy");
    {
        std::unique_ptr<MprisService> second = MprisService::start(other, bus().connect(name));
        ASSERT_NE(second, nullptr);
        // The process id makes the name distinct: with id 4321 it would end in .instance4321.
        EXPECT_EQ(second->serviceName(),
            Service + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()));
        EXPECT_EQ(service->serviceName(), Service);
    }
    // The inner block has already destroyed the second service, so its connection is no longer in
    // use here.
    QDBusConnection::disconnectFromBus(name);
}

TEST(MprisServiceWithoutBus, StartsNothingAndCostsNothing)
{
    FakeMprisSource source;
    const QString name = QStringLiteral("nowhere");
    // No socket exists at this path, so Qt gives back a connection that is not connected. This
    // needs no fixture and no private bus.
    QDBusConnection nowhere = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), name);
    // Without a bus start returns null and not a service that does nothing, so a caller has to
    // check for it.
    EXPECT_EQ(MprisService::start(source, nowhere), nullptr);
    QDBusConnection::disconnectFromBus(name);
}

}
