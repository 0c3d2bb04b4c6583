#include "app/tray_icon.h"

#include "app/menu_bar_content.h"
#include "core/prefs.h"
#include "features/island/island_controller.h"
#include "platform/desktop_settings.h"
#include "platform/hot_key_session.h"
#include "platform/status_notifier_point.h"
#include "ui/quellix_mark.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_content(new MenuBarContent(this))
{
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { m_content->build(m_menu.get()); });
    m_content->build(m_menu.get());
    // A status-notifier host reads the exported menu whenever it likes, and
    // not every one says AboutToShow first: the menu follows the setup.
    connect(&Prefs::shared(), &Prefs::onboardedChanged, this, [this] { m_content->build(m_menu.get()); });
    connect(&Prefs::shared(), &Prefs::modulesChanged, this, [this] { m_content->build(m_menu.get()); });
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TrayIcon::statusNotifierHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                       QStringLiteral("/StatusNotifierWatcher"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

QColor TrayIcon::pictureColour(bool lightPanel)
{
    return lightPanel ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xf2, 0xf2, 0xf2);
}

QIcon TrayIcon::icon(bool namedIconHost, bool lightPanel)
{
    const QIcon picture = QuellixMark::trayPicture(pictureColour(lightPanel));
    if (!namedIconHost)
        return picture;
    return QIcon::fromTheme(QString::fromLatin1(QuellixMark::symbolicIconName), picture);
}

void TrayIcon::refreshIcon()
{
    if (m_icon)
        m_icon->setIcon(icon(m_namedIconHost, DesktopSettings::shared().lightScheme()));
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_pressTime = quint32(static_cast<QMouseEvent*>(event)->timestamp());
        // Known only while this press is delivered.
        QTimer::singleShot(0, this, [this] { m_pressTime = 0; });
    }
    return QObject::eventFilter(watched, event);
}

void TrayIcon::show()
{
    // Without a tray host (stock GNOME) the island's context menu offers the
    // same menu, and the welcome window tells how to get a tray.
    if (m_icon || !available())
        return;
    m_statusNotifier = statusNotifierHost();
    // Only GNOME's and KDE's hosts recolour a symbolic icon to their text;
    // others (swaybar) show it as it is, dark grey on their dark bar.
    m_namedIconHost = m_statusNotifier
        && HotKeySession::desktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP")) != HotKeySession::Desktop::other;
    m_icon = std::make_unique<QSystemTrayIcon>();
    refreshIcon();
    // The desktop's scheme arrives a moment after the start and may change.
    if (!m_namedIconHost)
        connect(&DesktopSettings::shared(), &DesktopSettings::lightSchemeChanged, this, &TrayIcon::refreshIcon);
    if (m_statusNotifier) {
        StatusNotifierPoint::watch();
    } else {
        // The panel embeds the icon as a window of ours: its press comes as
        // an event, whose time tells it from the presses the island saw.
        qApp->installEventFilter(this);
    }
    m_icon->setToolTip(QStringLiteral("Quellix"));
    m_icon->setContextMenu(m_menu.get());
    // A left click opens the island, or closes it again, as tray users
    // expect; where the island is not running it opens the menu.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A status-notifier host says where it was clicked, and under
        // XWayland the X pointer may stand anywhere else; an XEmbed panel's
        // click moved the pointer there.
        const std::optional<QPoint> hostPoint = StatusNotifierPoint::take();
        const QPoint at = hostPoint ? StatusNotifierPoint::onScreen(*hostPoint) : QCursor::pos();
        // A host without menus of its own (swaybar) asks the item to show
        // its menu; an XEmbed tray has Qt open it already.
        if (reason == QSystemTrayIcon::Context && m_statusNotifier) {
            m_content->build(m_menu.get());
            m_menu->popup(at);
            return;
        }
        if (reason != QSystemTrayIcon::Trigger)
            return;
        const Prefs& prefs = Prefs::shared();
        if (prefs.onboarded() && prefs.modules().contains(Module::island)) {
            IslandController::shared().toggleByPress(m_pressTime);
            return;
        }
        m_menu->popup(at);
    });
    m_icon->show();
}

bool TrayIcon::showMessage(const QString& text)
{
    if (!m_icon)
        return false;
    m_icon->showMessage(QStringLiteral("Quellix"), text, QSystemTrayIcon::Warning, 12'000);
    return true;
}
