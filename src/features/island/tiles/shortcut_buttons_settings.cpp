#include "features/island/tiles/shortcut_buttons_settings.h"

#include "core/prefs.h"
#include "features/island/tiles/rules/shortcuts_cli.h"
#include "kit/plain_text.h"
#include "ui/form_text.h"
#include "ui/layouts.h"
#include "ui/symbols.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ShortcutButtonsSettings::ShortcutButtonsSettings(Prefs& prefs, Available available, QWidget* parent)
    : QGroupBox(QStringLiteral("Kurzbefehle in der Insel"), parent), m_prefs(prefs), m_available(std::move(available))
{
    setObjectName(QStringLiteral("shortcutButtons"));
    auto* outer = new QVBoxLayout(this);
    m_rows = new QVBoxLayout;
    outer->addLayout(m_rows);
    outer->addWidget(FormText::caption(QStringLiteral(
        "Bis zu 8 eigene Skripte aus dem Ordner «Kurzbefehle» im Datenordner erscheinen als Knöpfe in der Kachel "
        "«Kurzbefehle». So erweiterst du die Insel ohne Programmieren: alles, was ein Skript kann (Smart Home, "
        "Nachrichten, Dateien …), liegt dann einen Klick entfernt.")));
    connect(&m_prefs, &Prefs::shortcutButtonsChanged, this, &ShortcutButtonsSettings::rebuild);
    m_names = m_available();
    rebuild();
}

void ShortcutButtonsSettings::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    const QStringList names = m_available();
    if (names != m_names) {
        m_names = names;
        rebuild();
    }
}

void ShortcutButtonsSettings::rebuild()
{
    Layouts::clear(m_rows);
    m_add = nullptr;
    const QList<ShortcutButton> buttons = m_prefs.shortcutButtons();
    for (const ShortcutButton& button : buttons) {
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel;
        Symbols::setPixmap(icon, button.symbol, 16, Symbols::Ink::role(QPalette::WindowText));
        row->addWidget(icon);
        row->addWidget(FormText::plain(button.name), 1);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("remove:") + button.id.toString(QUuid::WithoutBraces));
        remove->setAutoRaise(true);
        Symbols::setIcon(remove, QStringLiteral("minus.circle"), Symbols::Ink::role(QPalette::WindowText));
        remove->setToolTip(QStringLiteral("Entfernen"));
        remove->setAccessibleName(QStringLiteral("Entfernen"));
        const QUuid id = button.id;
        connect(remove, &QToolButton::clicked, this, [this, id] {
            QList<ShortcutButton> kept = m_prefs.shortcutButtons();
            kept.removeIf([&](const ShortcutButton& b) { return b.id == id; });
            m_prefs.setShortcutButtons(kept);
        });
        row->addWidget(remove);
        m_rows->addLayout(row);
    }
    if (buttons.size() >= ShortcutsCLI::maxButtons)
        return;
    m_add = new QPushButton(QStringLiteral("Kurzbefehl hinzufügen"));
    m_add->setObjectName(QStringLiteral("addShortcut"));
    auto* menu = new QMenu(m_add);
    for (const QString& name : std::as_const(m_names)) {
        const bool taken = std::any_of(buttons.begin(), buttons.end(), [&](const ShortcutButton& b) { return b.name == name; });
        if (taken)
            continue;
        QAction* action = menu->addAction(PlainText::withoutMnemonics(name));
        action->setObjectName(QStringLiteral("add:") + name);
        connect(action, &QAction::triggered, this, [this, name] {
            QList<ShortcutButton> next = m_prefs.shortcutButtons();
            next.append(ShortcutButton::make(name, QStringLiteral("bolt.fill")));
            m_prefs.setShortcutButtons(next);
        });
    }
    m_add->setMenu(menu);
    m_add->setEnabled(!m_names.isEmpty());
    auto* row = new QHBoxLayout;
    row->addWidget(m_add);
    row->addStretch(1);
    m_rows->addLayout(row);
}
