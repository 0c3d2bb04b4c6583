#pragma once

#include "core/prefs_keys.h"
#include "kit/export.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class Defaults;

/// The 23 global shortcuts, in their fixed order. The position of a case is
/// its hot-key identifier; the stored name is the case name.
enum class HotKeyAction {
    toggleIsland,
    rowArrange,
    rowNext,
    rowPrevious,
    rowWidth,
    snapLeft,
    snapRight,
    snapLeftTwoThirds,
    snapRightTwoThirds,
    snapFull,
    snapCenter,
    grid,
    stack,
    otherDisplay,
    appGrid,
    clipboard,
    captureScreen,
    captureWindow,
    captureArea,
    windowSwitcher,
    commandBar,
    shelfPalette,
    toolPalette,
};

inline size_t qHash(HotKeyAction action, size_t seed = 0) noexcept { return ::qHash(int(action), seed); }

/// One key combination. The key code is the program's stored key code (the
/// ANSI layout codes the settings have always used); the platform backend maps
/// it to its own key codes. Modifier bits: command 256, shift 512, option
/// 2048, control 4096.
struct Shortcut {
    quint32 keyCode = 0;
    quint32 modifiers = 0;

    static constexpr quint32 command = 0x100;
    static constexpr quint32 shift = 0x200;
    static constexpr quint32 option = 0x800;
    static constexpr quint32 control = 0x1000;

    /// The held modifiers by their Linux names (Strg, Alt, Umschalt, Super, in
    /// this order) and keyName(), joined with "+": "Strg+Alt+Super+I".
    QString display() const;

    /// The same words, for the settings' shortcut list.
    QString keyNames() const { return display(); }

    /// The name of a key: fixed names for Return ("Eingabe"), Tab, Space,
    /// Backspace, Escape and the arrows (← → ↓ ↑); otherwise the current layout's character in
    /// upper case through the installed registrar; "?" when there is none.
    static QString keyName(quint32 keyCode);

    /// A recorded key press. Nothing when neither control, option nor command
    /// is held (shift alone makes no shortcut). Caps Lock and keypad flags are
    /// ignored.
    static std::optional<Shortcut> fromKey(quint32 keyCode, Qt::KeyboardModifiers modifiers);

    QJsonObject toJson() const;
    static std::optional<Shortcut> fromJson(const QJsonValue& value);

    friend bool operator==(const Shortcut& a, const Shortcut& b)
    {
        return a.keyCode == b.keyCode && a.modifiers == b.modifiers;
    }
    friend bool operator!=(const Shortcut& a, const Shortcut& b) { return !(a == b); }
};

inline size_t qHash(const Shortcut& s, size_t seed = 0) noexcept { return ::qHash(quint64(s.keyCode) << 32 | s.modifiers, seed); }

/// The catalogue of actions: names, titles, defaults and who owns them.
namespace HotKeyActions {
const QList<HotKeyAction>& allCases();
QString rawValue(HotKeyAction action);
std::optional<HotKeyAction> fromRawValue(const QString& raw);
/// The German title shown in the shortcuts pane.
QString title(HotKeyAction action);
Shortcut defaultShortcut(HotKeyAction action);
/// The raw value of the module whose being on registers the action.
QString ownerModule(HotKeyAction action);

/// The registration rule: nothing before onboarding; then the owning module
/// must be on; the clipboard history also counts as on while the island runs
/// with its clipboard tile switched on.
bool isEnabled(HotKeyAction action, bool onboarded, const QSet<QString>& modules, bool clipboardTileOn);
/// The same rule read from the settings model.
bool isEnabled(HotKeyAction action, const Prefs& prefs);
} // namespace HotKeyActions

