#include "shell/AccessibleProperties.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QPointer>

namespace {

// Where Qt's bridge keeps the tree, on the connection it names after the accessibility bus.
const auto bridgeConnection = QStringLiteral("a11y");
const auto treePath = QStringLiteral("/org/a11y/atspi/accessible");
const auto rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const auto nullPath = QStringLiteral("/org/a11y/atspi/null");
const auto propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const auto accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

// An object on the accessibility bus as AT-SPI names it: bus name and path, "(so)".
struct ObjectReference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& out, const ObjectReference& reference)
{
    out.beginStructure();
    out << reference.service << reference.path;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ObjectReference& reference)
{
    in.beginStructure();
    in >> reference.service >> reference.path;
    in.endStructure();
    return in;
}

} // namespace

Q_DECLARE_METATYPE(ObjectReference)

namespace {

// The same object for a path as the bridge finds: the application at the root, any other
// by the number Qt gave it.
QAccessibleInterface* accessibleAt(const QString& path)
{
    if (path == rootPath)
        return QAccessible::queryAccessibleInterface(qApp);
    const QStringList parts = path.split(u'/');
    if (parts.size() != 6)
        return nullptr;
    bool number = false;
    const QAccessible::Id id = parts.at(5).toUInt(&number);
    return number ? QAccessible::accessibleInterface(id) : nullptr;
}

QString pathOf(QAccessibleInterface* accessible)
{
    if (!accessible || !accessible->isValid())
        return nullPath;
    if (accessible->role() == QAccessible::Application)
        return rootPath;
    return treePath + u'/' + QString::number(QAccessible::uniqueId(accessible));
}

// Stands at the tree's path in front of the bridge's own object and hands every other
// request on to it.
class PropertyRequests : public QDBusVirtualObject {
public:
    explicit PropertyRequests(QDBusVirtualObject* bridge)
        : m_bridge(bridge)
    {
    }

    QString introspect(const QString& path) const override { return m_bridge ? m_bridge->introspect(path) : QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() == propertiesInterface) {
            const QVariantList arguments = message.arguments();
            if (message.member() == QLatin1String("GetAll") && arguments.size() == 1)
                return answerAll(message, connection, arguments.at(0).toString());
            // Get and Set are read the same way: without a property name they would end us too.
            if (arguments.size() < 2)
                return connection.send(message.createErrorReply(
                    QDBusError::InvalidArgs, QStringLiteral("Name the interface and the property.")));
        }
        return m_bridge && m_bridge->handleMessage(message, connection);
    }

private:
    // The properties the bridge answers one by one, with the values it gives.
    static bool answerAll(const QDBusMessage& message, const QDBusConnection& connection, const QString& interface)
    {
        QAccessibleInterface* accessible = accessibleAt(message.path());
        if (!accessible || !accessible->isValid())
            return false;
        if (interface != accessibleInterface)
            return connection.send(message.createErrorReply(
                QDBusError::NotSupported, QStringLiteral("Ask for the properties of %1 one by one.").arg(interface)));
        const QString parent = pathOf(accessible->parent());
        const QVariantMap properties {
            { QStringLiteral("Name"), accessible->text(QAccessible::Name) },
            { QStringLiteral("Description"), accessible->text(QAccessible::Description) },
            { QStringLiteral("Parent"),
                QVariant::fromValue(ObjectReference { connection.baseService(), QDBusObjectPath(parent) }) },
            { QStringLiteral("ChildCount"), accessible->childCount() },
        };
        return connection.send(message.createReply(QVariant::fromValue(properties)));
    }

    QPointer<QDBusVirtualObject> m_bridge;
};

// Puts the wrapper in front of the bridge's object once the bridge has registered it.
void wrapBridge()
{
    QDBusConnection bus(bridgeConnection);
    if (!bus.isConnected())
        return;
    auto* bridge = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(treePath));
    if (!bridge || dynamic_cast<PropertyRequests*>(bridge))
        return;
    bus.unregisterObject(treePath);
    // A child of the bridge's object: gone with it, and unregistered by the bus then.
    auto* requests = new PropertyRequests(bridge);
    requests->setParent(bridge);
    if (!bus.registerVirtualObject(treePath, requests, QDBusConnection::SubPath)) {
        delete requests;
        bus.registerVirtualObject(treePath, bridge, QDBusConnection::SubPath);
    }
}

// The bridge says it is active just before it registers its tree, so the wrapping waits
// for the next turn of the event loop.
class BridgeActivation : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QMetaObject::invokeMethod(qApp, &wrapBridge, Qt::QueuedConnection);
    }
};

} // namespace

void answerAccessiblePropertyRequests()
{
    qDBusRegisterMetaType<ObjectReference>();
    // Qt keeps the observer until the process ends, so it lives as long.
    static BridgeActivation activation;
    QAccessible::installActivationObserver(&activation);
}
