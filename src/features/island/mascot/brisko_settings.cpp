#include "features/island/mascot/brisko_settings.h"

#include "core/prefs.h"
#include "features/island/mascot/brisko_sounds.h"
#include "features/island/mascot/brisko_voice.h"
#include "features/island/mascot/brisko_wake.h"
#include "features/island/mascot/rules/mascot_rules.h"
#include "ui/form_text.h"
#include "ui/island_theme.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BriskoSettings::BriskoSettings(Prefs& prefs, QWidget* parent)
    : BriskoSettings(prefs, BriskoVoice::shared(), BriskoSounds::shared(), BriskoWake::shared(), parent)
{
}

BriskoSettings::BriskoSettings(Prefs& prefs, BriskoVoice& voice, BriskoSounds& sounds, MascotWake& wake, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_voice(voice), m_sounds(sounds), m_wake(wake)
{
    setObjectName(QStringLiteral("briskoSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildMainBox());
    layout->addWidget(buildVoiceBox());
    layout->addWidget(buildWakeBox());
    layout->addWidget(buildResetButton(), 0, Qt::AlignLeft);
    layout->addStretch();
    followSwitches();
    refresh();
}

QGroupBox* BriskoSettings::buildMainBox()
{
    auto* main = new QGroupBox(QStringLiteral("Brisko"), this);
    auto* mainLayout = new QVBoxLayout(main);
    m_shown = new QCheckBox(QStringLiteral("Brisko an der Insel zeigen"), main);
    m_shown->setObjectName(QStringLiteral("mascotShown"));
    m_speaks = new QCheckBox(QStringLiteral("Brisko spricht (Systemstimme)"), main);
    m_speaks->setObjectName(QStringLiteral("mascotSpeaks"));
    mainLayout->addWidget(m_shown);
    mainLayout->addWidget(m_speaks);
    mainLayout->addWidget(FormText::caption(QStringLiteral(
        "Aus: Hinweise nur als Text. Ein: Brisko sagt, wenn Claude fertig ist oder fragt, und wenn Dateien zum "
        "Umwandeln bereitliegen. Tempo: Einstellungen › Assistent.")));
    return main;
}

QGroupBox* BriskoSettings::buildVoiceBox()
{
    auto* voiceBox = new QGroupBox(QStringLiteral("Brisko-Stimme"), this);
    auto* voiceLayout = new QVBoxLayout(voiceBox);
    m_sounds_ = new QCheckBox(QStringLiteral("Eigene Geräusche beim Antippen und Ziehen"), voiceBox);
    m_sounds_->setObjectName(QStringLiteral("mascotSounds"));
    voiceLayout->addWidget(m_sounds_);
    auto* row = new QHBoxLayout;
    const std::pair<const char*, BriskoCry> cries[] = {
        {"Antippen", BriskoCry::tap}, {"Ziehen", BriskoCry::drag}, {"Landen", BriskoCry::land}};
    for (const auto& [title, cry] : cries) {
        auto* button = new QPushButton(QString::fromUtf8(title), voiceBox);
        button->setObjectName(QStringLiteral("cry-") + BriskoCries::rawValue(cry));
        button->setFlat(true);
        connect(button, &QPushButton::clicked, this, [this, cry = cry] { m_sounds.play(cry, true); });
        row->addWidget(button);
        m_cries << button;
    }
    row->addStretch();
    voiceLayout->addLayout(row);
    voiceLayout->addWidget(FormText::caption(
        QStringLiteral("Drei kurze Rufe, die Quellix selbst erzeugt: kein Systemklang, keine fremde Datei.")));
    return voiceBox;
}

QGroupBox* BriskoSettings::buildWakeBox()
{
    m_wakeBox = new QGroupBox(QStringLiteral("Hey Brisko · Beta"), this);
    auto* wakeLayout = new QVBoxLayout(m_wakeBox);
    m_hey = new QCheckBox(QStringLiteral("Mit «Hey Brisko» zuhören (Beta)"), m_wakeBox);
    m_hey->setObjectName(QStringLiteral("heyBrisko"));
    m_wakeState = FormText::plain(QString(), m_wakeBox);
    m_wakeState->setObjectName(QStringLiteral("wakeState"));
    wakeLayout->addWidget(m_hey);
    wakeLayout->addWidget(m_wakeState);
    wakeLayout->addWidget(FormText::caption(QStringLiteral(
        "Beta: lokale Spracherkennung. Unklare Aussprache kann danebengehen. Wenn es klappt, öffnet sich die "
        "Insel, Brisko piepst, sagt «Ja?» und «Frag mich…» erscheint. Braucht das Mikrofon. Der Ton wird nicht "
        "gespeichert.")));
    connect(m_hey, &QCheckBox::toggled, this, [this](bool on) {
        if (on == m_prefs.mascotHeyBrisko())
            return;
        m_prefs.setMascotHeyBrisko(on);
        m_wake.update();
        if (on)
            m_wake.announce();
    });
    m_wake.watch(this, [this] { refresh(); });
    connect(&m_prefs, &Prefs::mascotHeyBriskoChanged, this, &BriskoSettings::refresh);
    return m_wakeBox;
}

QPushButton* BriskoSettings::buildResetButton()
{
    m_reset = new QPushButton(QStringLiteral("Position zurücksetzen"), this);
    m_reset->setObjectName(QStringLiteral("resetPosition"));
    m_reset->setFlat(true);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_prefs.setMascotX(HangingRules::defaultX);
        m_prefs.setMascotY(HangingRules::defaultY);
    });
    return m_reset;
}

void BriskoSettings::followSwitches()
{
    // Handlers run for the user's changes only: the toggles ignore values
    // the settings already hold.
    connect(m_shown, &QCheckBox::toggled, this, [this](bool on) {
        if (on == m_prefs.mascot())
            return;
        m_prefs.setMascot(on);
        if (!on) {
            m_prefs.setMascotSpeaks(false);
            m_prefs.setMascotHeyBrisko(false);
            m_voice.silence();
        }
        m_wake.update();
    });
    connect(m_speaks, &QCheckBox::toggled, this, [this](bool on) {
        if (on == m_prefs.mascotSpeaks())
            return;
        m_prefs.setMascotSpeaks(on);
        if (!on)
            m_voice.silence();
    });
    connect(m_sounds_, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setMascotPlaySounds(on); });
    for (auto signal : {&Prefs::mascotChanged, &Prefs::mascotSpeaksChanged, &Prefs::mascotPlaySoundsChanged})
        connect(&m_prefs, signal, this, &BriskoSettings::refresh);
}

