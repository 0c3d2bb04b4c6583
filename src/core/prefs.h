#pragma once

#include "kit/export.h"

#include "core/prefs_keys.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

class Defaults;

/// The settings model: one typed property per setting (declared in
/// prefs_keys.h), each written to the settings store at every assignment.
/// An assignment of an equal value writes the key but notifies nobody; an
/// in-place update (updateX), set(module, on) and toggleWide(kind) always
/// notify. A change does nothing here beyond storing and notifying. Main
/// thread only.
///
/// While APP_DATA is set, Prefs uses the suite "ch.tarnwick.quellix.test."
/// followed by the data folder's last path component, never the real one.
class Prefs final : public QObject {
    Q_OBJECT
#define QUELLIX_PREFS_PROPERTY(Type, name, Name, key, Codec, fallback, restore) \
    Q_PROPERTY(Type name READ name WRITE set##Name NOTIFY name##Changed)
    QUELLIX_PREFS(QUELLIX_PREFS_PROPERTY)
#undef QUELLIX_PREFS_PROPERTY
    Q_PROPERTY(TileList visibleTiles READ visibleTiles NOTIFY visibleTilesChanged)
public:
    static Prefs& shared();
    /// A model over the given store, loaded as at start-up (tests only; the
    /// program uses shared()).
    static std::unique_ptr<Prefs> makeForTesting(Defaults& store);

    /// The store Prefs reads and writes.
    Defaults& store() const { return *m_store; }
    /// The suite name chosen for the current environment.
    static QString suiteName();
    /// Every key of the table, in table order.
    static const QStringList& keys();
    /// The six migration flags.
    static const QStringList& migrationFlags();

#define QUELLIX_PREFS_ACCESSORS(Type, name, Name, key, Codec, fallback, restore) \
    const Type& name() const \
    { \
        if (m_##name##Late) [[unlikely]] \
            settle##Name(); \
        return m_##name; \
    } \
    void set##Name(const Type& value); \
    /** Changes the value in place; always notifies and writes. */ \
    void update##Name(const std::function<void(Type&)>& change);
    QUELLIX_PREFS(QUELLIX_PREFS_ACCESSORS)
#undef QUELLIX_PREFS_ACCESSORS

    /// Switches one module; always notifies the observers of modules.
    void set(Module module, bool on);
    /// Moves the kind into or out of the wide tiles; always notifies.
    void toggleWide(TileKind kind);

    /// The tiles the island shows, in the user's order: switched on and, for
    /// agent, todo and quickNote, with their module on.
    TileList visibleTiles() const;
    /// visibleTiles() of one tile page.
    TileList visibleTiles(TileCategory category) const;

Q_SIGNALS:
#define QUELLIX_PREFS_SIGNAL(Type, name, Name, key, Codec, fallback, restore) void name##Changed();
    QUELLIX_PREFS(QUELLIX_PREFS_SIGNAL)
#undef QUELLIX_PREFS_SIGNAL
    /// Any of tileOrder, tilesOn or modules changed.
    void visibleTilesChanged();

private:
    explicit Prefs(Defaults* store);
    void load();
    void write(const QString& key, const QVariant& value);

    Defaults* m_store;
    // The constructor's load() gives each its value, stored or default; a
    // default named here as well would be worked out twice at every start
    // (some read the desktop's files).
    // A default that reads the desktop's files waits for the first read (a
    // codec with a late fallback): until then m_x is empty and m_xLate set.
#define QUELLIX_PREFS_MEMBER(Type, name, Name, key, Codec, fallback, restore) \
    mutable Type m_##name{}; \
    mutable bool m_##name##Late = false; \
    void settle##Name() const;
    QUELLIX_PREFS(QUELLIX_PREFS_MEMBER)
#undef QUELLIX_PREFS_MEMBER
};

QUELLIX_EXPORT_END
