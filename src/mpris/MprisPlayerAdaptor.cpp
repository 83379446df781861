/*
 * Translates D-Bus calls and property reads into calls on MprisSource. Reads go straight to the
 * source, except metadata, which comes through MprisService because that is where track ids are
 * given out. Most controls first ask the source's current abilities and quietly return when the
 * action is not allowed. Positions and lengths are in microseconds.
 */
#include "mpris/MprisPlayerAdaptor.h"

#include "mpris/MprisService.h"
#include "mpris/MprisSource.h"

#include <QDBusConnection>

#include <algorithm>
#include <cmath>

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service)
    , m_service(service)
    , m_source(service.source())
{
    // Passes the source's jumps on to the bus. Position is not among the properties MprisService
    // announces, so this signal is how a listener learns of a jump.
    connect(&m_source, &MprisSource::seeked, this, [this](qint64 positionUs) { emit Seeked(positionUs); });
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    switch (m_source.playingState()) {
    case PlayingState::Playing:
        return QStringLiteral("Playing");
    case PlayingState::Paused:
        return QStringLiteral("Paused");
    case PlayingState::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

double MprisPlayerAdaptor::rate() const { return m_source.rate(); }

void MprisPlayerAdaptor::setRate(double rate)
{
    // std::clamp would let NaN through, since every comparison with it is false.
    if (std::isnan(rate))
        return;
    // A rate of 0 is a pause, as the desktop's side of the protocol has it.
    if (rate == 0.0) {
        Pause();
        return;
    }
    m_source.setRate(std::clamp(rate, m_source.minimumRate(), m_source.maximumRate()));
}

// Taken from the same map that change signals are built from, so a read and a signal describe the
// track alike.
QVariantMap MprisPlayerAdaptor::metadata() const { return m_service.playerProperties().value("Metadata").toMap(); }

double MprisPlayerAdaptor::volume() const { return m_source.volume(); }

void MprisPlayerAdaptor::setVolume(double volume)
{
    if (std::isnan(volume))
        return;
    m_source.setVolume(std::clamp(volume, 0.0, 1.0));
}

qlonglong MprisPlayerAdaptor::position() const { return m_source.positionUs(); }

double MprisPlayerAdaptor::minimumRate() const { return m_source.minimumRate(); }

double MprisPlayerAdaptor::maximumRate() const { return m_source.maximumRate(); }

bool MprisPlayerAdaptor::canGoNext() const { return m_source.abilities().canGoNext; }

bool MprisPlayerAdaptor::canGoPrevious() const { return m_source.abilities().canGoPrevious; }

bool MprisPlayerAdaptor::canPlay() const { return m_source.abilities().canPlay; }

bool MprisPlayerAdaptor::canPause() const { return m_source.abilities().canPause; }

bool MprisPlayerAdaptor::canSeek() const { return m_source.abilities().canSeek; }

void MprisPlayerAdaptor::Next()
{
    if (canGoNext())
        m_source.next();
}

void MprisPlayerAdaptor::Previous()
{
    if (canGoPrevious())
        m_source.previous();
}

void MprisPlayerAdaptor::Pause()
{
    if (canPause())
        m_source.pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    // Goes through Pause() and Play() so that their ability checks apply; a stopped player is
    // started.
    if (m_source.playingState() == PlayingState::Playing)
        Pause();
    else
        Play();
}

void MprisPlayerAdaptor::Stop() { m_source.stop(); }

void MprisPlayerAdaptor::Play()
{
    if (canPlay())
        m_source.play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    if (!canSeek())
        return;
    const qint64 length = m_source.nowPlaying().lengthUs;
    // Offset may be negative. At 3 seconds, an offset of -10 seconds gives -7, which becomes 0,
    // the start of the item.
    const qint64 target = std::max<qint64>(0, m_source.positionUs() + Offset);
    // Past the end of the item is the next item, as a seek in a playlist goes.
    if (length > 0 && target > length) {
        Next();
        return;
    }
    // A length of 0 means no known end, so the target is then passed on without an upper limit.
    m_source.seekTo(target);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    // A request naming another track is dropped, so a late call made for the previous item does
    // not move the new one.
    if (!canSeek() || TrackId != m_service.trackId())
        return;
    const qint64 length = m_source.nowPlaying().lengthUs;
    // Out of range is ignored here, neither clamped nor turned into Next() as in Seek(). A
    // position equal to the length is accepted.
    if (Position < 0 || (length > 0 && Position > length))
        return;
    m_source.seekTo(Position);
}

void MprisPlayerAdaptor::OpenUri(const QString&, const QDBusMessage& message)
{
    // Nothing from outside the program chooses what it plays.
    message.setDelayedReply(true);
    // The call was marked as delayed above, so Qt sends no empty success reply of its own and this
    // error is the only answer.
    m_service.connection().send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
        QStringLiteral("opening an address is not supported")));
}
