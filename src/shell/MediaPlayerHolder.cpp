/*
 * Passes each call on to the held player, or answers in its place when there is none. Commands
 * given while it is empty are dropped, not queued, so an address or volume set before hold has to
 * be set again afterwards.
 */
#include "shell/MediaPlayerHolder.h"

void MediaPlayerHolder::setURL(const std::string& address)
{
    if (m_player)
        m_player->setURL(address);
}

void MediaPlayerHolder::play()
{
    if (m_player)
        m_player->play();
}

void MediaPlayerHolder::pause()
{
    if (m_player)
        m_player->pause();
}

void MediaPlayerHolder::stop()
{
    if (m_player)
        m_player->stop();
}

int MediaPlayerHolder::PlayState() const { return m_player ? m_player->PlayState() : 0; }

// False while empty, even after setMute(true), because nothing is remembered here.
bool MediaPlayerHolder::mute() const { return m_player && m_player->mute(); }

void MediaPlayerHolder::setMute(bool muted)
{
    if (m_player)
        m_player->setMute(muted);
}

void MediaPlayerHolder::setVolume(int volume)
{
    if (m_player)
        m_player->setVolume(volume);
}

void MediaPlayerHolder::setCurrentPosition(int seconds)
{
    if (m_player)
        m_player->setCurrentPosition(seconds);
}

double MediaPlayerHolder::currentPosition() const { return m_player ? m_player->currentPosition() : 0.0; }

QString MediaPlayerHolder::currentPositionString() const
{
    return m_player ? m_player->currentPositionString() : QString();
}

QString MediaPlayerHolder::durationString() const { return m_player ? m_player->durationString() : QString(); }

// Gives the text "0" when empty, unlike the position and duration strings, which are then empty
// strings.
QString MediaPlayerHolder::durationInfo() const { return m_player ? m_player->durationInfo() : QStringLiteral("0"); }

QString MediaPlayerHolder::status() const { return m_player ? m_player->status() : QStringLiteral("已停止"); }
