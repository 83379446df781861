// The book sequencer's page loader on the player page's hidden browser box: episode
// pages and the play count are both loaded there, and every document it reports goes
// back to the sequencer with the ticket of the request it answers.
#pragma once

#include "player/BookSequencer.h"

#include <QObject>

#include <deque>
#include <map>
#include <string>

class BrowserBox;

class BrowserEpisodeLoader : public QObject, public EpisodePageLoader {
    Q_OBJECT
public:
    explicit BrowserEpisodeLoader(BrowserBox& browser, QObject* parent = nullptr);
    void setSequencer(BookSequencer* sequencer) { m_sequencer = sequencer; }

    void requestEpisodePage(int ticket, const std::string& address) override;
    void requestPlayCount(const std::string& address) override;

private:
    void handleDocumentLoaded();

    BrowserBox& m_browser;
    BookSequencer* m_sequencer = nullptr;
    // The tickets of the requests still unanswered, by address, oldest first. Two
    // answers of one address carry the same page, so the later one takes the later ticket.
    std::map<std::string, std::deque<int>> m_pending;
};
