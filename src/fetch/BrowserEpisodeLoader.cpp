/*
 * Passes episode page and play count requests to the browser box and matches answers to tickets by
 * address. A ticket is noted before the navigation starts, taken off when its document arrives and
 * handed to answer() together with the body.
 */
#include "fetch/BrowserEpisodeLoader.h"

#include "transfer/BrowserBox.h"

BrowserEpisodeLoader::BrowserEpisodeLoader(BrowserBox& browser, QObject* parent)
    : QObject(parent)
    , m_browser(browser)
{
    connect(&m_browser, &BrowserBox::documentLoaded, this, &BrowserEpisodeLoader::handleDocumentLoaded);
}

void BrowserEpisodeLoader::requestEpisodePage(int ticket, const std::string& address)
{
    m_pending[address].push_back(ticket);
    m_browser.navigate(address);
}

void BrowserEpisodeLoader::requestPlayCount(const std::string& address) { m_browser.navigate(address); }

void BrowserEpisodeLoader::handleDocumentLoaded(const transfer::Result& result)
{
    // An address without a waiting ticket, such as one asked for only by requestPlayCount, is
    // answered with NoTicket.
    int ticket = BookSequencer::NoTicket;
    if (auto waiting = m_pending.find(result.address); waiting != m_pending.end()) {
        ticket = waiting->second.front();
        waiting->second.pop_front();
        if (waiting->second.empty())
            m_pending.erase(waiting);
    }
    answer(ticket, result.body);
}
