#include "core/hot_keys.h"

#include "core/defaults.h"
#include "core/prefs.h"
#include "core/toasts.h"

#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHotKeys, "ch.tarnwick.quellix.hotkeys")

namespace {

struct ActionInfo {
    HotKeyAction action;
    const char* raw;
    const char* title;
    const char* module;
    quint32 keyCode;
    quint32 modifiers;
};

constexpr quint32 cocmd = Shortcut::control | Shortcut::option | Shortcut::command; // 6400
constexpr quint32 ocmd = Shortcut::option | Shortcut::command;                      // 2304
constexpr quint32 oscmd = Shortcut::option | Shortcut::shift | Shortcut::command;   // 2816

const ActionInfo kActions[] = {
    {HotKeyAction::toggleIsland, "toggleIsland", "Insel öffnen und schliessen", "island", 34, cocmd},
    {HotKeyAction::rowArrange, "rowArrange", "Linara: Fenster in eine Reihe", "linara", 3, cocmd},
    {HotKeyAction::rowNext, "rowNext", "Linara: nächstes Fenster", "linara", 124, cocmd},
    {HotKeyAction::rowPrevious, "rowPrevious", "Linara: vorheriges Fenster", "linara", 123, cocmd},
    {HotKeyAction::rowWidth, "rowWidth", "Linara: Breite wechseln", "linara", 13, cocmd},
    {HotKeyAction::snapLeft, "snapLeft", "Fenster links (½)", "linara", 18, cocmd},
    {HotKeyAction::snapRight, "snapRight", "Fenster rechts (½)", "linara", 19, cocmd},
    {HotKeyAction::snapLeftTwoThirds, "snapLeftTwoThirds", "Fenster links (⅔)", "linara", 20, cocmd},
    {HotKeyAction::snapRightTwoThirds, "snapRightTwoThirds", "Fenster rechts (⅔)", "linara", 21, cocmd},
    {HotKeyAction::snapFull, "snapFull", "Fenster ganze Breite", "linara", 36, cocmd},
    {HotKeyAction::snapCenter, "snapCenter", "Fenster zentrieren", "linara", 8, cocmd},
    {HotKeyAction::grid, "grid", "Fenster im Raster", "linara", 5, cocmd},
    {HotKeyAction::stack, "stack", "Fenster gestapelt", "linara", 1, cocmd},
    {HotKeyAction::otherDisplay, "otherDisplay", "Fenster auf den anderen Bildschirm", "linara", 2, cocmd},
    {HotKeyAction::appGrid, "appGrid", "App-Raster", "appGrid", 21, ocmd},
    {HotKeyAction::clipboard, "clipboard", "Zwischenablage-Verlauf", "clipboard", 9, cocmd},
    {HotKeyAction::captureScreen, "captureScreen", "Bildschirmfoto: ganzer Bildschirm", "screenshots", 20, oscmd},
    {HotKeyAction::captureWindow, "captureWindow", "Bildschirmfoto: Fenster", "screenshots", 21, oscmd},
    {HotKeyAction::captureArea, "captureArea", "Bildschirmfoto: Ausschnitt", "screenshots", 23, oscmd},
    {HotKeyAction::windowSwitcher, "windowSwitcher", "App- und Fensterwechsler", "windowTools", 48, cocmd},
    {HotKeyAction::commandBar, "commandBar", "Befehlsleiste", "quickTools", 40, cocmd},
    {HotKeyAction::shelfPalette, "shelfPalette", "Ablage am Zeiger", "island", 0, cocmd},
    {HotKeyAction::toolPalette, "toolPalette", "Schnellpalette am Zeiger", "quickTools", 35, cocmd},
};
constexpr int kActionCount = int(sizeof kActions / sizeof kActions[0]);

const ActionInfo& info(HotKeyAction action) { return kActions[int(action)]; }

// The registrar whose layout names keys; the application's one.
HotKeyRegistrar* g_labeler = nullptr;

} // namespace

// ---- Shortcut ---------------------------------------------------------------

QString Shortcut::display() const
{
    // The names on Linux keyboards and in the desktops' own shortcut lists.
    QStringList parts;
    if (modifiers & control)
        parts << QStringLiteral("Strg");
    if (modifiers & option)
        parts << QStringLiteral("Alt");
    if (modifiers & shift)
        parts << QStringLiteral("Umschalt");
    if (modifiers & command)
        parts << QStringLiteral("Super");
    parts << keyName(keyCode);
    return parts.join(QLatin1Char('+'));
}

QString Shortcut::keyName(quint32 keyCode)
{
    switch (keyCode) {
    case 36: return QStringLiteral("Eingabe");
    case 48: return QStringLiteral("Tab");
    case 49: return QStringLiteral("Leertaste");
    case 51: return QStringLiteral("Rücktaste");
    case 53: return QStringLiteral("Esc");
    case 123: return QString(QChar(0x2190));
    case 124: return QString(QChar(0x2192));
    case 125: return QString(QChar(0x2193));
    case 126: return QString(QChar(0x2191));
    default: break;
    }
    if (keyCode > 0xFFFF || !g_labeler)
        return QStringLiteral("?");
    const std::optional<QString> label = g_labeler->keyLabel(keyCode);
    if (!label || label->isEmpty())
        return QStringLiteral("?");
    return label->toUpper();
}

