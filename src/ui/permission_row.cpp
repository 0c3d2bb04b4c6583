#include "ui/permission_row.h"

#include "core/run.h"
#include "platform/hot_key_session.h"
#include "platform/freedesktop/portal_calls.h"
#include "ui/control_action.h"
#include "ui/form_text.h"
#include "ui/symbols.h"
#include "ui/theme.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

std::optional<PermissionGrant> PermissionRow::grant(Permission permission)
{
    const QString panel = Permissions::settingsCommand(permission, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (panel.isEmpty())
        return std::nullopt;
    const QString tool = Run::which(QStringLiteral("gnome-control-center"));
    if (tool.isEmpty())
        return std::nullopt;
    return PermissionGrant{tool, {panel}};
}

PermissionRow::PermissionRow(Permission permission, QWidget* parent) : QWidget(parent), m_permission(permission)
{
    setObjectName(Permissions::rawValue(permission));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* label = new QWidget;
    auto* lines = new QVBoxLayout(label);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    lines->addWidget(FormText::plain(Permissions::name(permission)));
    lines->addWidget(FormText::caption(Permissions::explanation(permission)));
    layout->addWidget(label, 1);

    m_mark = new QLabel;
    m_mark->setObjectName(QStringLiteral("mark"));
    m_none = FormText::caption(QStringLiteral("Hier ohne Freigabe"));
    // A reason may be a whole sentence: it wraps rather than leave the row.
    m_none->setWordWrap(true);
    m_open = new QPushButton(QStringLiteral("Öffnen…"));
    // The desktop's settings stay open as long as the user wants: started detached.
    ControlAction::onClick(m_open, [this] {
        if (m_grant)
            QProcess::startDetached(m_grant->program, m_grant->arguments);
    });
    layout->addWidget(m_mark, 0, Qt::AlignVCenter);
    layout->addWidget(m_none, 0, Qt::AlignVCenter);
    layout->addWidget(m_open, 0, Qt::AlignVCenter);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        ++m_tick;
        refresh();
    });
    refresh();
}

QString PermissionRow::withoutGrant(Permission permission, bool wayland, ScreenOffer offer)
{
    if (wayland && permission == Permission::accessibility)
        return QStringLiteral("Braucht eine X11-Sitzung");
    if (wayland && permission == Permission::screenRecording) {
        // Only where a backend of the desktop's portal serves it.
        if (offer.screenshot && offer.screenCast)
            return QStringLiteral("Der Desktop fragt beim ersten Mal");
        if (offer.screenshot)
            return QStringLiteral("Bildschirmfotos: Der Desktop fragt beim ersten Mal. Bildschirmvideos bietet das Desktop-Portal "
                                  "dieser Sitzung nicht an.");
        if (offer.screenCast)
            return QStringLiteral("Bildschirmvideos: Der Desktop fragt beim ersten Mal. Bildschirmfotos bietet das Desktop-Portal "
                                  "dieser Sitzung nicht an.");
        return QStringLiteral("Das Desktop-Portal dieser Sitzung bietet weder Bildschirmfotos noch Bildschirmvideos an.");
    }
    return {};
}

void PermissionRow::refresh()
{
    m_grant = grant(m_permission);
    const bool wayland = HotKeySession::current().wayland;
    ++m_asked;
    if (wayland && m_permission == Permission::screenRecording && !m_grant) {
        askScreenOffer();
        return;
    }
    showHindrance(withoutGrant(m_permission, wayland));
}

void PermissionRow::askScreenOffer()
{
    // No tick and no promise until the portal has answered; asked again, the
    // row keeps its last answer meanwhile.
    if (!m_offerKnown) {
        m_allowed = std::nullopt;
        m_mark->setVisible(false);
        m_none->setText(QStringLiteral("Wird beim Desktop erfragt…"));
        m_none->setVisible(true);
        m_open->setVisible(false);
    }
    if (!QDBusConnection::sessionBus().isConnected()) {
        showHindrance(withoutGrant(m_permission, true));
        return;
    }
    struct Asking {
        int answers = 0;
        ScreenOffer offer;
    };
    auto asking = std::make_shared<Asking>();
    const int asked = m_asked;
    const auto ask = [this, asking, asked](const QString& interface, bool ScreenOffer::*field) {
        auto* calls = new PortalCalls(interface, QStringLiteral("quellix_row"), this);
        // Its properties are there only where a backend serves the interface.
        calls->properties([this, calls, asking, asked, field](const QVariantMap&, const QString& error) {
            calls->deleteLater();
            asking->offer.*field = error.isEmpty();
            if (++asking->answers == 2 && asked == m_asked) {
                m_offerKnown = true;
                showHindrance(withoutGrant(m_permission, true, asking->offer));
            }
        });
    };
    ask(QStringLiteral("org.freedesktop.portal.Screenshot"), &ScreenOffer::screenshot);
    ask(QStringLiteral("org.freedesktop.portal.ScreenCast"), &ScreenOffer::screenCast);
}

void PermissionRow::showHindrance(const QString& hindrance)
{
    // A tick only where nothing stands in the way.
    m_allowed = m_grant || !hindrance.isEmpty() ? std::nullopt : std::optional<bool>(true);
    m_none->setText(hindrance.isEmpty() ? QStringLiteral("Hier ohne Freigabe") : hindrance);
    m_mark->setVisible(m_allowed.has_value());
    if (m_allowed) {
        Symbols::setPixmap(m_mark, QStringLiteral("checkmark.circle.fill"), 16, Symbols::Ink::accentText());
        m_mark->setAccessibleName(QStringLiteral("Erlaubt"));
        m_mark->setToolTip(QStringLiteral("Erlaubt"));
    }
    m_none->setVisible(!m_grant);
    m_open->setVisible(m_grant.has_value());
}
