// The book sequencer's page loader on a hidden browser box (超文本浏览框2): episode pages
// and the play count are both loaded there, and every document it reports goes back to
// the listening session with the ticket of the request it answers.
#pragma once

#include "playback/BookSequencer.h"
#include "transfer/Transfer.h"

#include <QObject>

#include <deque>
#include <map>
#include <string>

class BrowserBox;

class BrowserEpisodeLoader : public QObject, public EpisodePageLoader {
    Q_OBJECT
public:
    explicit BrowserEpisodeLoader(BrowserBox& browser, QObject* parent = nullptr);

    void requestEpisodePage(int ticket, const std::string& address) override;
    void requestPlayCount(const std::string& address) override;

private:
    void handleDocumentLoaded(const transfer::Result& result);

    BrowserBox& m_browser;
    // The tickets of the requests still unanswered, by address, oldest first. Two
    // answers of one address carry the same page, so the later one takes the later ticket.
    std::map<std::string, std::deque<int>> m_pending;
};
