#include "platform/freedesktop/global_shortcuts_portal.h"


#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPortalKeys, "ch.tarnwick.quellix.hotkeys")

namespace {

const QString interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

/// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& s)
{
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& s)
{
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace {

void registerTypes()
{
    static const bool once = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    (void)once;
}

/// The portal reply's list of shortcuts; empty when it carries none.
QList<PortalShortcut> shortcutList(const QVariant& value)
{
    QList<PortalShortcut> list;
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        qvariant_cast<QDBusArgument>(value) >> list;
    else if (value.canConvert<QList<PortalShortcut>>())
        list = value.value<QList<PortalShortcut>>();
    return list;
}

} // namespace

PortalHotKeyGrabber::PortalHotKeyGrabber(QString unavailableNotice, std::unique_ptr<HotKeyGrabber> labels,
                                         QObject* parent)
    : QObject(parent), m_notice(std::move(unavailableNotice)), m_labels(std::move(labels)),
      m_calls(new PortalCalls(interface, QStringLiteral("quellix_keys"), this))
{
    registerTypes();
}

PortalHotKeyGrabber::~PortalHotKeyGrabber()
{
    if (m_session.isEmpty())
        return;
    // The desktop forgets the session's keys for this run; they come back
    // with the next one.
    QDBusMessage close = QDBusMessage::createMethodCall(PortalCalls::service, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                                        QStringLiteral("Close"));
    QDBusConnection::sessionBus().send(close);
}

QString PortalHotKeyGrabber::trigger(const Shortcut& shortcut)
{
    const std::optional<QString> name = usKeyName(shortcut.keyCode);
    if (!name)
        return {};
    QStringList parts;
    if (shortcut.modifiers & Shortcut::control)
        parts << QStringLiteral("CTRL");
    if (shortcut.modifiers & Shortcut::option)
        parts << QStringLiteral("ALT");
    if (shortcut.modifiers & Shortcut::shift)
        parts << QStringLiteral("SHIFT");
    if (shortcut.modifiers & Shortcut::command)
        parts << QStringLiteral("LOGO");
    parts << *name;
    return parts.join(QLatin1Char('+'));
}

std::optional<QString> PortalHotKeyGrabber::keyLabel(quint32 keyCode) const
{
    if (m_labels) {
        if (std::optional<QString> label = m_labels->keyLabel(keyCode))
            return label;
    }
    // The desktop maps the US names to the user's layout itself.
    return usKeyText(keyCode);
}

void PortalHotKeyGrabber::setState(State state, const QString& why)
{
    if (m_state == state)
        return;
    m_state = state;
    if (!why.isEmpty())
        qCInfo(lcPortalKeys).noquote() << "portal shortcuts:" << why;
    Q_EMIT stateChanged();
    // Either answer settles the session: what the user is told follows it.
    if ((m_state == State::unavailable || m_state == State::ready) && onChanged)
        onChanged();
}

void PortalHotKeyGrabber::start()
{
    if (m_state != State::idle)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        setState(State::unavailable, QStringLiteral("no session bus"));
        return;
    }
    bus.connect(PortalCalls::service, PortalCalls::objectPath, interface, QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
    // A portal that comes after the start (or a new one in the place of one
    // without shortcuts) is asked again, and the keys go to it.
    auto* watcher = new QDBusServiceWatcher(PortalCalls::service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (owner.isEmpty() || m_state != State::unavailable)
                    return;
                m_state = State::idle;
                probe(PortalCalls::newOwnerTries);
                if (onChanged)
                    onChanged();
            });
    probe();
}

void PortalHotKeyGrabber::probe(int tries)
{
    setState(State::probing);
    m_calls->propertiesOnceThere(tries, [this](const QVariantMap& properties, const QString& error) {
        if (!error.isEmpty() || properties.value(QStringLiteral("version")).toUInt() < 1) {
            setState(State::unavailable, !error.isEmpty() ? error : QStringLiteral("no version"));
            return;
        }
        createSession();
    });
}

void PortalHotKeyGrabber::createSession()
{
    QVariantMap options{{QStringLiteral("session_handle_token"), m_calls->nextToken()}};
    m_calls->request(QStringLiteral("CreateSession"), {}, options, [this](uint response, const QVariantMap& results) {
        const QString session = PortalCalls::pathText(results.value(QStringLiteral("session_handle")));
        if (response != 0 || session.isEmpty()) {
            setState(State::unavailable, QStringLiteral("no session (%1)").arg(response));
            return;
        }
        m_session = session;
        setState(State::ready);
        scheduleBind();
    });
}

bool PortalHotKeyGrabber::grab(quint32 id, const Shortcut& shortcut)
{
    if (m_state == State::unavailable || id >= quint32(HotKeyActions::allCases().size()))
        return false;
    // What the desktop left out once stays out until the combination changes.
    const auto refused = m_refused.constFind(id);
    if (refused != m_refused.cend() && *refused == shortcut)
        return false;
    m_wanted.insert(id, shortcut);
    scheduleBind();
    return true;
}

void PortalHotKeyGrabber::release(quint32 id)
{
    if (m_wanted.remove(id))
        scheduleBind();
}

void PortalHotKeyGrabber::scheduleBind()
{
    // HotKeys releases and grabs everything in one go: one call for the lot.
    if (m_bindScheduled)
        return;
    m_bindScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_bindScheduled = false;
        bind();
    });
}