void BriskoSettings::refresh()
{
    const bool on = m_prefs.mascot();
    const QSignalBlocker a(m_shown), b(m_speaks), c(m_sounds_);
    m_shown->setChecked(on);
    m_speaks->setChecked(m_prefs.mascotSpeaks());
    m_sounds_->setChecked(m_prefs.mascotPlaySounds());
    m_speaks->setEnabled(on);
    m_sounds_->setEnabled(on);
    for (QPushButton* button : std::as_const(m_cries))
        button->setEnabled(on);
    m_reset->setEnabled(on);
    if (!m_hey)
        return;
    const QSignalBlocker d(m_hey);
    m_hey->setChecked(m_prefs.mascotHeyBrisko());
    m_hey->setEnabled(on);
    // Listening shows as such even while an older message is kept.
    QString text;
    QPalette pal = m_wakeState->palette();
    pal.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    if (m_wake.running()) {
        text = QStringLiteral("Hört jetzt zu (Beta). Sag laut «Hey Brisko».");
        pal.setColor(QPalette::WindowText, IslandTheme::shared().palette().accentText);
    } else if (const QString message = m_wake.message(); !message.isEmpty()) {
        text = message;
    } else if (m_prefs.mascotHeyBrisko()) {
        text = QStringLiteral("Startet das Zuhören…");
    }
    m_wakeState->setPalette(pal);
    m_wakeState->setText(text);
    m_wakeState->setVisible(!text.isEmpty());
}
