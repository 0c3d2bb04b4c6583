#include "settings/small_panes.h"

#include "app/windows.h"
#include "core/prefs.h"
#include "features/appgrid/app_grid_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* note(const QString& text, bool caption)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    if (caption) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        label->setFont(font);
    }
    return label;
}

} // namespace

const QList<std::pair<QString, double>>& ClipboardSettings::clearChoices()
{
    static const QList<std::pair<QString, double>> choices{{QStringLiteral("Nie"), 0},
                                                           {QStringLiteral("30 Sekunden"), 30},
                                                           {QStringLiteral("1 Minute"), 60},
                                                           {QStringLiteral("5 Minuten"), 300},
                                                           {QStringLiteral("15 Minuten"), 900}};
    return choices;
}

ClipboardSettings::ClipboardSettings(QWidget* parent) : ClipboardSettings(Prefs::shared(), parent) {}

ClipboardSettings::ClipboardSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    auto* layout = new QVBoxLayout(this);
    auto* rules = new QGroupBox(QStringLiteral("Systemzwischenablage automatisch leeren"));
    auto* form = new QFormLayout(rules);
    m_clearAfter = new QComboBox;
    for (const auto& [text, seconds] : clearChoices())
        m_clearAfter->addItem(text, seconds);
    form->addRow(QStringLiteral("Nach"), m_clearAfter);
    m_clearOnSleep = new QCheckBox(QStringLiteral("Vor dem Ruhezustand leeren"));
    m_directPaste = new QCheckBox(QStringLiteral("Ausgewählten Eintrag direkt in die vordere App einfügen"));
    form->addRow(m_clearOnSleep);
    form->addRow(m_directPaste);
    form->addRow(note(QStringLiteral("Gespeicherter Verlauf und angeheftete Texte bleiben erhalten. Dateien aus der "
                                     "Zwischenablage erscheinen als Pfade. Diese Regeln laufen nur, solange das "
                                     "Zwischenablage-Modul oder die entsprechende Insel-Kachel eingeschaltet ist. "
                                     "Direktes Einfügen sendet Strg+V an die vordere App."),
                      true));
    layout->addWidget(rules);

    auto* history = new QGroupBox(QStringLiteral("Verlauf"));
    auto* historyLayout = new QVBoxLayout(history);
    m_open = new QPushButton(QStringLiteral("Zwischenablage öffnen…"));
    historyLayout->addWidget(m_open, 0, Qt::AlignLeft);
    historyLayout->addWidget(note(QStringLiteral("Texte, Bilder und Dateipfade suchen, Texte anheften und Einträge "
                                                 "kopieren oder einfügen. Der Verlauf läuft auch ohne Insel. Als "
                                                 "vertraulich markierte Inhalte werden übersprungen. Nur angeheftete "
                                                 "Texte werden auf dem Computer gespeichert."),
                                  false));
    m_tileHint = note(QStringLiteral("Auch die eingeschaltete Zwischenablage-Kachel der Insel nutzt diesen Verlauf."), true);
    historyLayout->addWidget(m_tileHint);
    layout->addWidget(history);
    layout->addStretch(1);

    connect(m_clearAfter, &QComboBox::activated, this,
            [this](int index) { m_prefs.setClipboardClearAfter(m_clearAfter->itemData(index).toDouble()); });
    connect(m_clearOnSleep, &QCheckBox::toggled, &m_prefs, &Prefs::setClipboardClearOnSleep);
    connect(m_directPaste, &QCheckBox::toggled, &m_prefs, &Prefs::setClipboardDirectPaste);
    connect(m_open, &QPushButton::clicked, this, [] { Windows::show(Windows::Kind::clipboard); });
    connect(&m_prefs, &Prefs::modulesChanged, this, &ClipboardSettings::refresh);
    connect(&m_prefs, &Prefs::tilesOnChanged, this, &ClipboardSettings::refresh);
    connect(&m_prefs, &Prefs::clipboardClearAfterChanged, this, &ClipboardSettings::refresh);
    refresh();
}

bool ClipboardSettings::showsTileHint() const
{
    return m_prefs.modules().contains(Module::island) && m_prefs.tilesOn().contains(TileKind::clipboard);
}

void ClipboardSettings::refresh()
{
    const int index = m_clearAfter->findData(m_prefs.clipboardClearAfter());
    // A stored value that is no choice shows no choice rather than a wrong one.
    m_clearAfter->setCurrentIndex(index);
    m_clearOnSleep->setChecked(m_prefs.clipboardClearOnSleep());
    m_directPaste->setChecked(m_prefs.clipboardDirectPaste());
    m_open->setEnabled(m_prefs.modules().contains(Module::clipboard));
    m_tileHint->setVisible(showsTileHint());
}

AppGridSettings::AppGridSettings(QWidget* parent) : AppGridSettings(Prefs::shared(), parent) {}

AppGridSettings::AppGridSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Apps"));
    auto* boxLayout = new QVBoxLayout(box);
    m_open = new QPushButton(QStringLiteral("App-Raster öffnen"));
    boxLayout->addWidget(m_open, 0, Qt::AlignLeft);
    boxLayout->addWidget(note(QStringLiteral("Öffne installierte Apps im Vollbild. Den Kurzbefehl kannst du unter "
                                             "Kurzbefehle ändern."),
                              false));
    layout->addWidget(box);
    layout->addStretch(1);
    connect(m_open, &QPushButton::clicked, this, [] { AppGridController::shared().open(); });
    const auto refresh = [this] { m_open->setEnabled(m_prefs.modules().contains(Module::appGrid)); };
    connect(&m_prefs, &Prefs::modulesChanged, this, refresh);
    refresh();
}

DevBarSettings::DevBarSettings(QWidget* parent) : DevBarSettings(Prefs::shared(), parent) {}

DevBarSettings::DevBarSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Projekt"));
    auto* form = new QFormLayout(box);
    m_project = new QLineEdit(m_prefs.devProject().value_or(QString()));
    form->addRow(QStringLiteral("Lokaler Projektordner"), m_project);
    form->addRow(note(QStringLiteral("Das Quellix-Menü zeigt den Git-Branch dieses Ordners und laufende lokale "
                                     "Entwicklungsserver."),
                      false));
    layout->addWidget(box);
    layout->addStretch(1);
    // Every keystroke is stored as typed; an empty field clears the setting.
    connect(m_project, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_prefs.setDevProject(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
    });
}
