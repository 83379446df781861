// A session bus of the test's own: a dbus-daemon child for the whole test program, and
// connections to it under names of their own.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>

#include <memory>

class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        if (m_daemon.waitForStarted(10000) && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    [[nodiscard]] const QString& address() const { return m_address; }
    [[nodiscard]] QDBusConnection connect(const QString& name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
};

// Keeps each signal message a connection receives.
class BusSignalRecorder : public QObject {
    Q_OBJECT
public:
    QList<QDBusMessage> messages;

public slots:
    void receive(const QDBusMessage& message) { messages << message; }
};
