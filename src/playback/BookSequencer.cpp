#include "playback/BookSequencer.h"

#include "core/Addresses.h"
#include "core/Desktop.h"
#include "core/SharedState.h"
#include "episodescript/EpisodeScript.h"
#include "playback/MediaPlayer.h"

#include <algorithm>

namespace {

const QString NoLineText = QStringLiteral("播放失败！没有找到本线路的播放地址");

} // namespace

BookSequencer::BookSequencer(SharedState& state, int& episodeIndex, MediaPlayer& player, EpisodePageLoader& loader,
    Desktop& desktop, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_episodeIndex(episodeIndex)
    , m_player(player)
    , m_loader(loader)
    , m_desktop(desktop)
{
}

BookSequencer::~BookSequencer() = default;

void BookSequencer::appendEpisode(Episode episode) { m_episodes.push_back(std::move(episode)); }

void BookSequencer::clearEpisodes()
{
    // A page still asked for belongs to the book whose list goes.
    forgetRequest();
    m_episodes.clear();
    m_playingRow = -1;
}

const Episode* BookSequencer::episodeAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_episodes.size()))
        return nullptr;
    return &m_episodes[static_cast<size_t>(row)];
}

std::string BookSequencer::episodeAddress(int row) const
{
    const Episode* episode = episodeAt(row);
    return episode ? episode->address : std::string();
}

std::string BookSequencer::episodeName(int row) const
{
    const Episode* episode = episodeAt(row);
    return episode ? episode->name : std::string();
}

std::string BookSequencer::playingEpisodeName() const { return episodeName(m_playingRow); }

void BookSequencer::startEpisode(int row) { chooseEpisode(row, std::nullopt); }

void BookSequencer::continueEpisode(int row, double seconds) { chooseEpisode(row, std::max(seconds, 0.0)); }

void BookSequencer::chooseEpisode(int row, std::optional<double> startSeconds)
{
    m_desktop.playSound(Desktop::Sound::Click);
    // A row without an address changes nothing: the episode reached stays where it is.
    if (episodeAddress(row).empty()) {
        m_desktop.showMessage(QStringLiteral("获取失败"));
        return;
    }
    m_episodeIndex = row;
    // Only the page is requested now; the player keeps playing until it has arrived.
    requestEpisode(row, startSeconds);
}

void BookSequencer::step(int step)
{
    m_desktop.playSound(Desktop::Sound::Click);
    const int row = m_episodeIndex + step;
    // Out of the list (上一集 on the first episode, 下一集 on the last): the episode that
    // plays goes on, and the book follows on from it as before.
    if (episodeAddress(row).empty()) {
        m_desktop.showMessage(QStringLiteral("获取失败"));
        return;
    }
    setFollowing(false);
    m_episodeIndex = row;
    emit episodeChosen(row);
    requestEpisode(row, std::nullopt);
}

void BookSequencer::playOrPause(bool play)
{
    if (play) {
        m_player.setSpeed(m_speed);
        m_player.play();
    } else {
        m_player.pause();
    }
    setFollowing(play);
}

void BookSequencer::skipBy(int seconds)
{
    const int target = static_cast<int>(m_player.currentPosition()) + seconds;
    const int length = static_cast<int>(m_player.duration());
    m_player.setCurrentPosition(std::max(length > 0 ? std::min(target, length - 1) : target, 0));
}

void BookSequencer::requestEpisode(int row, std::optional<double> startSeconds)
{
    ++m_ticket;
    m_requestedRow = row;
    m_requestedStart = startSeconds;
    emit episodeRequested(row);
    m_loader.requestEpisodePage(m_ticket, episodeAddress(row));
}

void BookSequencer::forgetRequest()
{
    ++m_ticket;
    m_requestedRow = -1;
    m_requestedStart.reset();
}

void BookSequencer::endBook()
{
    forgetRequest();
    setFollowing(false);
    m_player.setSpeed(1.0);
}

