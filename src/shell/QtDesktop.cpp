#include "shell/QtDesktop.h"

#include "player/SoundPlayer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

QtDesktop::QtDesktop()
    : m_sounds(SoundPlayer::create())
{
}

QtDesktop::~QtDesktop() = default;

void QtDesktop::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("松涛有声2.5免费版"), text, QMessageBox::Ok, m_parent);
    box.exec();
}

void QtDesktop::openInBrowser(const std::string& address)
{
    // Addresses come from settings and web pages: only web addresses go to the browser.
    if (!isWebAddress(address))
        return;
    QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(address)));
}

QString QtDesktop::askSaveFile(const QString& folder, const QString& fileName)
{
    return QFileDialog::getSaveFileName(m_parent, QString(), QDir(folder).filePath(fileName));
}

void QtDesktop::playSound(Sound sound)
{
    if (m_sounds)
        m_sounds->play(sound);
}