/// What registers combinations with the desktop. The backend is chosen by the
/// application (X11, or one that refuses everything); tests use a fake.
class HotKeyRegistrar {
public:
    virtual ~HotKeyRegistrar() = default;
    /// Registers the combination under the identifier; false when the desktop
    /// refuses it (taken by another program, or no way to grab keys at all).
    virtual bool grab(quint32 id, const Shortcut& shortcut) = 0;
    virtual void release(quint32 id) = 0;
    /// The key's character in the current layout without modifiers; nothing
    /// when the key gives none.
    virtual std::optional<QString> keyLabel(quint32 keyCode) const = 0;
    /// False when global shortcuts cannot work in this session at all.
    virtual bool available() const = 0;
    /// False while the session's answer is still awaited (a desktop portal
    /// being asked): available() may yet change, and onChanged follows the
    /// answer.
    virtual bool settled() const = 0;
    /// The German reason why they cannot (empty while available).
    virtual QString notice() const = 0;
    /// Called with the identifier of each press; set by HotKeys.
    std::function<void(quint32 id)> onPressed;
    /// Called when answers given earlier no longer hold (a desktop that
    /// answers later refused some or all); set by HotKeys, which asks again.
    std::function<void()> onChanged;
};

/// The global shortcuts: the current table, what the desktop refused, the
/// stored table under "hotkeys" in the standard store, and the dispatch of
/// presses to the handlers the wiring fills. Main thread only.
class HotKeys final : public QObject {
    Q_OBJECT
public:
    static HotKeys& shared();

    /// A separate instance on the given store (tests).
    explicit HotKeys(Defaults& store, QObject* parent = nullptr);
    ~HotKeys() override;

    /// The current combination of each action; an action may have none.
    const QMap<HotKeyAction, Shortcut>& shortcuts() const { return m_shortcuts; }
    std::optional<Shortcut> shortcut(HotKeyAction action) const;
    /// Enabled actions whose registration was refused at the last refresh.
    const QSet<HotKeyAction>& unavailable() const { return m_unavailable; }
    /// Why no shortcut can work here (empty when they can).
    QString notice() const;
    /// Whether global shortcuts work in this session; nothing while the
    /// desktop has yet to answer (sessionChanged follows the answer).
    std::optional<bool> shortcutsWork() const;

    /// What each press runs; filled once by the application's wiring.
    QHash<HotKeyAction, std::function<void()>> handlers;
    /// While true, presses are swallowed (the shortcuts pane records one).
    bool paused = false;

    /// Gives the combination to the action; any other action holding the
    /// same combination loses it. Saves and re-registers.
    void change(HotKeyAction action, const Shortcut& shortcut);
    /// Restores every default, saves and re-registers.
    void reset();
    /// Re-registers every enabled action that has a combination.
    void refresh();
    /// Gives every registration back to the desktop until the next refresh()
    /// (while the shortcuts pane records, the keys reach its window).
    /// Leaves unavailable() as it is.
    void releaseAll();
    /// Runs the handler of the action at that position (ignored while paused
    /// or out of range).
    void fire(int index);

    /// The desktop backend; not owned. Releases the registrations of the
    /// previous one. Nothing is registered without a registrar.
    void setRegistrar(HotKeyRegistrar* registrar);
    HotKeyRegistrar* registrar() const { return m_registrar; }
    /// Replaces the registration rule (tests); empty restores the settings
    /// model's rule.
    void setEnabledRule(std::function<bool(HotKeyAction)> rule);

    /// Decodes the stored table; nothing when it is missing or any member
    /// fails to decode. Unknown action names are ignored.
    static std::optional<QMap<HotKeyAction, Shortcut>> decodeTable(const QByteArray& data);
    static QByteArray encodeTable(const QMap<HotKeyAction, Shortcut>& table);

    static constexpr const char* storeKey = SettingsKey::hotkeys;

Q_SIGNALS:
    void shortcutsChanged();
    void unavailableChanged();
    /// shortcutsWork() may have changed (a new registrar, its answer).
    void sessionChanged();

private:
    void load();
    void save();
    void setShortcuts(const QMap<HotKeyAction, Shortcut>& table);
    bool enabled(HotKeyAction action) const;

    Defaults& m_store;
    QMap<HotKeyAction, Shortcut> m_shortcuts;
    QSet<HotKeyAction> m_unavailable;
    QSet<HotKeyAction> m_registered;
    HotKeyRegistrar* m_registrar = nullptr;
    std::function<bool(HotKeyAction)> m_rule;
    bool m_noticeShown = false;
};

QUELLIX_EXPORT_END