void BookSequencer::episodePageArrived(int ticket, const std::string& page)
{
    // An answer to an older request (the listener has moved on since) or to the play
    // count: it plays nothing and counts nothing.
    if (ticket != m_ticket || m_requestedRow < 0)
        return;
    const int row = m_requestedRow;
    m_requestedRow = -1;
    resolve(row, page);
    emit episodeResolved(row);
}

void BookSequencer::resolve(int row, const std::string& page)
{
    const bool telecom = m_state.listeningLine == ListeningLine::Telecom;
    const std::string& domain = m_state.sites.CatalogueDomain;
    const std::optional<std::string> address = resolveMediaAddress(page, domain, telecom);
    // A page without the media script or without the chosen line, or an address the
    // player would refuse: the listener is told, and the last episode does not play on
    // as if it were this one.
    if (!address || !hasLine(page, telecom ? "url[2]=" : "url[1]=", domain) || !isPlayableAddress(*address)) {
        fail(NoLineText);
        m_playingRow = row;
        m_lastPosition = 0;
        return;
    }

    const bool hadFailure = !m_failure.isEmpty();
    m_failure.clear();
    // The episode that played is stopped as itself (its place is kept) before this
    // one takes over.
    m_player.stop();
    m_playingRow = row;
    // A new episode is always heard; the mute button keeps showing what it showed.
    m_player.setMute(false);
    setFollowing(true);
    m_loader.requestPlayCount(m_state.sites.MakerSiteAddress + "/?bofangcishu");
    const double start = m_requestedStart ? *m_requestedStart : m_introSkip;
    m_requestedStart.reset();
    m_lastPosition = start;
    emit episodeStarting(row);
    m_player.setSpeed(m_speed);
    m_player.openAt(*address, start);
    if (hadFailure)
        emit statusTextChanged();
}

void BookSequencer::fail(const QString& text)
{
    m_requestedStart.reset();
    m_player.stop();
    setFollowing(false);
    m_failure = text;
    emit statusTextChanged();
}

void BookSequencer::setFollowing(bool following)
{
    if (m_following == following)
        return;
    m_following = following;
    emit followingChanged(following);
}

void BookSequencer::handleEndedByItself()
{
    // Only an episode that the book is following goes on (not one paused and then
    // stopped, or one whose page failed).
    if (!m_following || gateHolds())
        return;
    goOn();
}

void BookSequencer::handlePosition(double seconds)
{
    if (m_following && m_playingRow >= 0)
        m_lastPosition = seconds;
    if (!m_following || m_outroSkip <= 0)
        return;
    // A stream whose length is unknown has no end to skip.
    const double length = m_player.duration();
    if (length <= 0 || length <= m_outroSkip || seconds < length - m_outroSkip)
        return;
    setFollowing(false);
    m_player.stop();
    if (!gateHolds())
        goOn();
}

bool BookSequencer::gateHolds()
{
    if (!m_goesOn || m_goesOn())
        return false;
    setFollowing(false);
    return true;
}

void BookSequencer::goOn()
{
    setFollowing(false);
    // The list the episode came from has been replaced by another book's: nothing of
    // that book follows an episode of this one.
    if (m_playingRow < 0)
        return;
    m_desktop.playSound(Desktop::Sound::Click);
    // The book goes on from the episode that played, whatever row a failed step or a
    // press elsewhere pointed at meanwhile.
    m_episodeIndex = m_playingRow + 1;
    emit episodeChosen(m_episodeIndex);
    // Past the last row playback simply ends, without a message.
    if (!episodeAddress(m_episodeIndex).empty())
        requestEpisode(m_episodeIndex, std::nullopt);
}

void BookSequencer::setSpeed(double speed)
{
    m_speed = nearestSpeed(speed);
    if (m_following)
        m_player.setSpeed(m_speed);
    emit speedChanged(m_speed);
}

void BookSequencer::setSkips(int introSeconds, int outroSeconds)
{
    m_introSkip = std::max(introSeconds, 0);
    m_outroSkip = std::max(outroSeconds, 0);
}

QString BookSequencer::statusText() const { return m_failure.isEmpty() ? m_player.status() : m_failure; }