std::optional<Shortcut> Shortcut::fromKey(quint32 keyCode, Qt::KeyboardModifiers mods)
{
    quint32 bits = 0;
    if (mods & Qt::ControlModifier)
        bits |= control;
    if (mods & Qt::AltModifier)
        bits |= option;
    if (mods & Qt::ShiftModifier)
        bits |= shift;
    if (mods & Qt::MetaModifier)
        bits |= command;
    if (!(bits & (control | option | command)))
        return std::nullopt;
    return Shortcut{keyCode, bits};
}

QJsonObject Shortcut::toJson() const
{
    return QJsonObject{{QStringLiteral("keyCode"), qint64(keyCode)}, {QStringLiteral("modifiers"), qint64(modifiers)}};
}

std::optional<Shortcut> Shortcut::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto field = [&](const char* name) -> std::optional<quint32> {
        const QJsonValue v = object.value(QLatin1String(name));
        if (!v.isDouble())
            return std::nullopt;
        const double d = v.toDouble();
        if (d < 0 || d > 4294967295.0 || d != double(qint64(d)))
            return std::nullopt;
        return quint32(qint64(d));
    };
    const auto code = field("keyCode");
    const auto mods = field("modifiers");
    if (!code || !mods)
        return std::nullopt;
    return Shortcut{*code, *mods};
}

// ---- HotKeyActions ----------------------------------------------------------

const QList<HotKeyAction>& HotKeyActions::allCases()
{
    static const QList<HotKeyAction> all = [] {
        QList<HotKeyAction> list;
        for (const ActionInfo& a : kActions)
            list << a.action;
        return list;
    }();
    return all;
}

QString HotKeyActions::rawValue(HotKeyAction action) { return QString::fromLatin1(info(action).raw); }

std::optional<HotKeyAction> HotKeyActions::fromRawValue(const QString& raw)
{
    for (const ActionInfo& a : kActions) {
        if (raw == QLatin1String(a.raw))
            return a.action;
    }
    return std::nullopt;
}

QString HotKeyActions::title(HotKeyAction action) { return QString::fromUtf8(info(action).title); }

Shortcut HotKeyActions::defaultShortcut(HotKeyAction action) { return Shortcut{info(action).keyCode, info(action).modifiers}; }

QString HotKeyActions::ownerModule(HotKeyAction action) { return QString::fromLatin1(info(action).module); }

bool HotKeyActions::isEnabled(HotKeyAction action, bool onboarded, const QSet<QString>& modules, bool clipboardTileOn)
{
    if (!onboarded)
        return false;
    if (action == HotKeyAction::clipboard) {
        return modules.contains(QStringLiteral("clipboard"))
            || (modules.contains(QStringLiteral("island")) && clipboardTileOn);
    }
    return modules.contains(ownerModule(action));
}

// ---- HotKeys ----------------------------------------------------------------

HotKeys& HotKeys::shared()
{
    static HotKeys* keys = new HotKeys(Defaults::standard());
    return *keys;
}

HotKeys::HotKeys(Defaults& store, QObject* parent) : QObject(parent), m_store(store) { load(); }

HotKeys::~HotKeys()
{
    if (m_registrar) {
        for (HotKeyAction action : std::as_const(m_registered))
            m_registrar->release(quint32(action));
        m_registrar->onPressed = nullptr;
        m_registrar->onChanged = nullptr;
    }
}

std::optional<Shortcut> HotKeys::shortcut(HotKeyAction action) const
{
    const auto it = m_shortcuts.constFind(action);
    if (it == m_shortcuts.cend())
        return std::nullopt;
    return *it;
}

QString HotKeys::notice() const { return m_registrar ? m_registrar->notice() : QString(); }

std::optional<QMap<HotKeyAction, Shortcut>> HotKeys::decodeTable(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    QMap<HotKeyAction, Shortcut> table;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<Shortcut> shortcut = Shortcut::fromJson(it.value());
        if (!shortcut)
            return std::nullopt;
        if (const auto action = HotKeyActions::fromRawValue(it.key()))
            table.insert(*action, *shortcut);
    }
    return table;
}