void PortalHotKeyGrabber::bind()
{
    if (m_state != State::ready || m_binding || m_wanted == m_bound)
        return;
    m_binding = true;
    const QHash<quint32, Shortcut> sent = m_wanted;
    QList<PortalShortcut> list;
    const QList<HotKeyAction>& actions = HotKeyActions::allCases();
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        const HotKeyAction action = actions.at(int(it.key()));
        PortalShortcut entry{HotKeyActions::rawValue(action), {{QStringLiteral("description"), HotKeyActions::title(action)}}};
        const QString preferred = trigger(it.value());
        if (!preferred.isEmpty())
            entry.properties.insert(QStringLiteral("preferred_trigger"), preferred);
        list << entry;
    }
    const QVariantList args{QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(list), QString()};
    m_calls->request(QStringLiteral("BindShortcuts"), args, {}, [this, sent](uint response, const QVariantMap& results) {
        m_binding = false;
        if (response != 0) {
            setState(State::unavailable, QStringLiteral("BindShortcuts answered %1").arg(response));
            Q_EMIT bound();
            return;
        }
        QHash<QString, QString> given;
        for (const PortalShortcut& s : shortcutList(results.value(QStringLiteral("shortcuts"))))
            given.insert(s.id, s.properties.value(QStringLiteral("trigger_description")).toString());
        const QList<HotKeyAction>& all = HotKeyActions::allCases();
        bool refusedAny = false;
        m_triggers.clear();
        for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
            const QString id = HotKeyActions::rawValue(all.at(int(it.key())));
            if (given.contains(id)) {
                m_triggers.insert(it.key(), given.value(id));
                m_refused.remove(it.key());
            } else {
                m_refused.insert(it.key(), it.value());
                refusedAny = true;
            }
        }
        m_bound = sent;
        Q_EMIT bound();
        if (refusedAny && onChanged)
            onChanged();
        // Grabs that changed while the desktop answered.
        scheduleBind();
    });
}

void PortalHotKeyGrabber::onActivated(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2 || PortalCalls::pathText(args.at(0)) != m_session || m_session.isEmpty())
        return;
    const std::optional<HotKeyAction> action = HotKeyActions::fromRawValue(args.at(1).toString());
    if (!action)
        return;
    const quint32 id = quint32(HotKeyActions::allCases().indexOf(*action));
    // A key the desktop still holds for an action that was let go does nothing.
    if (!m_wanted.contains(id) || !m_bound.contains(id) || m_refused.contains(id))
        return;
    if (onPressed)
        onPressed(id);
}
