// What a RadioPage needs around it in a test: the shared values, a navigation that
// only counts quit requests, the Desktop recorder and an idle fetch task.
#pragma once

#include "core/AppContext.h"
#include "core/Navigation.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "history/ListeningHistory.h"
#include "radio/RadioPage.h"
#include "support/QuietNavigation.h"
#include "support/RecordingDesktop.h"
#include "support/SessionRig.h"
#include "transfer/FetchFacility.h"

#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>

class QuitCountingNavigation : public QuietNavigation {
public:
    void QuitProgram() override { ++quitRequests; }

    int quitRequests = 0;
};

struct RadioTestContext {
    // timing: how the session brings back a station that dropped (tests shorten it).
    explicit RadioTestContext(MediaPlayer& player, StationReconnect::Timing timing = {})
        : rig(player, state, desktop, timing)
        , ctx { state, navigation, desktop, fetchTask, rig.session, history, &rig.session.sleepTimer() }
    {
        // Never reached by these tests; a closed port on loopback all the same.
        state.sites.MakerSiteAddress = "http://127.0.0.1:9/maker";
    }

    SharedState state;
    QuitCountingNavigation navigation;
    RecordingDesktop desktop;
    FetchFacility facility;
    FetchTask fetchTask { navigation, desktop, facility };
    ListeningHistory history { "" };
    SessionRig rig;
    AppContext ctx;
};

inline QTreeWidget* stationList(QWidget* page) { return page->findChild<QTreeWidget*>(QStringLiteral("超级列表框1")); }

inline QLabel* pageLabel(QWidget* page, const char* name) { return page->findChild<QLabel*>(QString::fromUtf8(name)); }

inline QPoint rowCentre(QTreeWidget* list, int row) { return list->visualItemRect(list->topLevelItem(row)).center(); }

inline void clickRow(QTreeWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, row));
}

// What the window system sends for a double-click: press, release, double-click, release.
inline void doubleClickAt(QTreeWidget* list, QPoint place)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, place);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, place);
}

inline void doubleClickRow(QTreeWidget* list, int row) { doubleClickAt(list, rowCentre(list, row)); }

// The rows' column 0 as the user sees them.
inline QStringList shownNames(QTreeWidget* list)
{
    QStringList names;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names << list->topLevelItem(row)->text(0);
    return names;
}