QByteArray HotKeys::encodeTable(const QMap<HotKeyAction, Shortcut>& table)
{
    QJsonObject object;
    for (auto it = table.begin(); it != table.end(); ++it)
        object.insert(HotKeyActions::rawValue(it.key()), it.value().toJson());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void HotKeys::load()
{
    QMap<HotKeyAction, Shortcut> stored;
    if (const std::optional<QByteArray> data = m_store.data(QLatin1String(storeKey))) {
        if (auto decoded = decodeTable(*data))
            stored = std::move(*decoded);
        else
            qCWarning(lcHotKeys) << "stored shortcuts unreadable; using the defaults";
    }
    QMap<HotKeyAction, Shortcut> table;
    for (HotKeyAction action : HotKeyActions::allCases())
        table.insert(action, stored.value(action, HotKeyActions::defaultShortcut(action)));
    m_shortcuts = table;
}

void HotKeys::save() { m_store.set(QLatin1String(storeKey), encodeTable(m_shortcuts)); }

void HotKeys::setShortcuts(const QMap<HotKeyAction, Shortcut>& table)
{
    if (table == m_shortcuts)
        return;
    m_shortcuts = table;
    Q_EMIT shortcutsChanged();
}

void HotKeys::change(HotKeyAction action, const Shortcut& shortcut)
{
    QMap<HotKeyAction, Shortcut> table = m_shortcuts;
    for (auto it = table.begin(); it != table.end();) {
        if (it.key() != action && it.value() == shortcut)
            it = table.erase(it);
        else
            ++it;
    }
    table.insert(action, shortcut);
    setShortcuts(table);
    save();
    refresh();
}

void HotKeys::reset()
{
    QMap<HotKeyAction, Shortcut> table;
    for (HotKeyAction action : HotKeyActions::allCases())
        table.insert(action, HotKeyActions::defaultShortcut(action));
    setShortcuts(table);
    save();
    refresh();
}

void HotKeys::setRegistrar(HotKeyRegistrar* registrar)
{
    if (m_registrar == registrar)
        return;
    if (m_registrar) {
        for (HotKeyAction action : std::as_const(m_registered))
            m_registrar->release(quint32(action));
        m_registrar->onPressed = nullptr;
        m_registrar->onChanged = nullptr;
    }
    m_registered.clear();
    m_registrar = registrar;
    g_labeler = registrar;
    if (m_registrar) {
        m_registrar->onPressed = [this](quint32 id) { fire(int(id)); };
        // Not while the shortcuts pane records: it asks again when done.
        m_registrar->onChanged = [this] {
            if (!paused)
                refresh();
            Q_EMIT sessionChanged();
        };
    }
    Q_EMIT sessionChanged();
}

std::optional<bool> HotKeys::shortcutsWork() const
{
    if (!m_registrar)
        return false;
    if (!m_registrar->settled())
        return std::nullopt;
    return m_registrar->available();
}

void HotKeys::setEnabledRule(std::function<bool(HotKeyAction)> rule) { m_rule = std::move(rule); }

bool HotKeys::enabled(HotKeyAction action) const
{
    if (m_rule)
        return m_rule(action);
    return HotKeyActions::isEnabled(action, Prefs::shared());
}

void HotKeys::refresh()
{
    if (m_registrar) {
        for (HotKeyAction action : std::as_const(m_registered))
            m_registrar->release(quint32(action));
    }
    m_registered.clear();

    QSet<HotKeyAction> refused;
    for (HotKeyAction action : HotKeyActions::allCases()) {
        if (!enabled(action))
            continue;
        const auto it = m_shortcuts.constFind(action);
        if (it == m_shortcuts.cend())
            continue;
        if (m_registrar && m_registrar->grab(quint32(action), *it)) {
            m_registered.insert(action);
            continue;
        }
        refused.insert(action);
        // One refused where others are taken is news; where the session takes
        // none, one line says so below.
        if (m_registrar && m_registrar->available())
            qCWarning(lcHotKeys).noquote() << "shortcut" << HotKeyActions::rawValue(action) << it->display()
                                           << "not registered";
    }
    const bool noneHere = !m_registrar || !m_registrar->available();
    if (!refused.isEmpty() && noneHere && refused != m_unavailable)
        qCInfo(lcHotKeys).noquote() << "no global shortcuts in this session:" << refused.size() << "not registered";
    if (!refused.isEmpty() && !m_noticeShown && noneHere) {
        // Once per run: the session cannot grab keys at all.
        m_noticeShown = true;
        const QString text = m_registrar ? m_registrar->notice()
                                         : QStringLiteral("Globale Kurzbefehle sind hier nicht verfügbar.");
        Toasts::show(Toast(QStringLiteral("keyboard"), text, true), 8);
    }
    if (refused != m_unavailable) {
        m_unavailable = refused;
        Q_EMIT unavailableChanged();
    }
}

void HotKeys::releaseAll()
{
    if (m_registrar) {
        for (HotKeyAction action : std::as_const(m_registered))
            m_registrar->release(quint32(action));
    }
    m_registered.clear();
}

void HotKeys::fire(int index)
{
    if (paused || index < 0 || index >= kActionCount)
        return;
    const auto it = handlers.constFind(kActions[index].action);
    if (it != handlers.cend() && *it)
        (*it)();
}

bool HotKeyActions::isEnabled(HotKeyAction action, const Prefs& prefs)
{
    if (!prefs.onboarded())
        return false;
    const QStringList raw = Modules::rawValues(prefs.modules());
    return isEnabled(action, true, QSet<QString>(raw.begin(), raw.end()), prefs.tilesOn().contains(TileKind::clipboard));
}
