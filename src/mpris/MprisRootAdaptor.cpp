/*
 * Answers the desktop's questions about the program's identity and forwards raise and quit
 * requests to the source, the latter through the event loop.
 */
#include "mpris/MprisRootAdaptor.h"

#include "mpris/MprisSource.h"

MprisRootAdaptor::MprisRootAdaptor(MprisSource& source, QObject* parent)
    : QDBusAbstractAdaptor(parent)
    , m_source(source)
{
}

QString MprisRootAdaptor::identity() const { return QStringLiteral("松涛有声"); }

QString MprisRootAdaptor::desktopEntry() const { return QStringLiteral("io.github.songtao.Songtao"); }

// Runs within the D-Bus call, unlike Quit().
void MprisRootAdaptor::Raise() { m_source.raise(); }

void MprisRootAdaptor::Quit()
{
    // The caller hears its answer before the program ends.
    QMetaObject::invokeMethod(
        this, [this] { m_source.quit(); }, Qt::QueuedConnection);
}
