#include "platform/app_menus.h"

#include <QAtomicInteger>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>

#include <algorithm>

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString registry = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString action = QStringLiteral("org.a11y.atspi.Action");
/// The least a call may wait for its answer; a walk gives each call what is
/// left of its own time, so an application that answers late on a busy bus
/// is waited for rather than read as having no menus.
constexpr int callMs = 100;
constexpr int actMs = 2000;
/// ATSPI_STATE_ENABLED, in the first word of the state set.
constexpr quint32 stateEnabled = 1u << 8;

struct Ref {
    QString service;
    QString path;
};

QVariant sessionProperty(const QString& interface, const QString& name)
{
    QDBusMessage m = QDBusMessage::createMethodCall(busService, busPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m << interface << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

class AtspiMenus final : public AppMenus {
public:
    explicit AtspiMenus(QDBusConnection bus) : m_bus(std::move(bus)) {}
    ~AtspiMenus() override { QDBusConnection::disconnectFromBus(m_bus.name()); }

    QList<Item> search(qint64 pid, const Matches& matches, const std::function<bool()>& cancelled, int limit) override
    {
        QList<Item> out;
        const QDeadlineTimer deadline(deadlineMs);
        m_deadline = deadline;
        m_lost = false;
        const auto bar = menuBar(pid);
        if (!bar)
            return out;
        int visits = 0;
        walk(childrenOf(*bar), {}, {}, 0, matches, cancelled, deadline, visits, limit, out);
        // A call that got no answer in time left part of the menus unread:
        // nothing rather than a part, so that the next search reads them again.
        if (m_lost)
            return {};
        return out;
    }

    Pressed press(qint64 pid, const Item& item) override
    {
        m_deadline = QDeadlineTimer(deadlineMs);
        m_lost = false;
        const auto bar = menuBar(pid);
        if (!bar)
            return m_lost ? Pressed::failed : Pressed::noMenuBar;
        Ref at = *bar;
        for (const Step& step : item.steps) {
            const QList<Ref> children = childrenOf(at);
            if (step.index < 0 || step.index >= children.size() || nameOf(children.at(step.index)) != step.title)
                return m_lost ? Pressed::failed : Pressed::changed;
            at = children.at(step.index);
        }
        if (!enabledOf(at) || nameOf(at) != item.title)
            return Pressed::unavailable;
        QDBusMessage m = QDBusMessage::createMethodCall(at.service, at.path, action, QStringLiteral("DoAction"));
        m << 0;
        const QDBusMessage reply = m_bus.call(m, QDBus::Block, actMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() || !reply.arguments().first().toBool())
            return Pressed::failed;
        return Pressed::pressed;
    }

private:
    QDBusMessage call(const Ref& ref, const QString& interface, const QString& method, const QVariantList& args = {}) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(ref.service, ref.path, interface, method);
        m.setArguments(args);
        return answered(m_bus.call(m, QDBus::Block, waitMs()));
    }

    /// What is left of the walk's time for one call.
    int waitMs() const { return int(std::max<qint64>(callMs, m_deadline.remainingTime())); }

    /// The reply, noting one that never came (the application or the bus too
    /// busy to answer in time) as a part of the walk that was lost.
    QDBusMessage answered(QDBusMessage reply) const
    {
        if (reply.type() == QDBusMessage::ErrorMessage
            && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
                || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout")))
            m_lost = true;
        return reply;
    }

    QList<Ref> childrenOf(const Ref& ref) const
    {
        QList<Ref> out;
        const QDBusMessage reply = call(ref, accessible, QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return out;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        if (list.currentType() != QDBusArgument::ArrayType)
            return out;
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            out.append({service, path.path()});
        }
        list.endArray();
        return out;
    }

    QString nameOf(const Ref& ref) const
    {
        const QDBusMessage reply = call(ref, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {accessible, QStringLiteral("Name")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant().toString();
    }

    QString roleOf(const Ref& ref) const
    {
        const QDBusMessage reply = call(ref, accessible, QStringLiteral("GetRoleName"));
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() ? reply.arguments().first().toString()
                                                                                          : QString();
    }

    /// True unless the application says the item is not enabled.
    bool enabledOf(const Ref& ref) const
    {
        const QDBusMessage reply = call(ref, accessible, QStringLiteral("GetState"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return true;
        const QDBusArgument words = reply.arguments().first().value<QDBusArgument>();
        QList<quint32> state;
        words >> state;
        return state.isEmpty() || (state.first() & stateEnabled);
    }

    qint64 pidOf(const QString& service) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("GetConnectionUnixProcessID"));
        m << service;
        const QDBusMessage reply = answered(m_bus.call(m, QDBus::Block, waitMs()));
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() ? reply.arguments().first().toLongLong()
                                                                                          : 0;
    }

    /// The menu bar of the process's application: among the first levels
    /// below the application (a window holds it).
    std::optional<Ref> menuBar(qint64 pid) const
    {
        for (const Ref& app : childrenOf({registry, rootPath})) {
            if (pidOf(app.service) != pid)
                continue;
            QList<Ref> level{app};
            for (int depth = 0; depth < 3 && !level.isEmpty(); ++depth) {
                QList<Ref> next;
                for (const Ref& r : std::as_const(level)) {
                    for (const Ref& child : childrenOf(r)) {
                        if (roleOf(child) == QLatin1String("menu bar"))
                            return child;
                        next.append(child);
                    }
                }
                level = next;
            }
        }
        return std::nullopt;
    }

    /// Walks the children of one element (read once by the caller, which
    /// needs them to tell a menu from an item).
    void walk(const QList<Ref>& children, const QList<Step>& steps, const QStringList& names, int depth,
              const Matches& matches, const std::function<bool()>& cancelled, const QDeadlineTimer& deadline, int& visits,
              int limit, QList<Item>& out) const
    {
        const auto over = [&] {
            return visits >= maxVisits || out.size() >= limit || cancelled() || deadline.hasExpired() || m_lost;
        };
        if (depth > maxDepth || over())
            return;
        for (int i = 0; i < children.size(); ++i) {
            if (over())
                return;
            ++visits;
            const Ref& child = children.at(i);
            const QString title = nameOf(child);
            QList<Step> childSteps = steps;
            childSteps.append({i, title});
            QStringList childNames = names;
            // A menu often bears the name of the bar item that opens it.
            if (!title.isEmpty() && (childNames.isEmpty() || childNames.last() != title))
                childNames.append(title);
            if (const QList<Ref> below = childrenOf(child); !below.isEmpty()) {
                walk(below, childSteps, childNames, depth + 1, matches, cancelled, deadline, visits, limit, out);
                continue;
            }
            const QString role = roleOf(child);
            if (title.isEmpty() || !matches(childNames.join(u' '))
                || (role != QLatin1String("menu item") && role != QLatin1String("check menu item")
                    && role != QLatin1String("radio menu item")))
                continue;
            out.append({childSteps, title, QStringList(childNames.mid(0, childNames.size() - 1)).join(QStringLiteral(" › ")),
                        enabledOf(child)});
        }
    }

    QDBusConnection m_bus;
    /// The time of the walk under way, and whether a call of it went unanswered.
    mutable QDeadlineTimer m_deadline;
    mutable bool m_lost = false;
};

} // namespace

QString AppMenus::names(const Item& item)
{
    QStringList parts = item.breadcrumb.isEmpty() ? QStringList() : item.breadcrumb.split(QStringLiteral(" › "));
    parts.append(item.title);
    return parts.join(u' ');
}

bool AppMenus::enabled() { return sessionProperty(QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")).toBool(); }

std::unique_ptr<AppMenus> AppMenus::connect()
{
    if (!enabled())
        return nullptr;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetAddress")), QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nullptr;
    static QAtomicInteger<int> count = 0;
    const QString name = QStringLiteral("quellix-a11y-%1").arg(count.fetchAndAddRelaxed(1));
    QDBusConnection bus = QDBusConnection::connectToBus(reply.arguments().first().toString(), name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return nullptr;
    }
    return std::make_unique<AtspiMenus>(bus);
}
