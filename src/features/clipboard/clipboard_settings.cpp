#include "features/clipboard/clipboard_settings.h"

#include "core/prefs.h"
#include "platform/clipboard_watch.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

const QList<std::pair<QString, double>>& ClipboardSettings::clearChoices()
{
    static const QList<std::pair<QString, double>> choices{{QStringLiteral("Nie"), 0},
                                                           {QStringLiteral("30 Sekunden"), 30},
                                                           {QStringLiteral("1 Minute"), 60},
                                                           {QStringLiteral("5 Minuten"), 300},
                                                           {QStringLiteral("15 Minuten"), 900}};
    return choices;
}

ClipboardSettings::ClipboardSettings(Prefs& prefs, std::function<void()> openHistory, QWidget* parent)
    : QWidget(parent), m_prefs(prefs)
{
    auto* layout = new QVBoxLayout(this);
    // Without a watched clipboard nothing is recorded, no copy starts the
    // timer, and the clipboard of the other programs is not this one's to
    // empty; Ctrl+V reaches no window of theirs either.
    const QString notice = ClipboardWatch::sessionNotice();
    if (!notice.isEmpty())
        layout->addWidget(FormText::failure(notice));
    auto* rules = new QGroupBox(QStringLiteral("Systemzwischenablage automatisch leeren"));
    rules->setEnabled(notice.isEmpty());
    auto* form = new QFormLayout(rules);
    m_clearAfter = new QComboBox;
    for (const auto& [text, seconds] : clearChoices())
        m_clearAfter->addItem(text, seconds);
    form->addRow(QStringLiteral("Nach"), m_clearAfter);
    m_clearOnSleep = new QCheckBox(QStringLiteral("Vor dem Ruhezustand leeren"));
    m_directPaste = new QCheckBox(QStringLiteral("Ausgewählten Eintrag direkt in die vordere App einfügen"));
    form->addRow(m_clearOnSleep);
    form->addRow(m_directPaste);
    form->addRow(FormText::caption(QStringLiteral("Gespeicherter Verlauf und angeheftete Texte bleiben erhalten. Dateien aus der "
                                     "Zwischenablage erscheinen als Pfade. Diese Regeln laufen nur, solange das "
                                     "Zwischenablage-Modul oder die entsprechende Insel-Kachel eingeschaltet ist. "
                                     "Direktes Einfügen sendet Strg+V an die vordere App.")));
    layout->addWidget(rules);

    auto* history = new QGroupBox(QStringLiteral("Verlauf"));
    auto* historyLayout = new QVBoxLayout(history);
    m_open = new QPushButton(QStringLiteral("Zwischenablage öffnen…"));
    historyLayout->addWidget(m_open, 0, Qt::AlignLeft);
    historyLayout->addWidget(FormText::note(QStringLiteral("Texte, Bilder und Dateipfade suchen, Texte anheften und Einträge "
                                                 "kopieren oder einfügen. Der Verlauf läuft auch ohne Insel. Als "
                                                 "vertraulich markierte Inhalte werden übersprungen. Nur angeheftete "
                                                 "Texte bleiben über das Programmende hinaus gespeichert; kopierte "
                                                 "Bilder liegen bis dahin in einem privaten Ordner im Zwischenspeicher.")));
    m_tileHint = FormText::caption(QStringLiteral("Auch die eingeschaltete Zwischenablage-Kachel der Insel nutzt diesen Verlauf."));
    historyLayout->addWidget(m_tileHint);
    layout->addWidget(history);
    layout->addStretch(1);

    connect(m_clearAfter, &QComboBox::activated, this,
            [this](int index) { m_prefs.setClipboardClearAfter(m_clearAfter->itemData(index).toDouble()); });
    connect(m_clearOnSleep, &QCheckBox::toggled, &m_prefs, &Prefs::setClipboardClearOnSleep);
    connect(m_directPaste, &QCheckBox::toggled, &m_prefs, &Prefs::setClipboardDirectPaste);
    connect(m_open, &QPushButton::clicked, this, std::move(openHistory));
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
