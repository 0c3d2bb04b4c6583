#include "ui/permission_row.h"

#include "core/run.h"
#include "platform/hot_key_session.h"
#include "platform/screen_source.h"
#include "ui/control_action.h"
#include "ui/form_text.h"
#include "ui/symbols.h"
#include "ui/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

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

QString PermissionRow::withoutGrant(Permission permission, bool wayland)
{
    if (wayland && permission == Permission::accessibility)
        return QStringLiteral("Braucht eine X11-Sitzung");
    if (wayland && permission == Permission::screenRecording) {
        // Only where the desktop's portal is there to ask.
        const std::unique_ptr<ScreenSource> source = ScreenSource::create();
        return source->available() ? QStringLiteral("Der Desktop fragt beim ersten Mal") : source->unavailableReason();
    }
    return {};
}

void PermissionRow::refresh()
{
    m_grant = grant(m_permission);
    const QString hindrance = withoutGrant(m_permission, HotKeySession::current().wayland);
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
