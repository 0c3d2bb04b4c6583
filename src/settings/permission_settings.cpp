#include "settings/permission_settings.h"

#include "ui/permission_row.h"
#include "ui/form_text.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

PermissionSettings::PermissionSettings(Prefs&, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox;
    auto* rows = new QVBoxLayout(box);
    for (Permission permission : Permissions::all())
        rows->addWidget(new PermissionRow(permission));
    outer->addWidget(box);
    outer->addWidget(FormText::caption(QStringLiteral(
        "Unter Linux fragt Quellix nicht selbst nach Berechtigungen. «Hier ohne Freigabe» heisst: Dieser Desktop "
        "verlangt dafür keine. Wo er eine verwaltet, führt «Öffnen…» zu seinen Einstellungen; dort kannst du sie "
        "jederzeit zurücknehmen.")));
}
