#include "features/input/input_tools_settings.h"

#include "core/prefs.h"
#include "features/input/input_tools.h"
#include "kit/swiss_number.h"
#include "ui/permission_row.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

/// A flag of the rules by its field name.
bool* flag(InputRules& rules, const QString& name)
{
#define QUELLIX_FLAG_CASE(field) \
    if (name == QLatin1String(#field)) \
        return &rules.field;
    QUELLIX_INPUT_FLAGS_A(QUELLIX_FLAG_CASE)
    QUELLIX_INPUT_FLAGS_B(QUELLIX_FLAG_CASE)
#undef QUELLIX_FLAG_CASE
    return nullptr;
}

ExtraMouseAction* action(InputRules& rules, const QString& name)
{
#define QUELLIX_ACTION_CASE(field) \
    if (name == QLatin1String(#field)) \
        return &rules.field;
    QUELLIX_INPUT_ACTIONS(QUELLIX_ACTION_CASE)
#undef QUELLIX_ACTION_CASE
    return nullptr;
}

// The speed slider in tenths: 0.1 to 5.0.
constexpr int speedMin = 1;
constexpr int speedMax = 50;

} // namespace

InputToolsSettings::InputToolsSettings(Prefs& prefs, Module kind, QWidget* parent)
    : InputToolsSettings(prefs, kind, InputTools::shared(), parent)
{
}

InputToolsSettings::InputToolsSettings(Prefs& prefs, Module kind, InputTools& tools, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_kind(kind), m_tools(tools)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildPermission());
    layout->addWidget(buildBehaviour());
    layout->addWidget(buildExclusions());
    layout->addStretch(1);
    connect(&m_prefs, &Prefs::inputRulesChanged, this, &InputToolsSettings::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &InputToolsSettings::refresh);
    connect(&m_tools, &InputTools::messageChanged, this, &InputToolsSettings::refresh);
    refresh();
}

QGroupBox* InputToolsSettings::buildPermission()
{
    auto* permission = new QGroupBox(QStringLiteral("Bedienungshilfen"));
    (new QVBoxLayout(permission))->addWidget(new PermissionRow(Permission::accessibility));
    return permission;
}

QGroupBox* InputToolsSettings::buildBehaviour()
{
    m_behaviour = new QGroupBox(QStringLiteral("Verhalten"));
    auto* inner = new QVBoxLayout(m_behaviour);
    if (m_kind == Module::quitProtection)
        addQuitRules(inner);
    else if (m_kind == Module::finder)
        addPasteRules(inner);
    else if (m_kind == Module::mouse)
        addMouseRules(inner);
    m_message = FormText::caption(QString());
    m_message->setWordWrap(true);
    inner->addWidget(m_message);
    return m_behaviour;
}

void InputToolsSettings::addQuitRules(QVBoxLayout* inner)
{
    addSwitch(inner, QStringLiteral("protectQuit"), QStringLiteral("Strg+Q mit zweitem Tastendruck bestätigen"));
    addSwitch(inner, QStringLiteral("protectClose"), QStringLiteral("Strg+W mit zweitem Tastendruck bestätigen"));
    inner->addWidget(FormText::caption(QStringLiteral(
        "Denselben Kurzbefehl innerhalb von 1.5 Sekunden nochmals drücken. Gedrückthalten bestätigt nicht.")));
}

void InputToolsSettings::addPasteRules(QVBoxLayout* inner)
{
    addSwitch(inner, QStringLiteral("plainPaste"), QStringLiteral("Strg+Alt+Umschalt+V fügt reinen Text ein"));
    inner->addWidget(FormText::caption(QStringLiteral(
        "Reinen Text einfügen stellt die ursprünglichen Zwischenablageformate danach wieder her, sofern du nicht "
        "inzwischen etwas anderes kopiert hast.")));
}

void InputToolsSettings::addMouseRules(QVBoxLayout* inner)
{
    m_access = FormText::note(QString());
    m_access->setWordWrap(true);
    inner->addWidget(m_access);
    m_devices = new QWidget;
    auto* devices = new QVBoxLayout(m_devices);
    devices->setContentsMargins(0, 0, 0, 0);
    addSwitch(devices, QStringLiteral("smoothScroll"), QStringLiteral("Mausrad weich auslaufen lassen"));
    addSwitch(devices, QStringLiteral("linearScroll"), QStringLiteral("Gleiche Schrittweite pro Mausrad-Ereignis"));
    addSwitch(devices, QStringLiteral("rightControlSuperKey"),
              QStringLiteral("Rechte Strg-Taste als Strg+Alt+Super nutzen, Antippen als Esc"));
    addSwitch(devices, QStringLiteral("invertVertical"), QStringLiteral("Vertikale Mausrichtung umkehren"));
    addSwitch(devices, QStringLiteral("invertHorizontal"), QStringLiteral("Horizontale Mausrichtung umkehren"));
    addSwitch(devices, QStringLiteral("shiftScrollsSideways"), QStringLiteral("Mit Umschalt seitwärts scrollen"));
    devices->addLayout(buildSpeedRow());
    addSwitch(devices, QStringLiteral("sideButtonsNavigate"), QStringLiteral("Seitentasten für Zurück und Vorwärts"));
    devices->addLayout(buildButtonPickers());
    addSwitch(devices, QStringLiteral("debounceKeys"), QStringLiteral("Sehr schnelle doppelte Tasteneingaben filtern"));
    addSwitch(devices, QStringLiteral("debounceClicks"), QStringLiteral("Unbeabsichtigte schnelle Mausklicks filtern"));
    inner->addWidget(m_devices);
    m_acceleration = addSwitch(inner, QStringLiteral("disableMouseAcceleration"),
                               QStringLiteral("Mausbeschleunigung aus, bisheriger Wert beim Ausschalten zurück"));
    inner->addWidget(FormText::caption(QStringLiteral(
        "Scrollanpassungen gelten für Mausräder, nicht für Touchpads. Automatische Tastenwiederholungen bleiben "
        "erhalten. Passwortabfragen werden nicht verändert. Die Mausbeschleunigung nutzt unter GNOME dessen "
        "Einstellung, sonst das flache Profil von libinput; das bisherige Profil wird gesichert und beim Ausschalten "
        "zurückgegeben, auch nach einem Absturz beim nächsten Start.")));
}

QHBoxLayout* InputToolsSettings::buildSpeedRow()
{
    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(new QLabel(QStringLiteral("Scrollgeschwindigkeit")));
    m_speed = new QSlider(Qt::Horizontal);
    m_speed->setRange(speedMin, speedMax);
    speedRow->addWidget(m_speed, 1);
    m_speedText = FormText::caption(QString());
    speedRow->addWidget(m_speedText);
    connect(m_speed, &QSlider::valueChanged, this, [this](int tenths) {
        m_prefs.updateInputRules([tenths](InputRules& rules) { rules.scrollMultiplier = tenths / 10.0; });
    });
    return speedRow;
}

QFormLayout* InputToolsSettings::buildButtonPickers()
{
    auto* pickers = new QFormLayout;
    const std::pair<const char*, const char*> actions[] = {{"extraButton5", "Zusatztaste 5"},
                                                           {"extraButton6", "Zusatztaste 6"},
                                                           {"tiltLeft", "Maus-Seitenrad nach links"},
                                                           {"tiltRight", "Maus-Seitenrad nach rechts"}};
    for (const auto& [field, label] : actions) {
        auto* picker = new QComboBox;
        picker->setObjectName(QLatin1String(field));
        for (const ExtraMouseAction a : RawEnum::allCases<ExtraMouseAction>())
            picker->addItem(ExtraMouseActions::title(a), int(a));
        const QString name = QLatin1String(field);
        connect(picker, &QComboBox::activated, this, [this, picker, name](int index) {
            const auto chosen = ExtraMouseAction(picker->itemData(index).toInt());
            m_prefs.updateInputRules([&](InputRules& rules) { *action(rules, name) = chosen; });
        });
        pickers->addRow(QString::fromUtf8(label), picker);
        m_pickers << picker;
    }
    return pickers;
}

QGroupBox* InputToolsSettings::buildExclusions()
{
    auto* excluded = new QGroupBox(QStringLiteral("Apps ohne Eingabeanpassungen"));
    auto* exLayout = new QVBoxLayout(excluded);
    m_exclusions = new QPlainTextEdit;
    m_exclusions->setPlaceholderText(QStringLiteral("Fensterklassen, eine pro Zeile"));
    m_exclusions->setFixedHeight(m_exclusions->fontMetrics().lineSpacing() * 4 + 12);
    QStringList apps(m_prefs.inputRules().excludedApps.cbegin(), m_prefs.inputRules().excludedApps.cend());
    apps.sort();
    m_exclusions->setPlainText(apps.join(QLatin1Char('\n')));
    exLayout->addWidget(m_exclusions);
    exLayout->addWidget(FormText::caption(QStringLiteral(
        "Die Ausnahmen gelten gemeinsam für Maus, reinen Text einfügen und Beenden-Schutz. Beispiel: Gnome-terminal")));
    connect(m_exclusions, &QPlainTextEdit::textChanged, this, [this] {
        const QStringList pieces =
            m_exclusions->toPlainText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        m_prefs.updateInputRules([&](InputRules& rules) { rules.excludedApps = QSet<QString>(pieces.cbegin(), pieces.cend()); });
    });
    return excluded;
}

QCheckBox* InputToolsSettings::addSwitch(QLayout* layout, const QString& field, const QString& label)
{
    auto* box = new QCheckBox(label);
    box->setObjectName(field);
    layout->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        m_prefs.updateInputRules([&](InputRules& rules) { *flag(rules, field) = on; });
    });
    m_switches << box;
    return box;
}

