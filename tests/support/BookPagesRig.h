// The catalogue, loading and player pages wired as the program wires them, with the
// real fetch facility and libmpv (null audio), against a running site stand-in. For
// tests that follow a book from a catalogue list to its episodes.
#pragma once

#include "DemoSite.h"
#include "catalogue/BookFlow.h"
#include "catalogue/CataloguePage.h"
#include "core/AppContext.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "fetch/LoadingPage.h"
#include "history/ListeningHistory.h"
#include "mpv/MpvMediaPlayer.h"
#include "player/PlayerPage.h"
#include "shell/PageHost.h"
#include "support/RecordingDesktop.h"
#include "support/SessionRig.h"
#include "transfer/FetchFacility.h"

#include <memory>

struct BookPagesRig {
    // Pages made without a main window have no parent: they go before what they were
    // given (the context, the session, the player), so that no timer of theirs outlives it.
    ~BookPagesRig()
    {
        for (PageId id : { PageId::Catalogue, PageId::Player, PageId::Loading })
            delete host.page(id);
    }

    // False when libmpv cannot start.
    bool start(const DemoSite& site)
    {
        mpv = MpvMediaPlayer::create({ .nullAudio = true });
        if (!mpv)
            return false;
        rig = std::make_unique<SessionRig>(*mpv, state, desktop);
        context = std::make_unique<AppContext>(AppContext { state, host, desktop, fetchTask, rig->session, history });
        state.sites.CatalogueSite = site.base();
        state.sites.CatalogueDomain = site.catalogueDomain();
        state.sites.MakerSiteAddress = site.makerSite();
        host.registerPage(PageId::Catalogue,
            { [this](QWidget* parent) { return new CataloguePage(*context, parent); },
                [this](QWidget* page) {
                    qobject_cast<CataloguePage*>(page)->setChooseBookHandler([this] { ChooseBook(*context); });
                },
                false, {} });
        host.registerPage(PageId::Loading, { [](QWidget* parent) { return new LoadingPage(parent); }, {}, true, {} });
        host.registerPage(
            PageId::Player, { [this](QWidget* parent) { return new PlayerPage(*context, parent); }, {}, false, {} });
        fetchTask.registerParser(
            PageTask::CatalogueList, [this](const FetchedPage& page) { catalogue()->ParseCatalogueList(page); });
        fetchTask.registerParser(
            PageTask::BookPage, [this](const FetchedPage& page) { ParseBookPage(*context, page); });
        return true;
    }

    // Hides the player (its poll stops) and silences libmpv before the pages go.
    void stop()
    {
        host.hidePageWindow(PageId::Player);
        if (mpv)
            mpv->stop();
    }

    CataloguePage* catalogue() { return qobject_cast<CataloguePage*>(host.loadPage(PageId::Catalogue)); }
    PlayerPage* player() { return qobject_cast<PlayerPage*>(host.loadPage(PageId::Player)); }
    ListeningSession& session() { return rig->session; }

    SharedState state;
    RecordingDesktop desktop;
    PageHost host { desktop };
    FetchFacility facility;
    FetchTask fetchTask { host, desktop, facility };
    ListeningHistory history { "" };
    std::unique_ptr<MpvMediaPlayer> mpv;
    std::unique_ptr<SessionRig> rig;
    std::unique_ptr<AppContext> context;
};
