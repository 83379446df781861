/*
 * Serves dialogs, the browser and short sounds. The sound player is built on a worker thread:
 * playSound parks a request until soundsStarted hands the player over, and both take the same
 * lock, so a request is either parked before the handover or met by its result.
 */
#include "shell/QtDesktop.h"

#include "mpv/SoundPlayer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include <utility>

QtDesktop::QtDesktop() = default;

QtDesktop::~QtDesktop()
{
    // The worker uses this object, and destroying a joinable std::thread ends the process, so wait
    // for it first.
    if (m_soundsStart.joinable())
        m_soundsStart.join();
}

void QtDesktop::startSounds()
{
    if (!m_soundsStart.joinable())
        m_soundsStart = std::thread([this] { soundsStarted(SoundPlayer::create()); });
}

void QtDesktop::soundsStarted(std::unique_ptr<SoundPlayer> sounds)
{
    const std::lock_guard lock(m_soundsLock);
    m_sounds = std::move(sounds);
    m_soundsStarted = true;
    // With a null player the parked request is simply dropped below.
    if (m_sounds && m_soundWaiting)
        m_sounds->play(*m_soundWaiting);
    m_soundWaiting.reset();
}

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
    const std::lock_guard lock(m_soundsLock);
    // There is one slot: a later request replaces the parked one.
    if (!m_soundsStarted)
        m_soundWaiting = sound;
    else if (m_sounds)
        m_sounds->play(sound);
}