QCheckBox* InputToolsSettings::box(const QString& field) const
{
    for (QCheckBox* b : m_switches) {
        if (b->objectName() == field)
            return b;
    }
    return nullptr;
}

void InputToolsSettings::refresh()
{
    InputRules rules = m_prefs.inputRules();
    m_behaviour->setEnabled(m_prefs.modules().contains(m_kind));
    for (QCheckBox* b : std::as_const(m_switches)) {
        const QSignalBlocker block(b);
        b->setChecked(*flag(rules, b->objectName()));
    }
    for (QComboBox* picker : std::as_const(m_pickers)) {
        const QSignalBlocker block(picker);
        picker->setCurrentIndex(picker->findData(int(*action(rules, picker->objectName()))));
    }
    if (m_speed) {
        const QSignalBlocker block(m_speed);
        const double m = std::isfinite(rules.scrollMultiplier) ? std::clamp(rules.scrollMultiplier, 0.1, 5.0) : 1.0;
        m_speed->setValue(int(std::lround(m * 10)));
        m_speedText->setText(SwissNumber::fixed(m, 1) + QStringLiteral("×"));
    }
    const QString message = m_tools.message();
    const bool noDevices = message == InputTools::accessNotice();
    if (m_devices) {
        m_devices->setEnabled(!noDevices);
        m_access->setVisible(noDevices);
        m_access->setText(noDevices ? message + QLatin1Char(' ') + InputTap::missingAccess() + QStringLiteral(
            " Dafür gehört dein Benutzer zur Gruppe «input» (sudo usermod -aG input $USER, danach neu anmelden), und "
            "eine udev-Regel gibt der Gruppe /dev/uinput: KERNEL==\"uinput\", GROUP=\"input\", MODE=\"0660\". Achtung: "
            "Die Gruppe «input» lässt jedes Programm dieses Benutzers alle Tasten mitlesen.") : QString());
    }
    // The access notice belongs to the device tweaks only; other messages show on every page.
    QStringList shown;
    if (!message.isEmpty() && !noDevices)
        shown << message;
    if (!m_tools.grabNotice().isEmpty())
        shown << m_tools.grabNotice();
    m_message->setVisible(!shown.isEmpty());
    m_message->setText(shown.join(QLatin1Char('\n')));
}
