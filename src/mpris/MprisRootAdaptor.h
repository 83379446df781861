// org.mpris.MediaPlayer2: who the program is, and raising or ending it.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

// Declares the root D-Bus interface, which Qt exports from the properties and public slots below
// under their exact names. The abilities are constants, while the two actions go to the source.
class MprisSource;

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    MprisRootAdaptor(MprisSource& source, QObject* parent);

    [[nodiscard]] bool canQuit() const { return true; }
    [[nodiscard]] bool canRaise() const { return true; }
    // Tells the desktop not to look for the separate track list interface.
    [[nodiscard]] bool hasTrackList() const { return false; }
    [[nodiscard]] QString identity() const;
    [[nodiscard]] QString desktopEntry() const;
    // The program opens nothing that the desktop hands it.
    [[nodiscard]] QStringList supportedUriSchemes() const { return {}; }
    // Empty like the schemes above, in line with OpenUri, which answers with an error.
    [[nodiscard]] QStringList supportedMimeTypes() const { return {}; }

public slots:
    void Raise();
    void Quit();

private:
    // Not owned; it must outlive the adaptor.
    MprisSource& m_source;
};
