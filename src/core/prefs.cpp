#include "core/prefs.h"

#include "core/backup.h"
#include "core/defaults.h"
#include "core/prefs_codecs.h"

namespace {

/// One setting's stored value, or its fallback; a late fallback is left
/// for the first read (`late` set, the value empty).
template <class Codec, class T, class Fallback>
void readSetting(const Defaults& d, const QString& key, T& value, bool& late, const Fallback& fallback)
{
    if constexpr (PrefsCodec::lateFallback<Codec>) {
        std::optional<T> stored = Codec::readIfStored(d, key);
        late = !stored;
        value = stored ? std::move(*stored) : T{};
    } else {
        value = Codec::read(d, key, fallback());
        late = false;
    }
}

} // namespace

QString Prefs::suiteName() { return Defaults::standardSuiteName(); }

Prefs& Prefs::shared()
{
    static Prefs* prefs = new Prefs(&Defaults::standard());
    return *prefs;
}

std::unique_ptr<Prefs> Prefs::makeForTesting(Defaults& store)
{
    return std::unique_ptr<Prefs>(new Prefs(&store));
}

const QStringList& Prefs::keys()
{
#define QUELLIX_PREFS_KEY(Type, name, Name, key, Codec, fallback, restore) QStringLiteral(key),
    static const QStringList list{QUELLIX_PREFS(QUELLIX_PREFS_KEY)};
#undef QUELLIX_PREFS_KEY
    return list;
}

const QStringList& Prefs::migrationFlags()
{
#define QUELLIX_PREFS_FLAG(key, restore) QStringLiteral(key),
    static const QStringList list{QUELLIX_PREFS_MIGRATION_FLAGS(QUELLIX_PREFS_FLAG)};
#undef QUELLIX_PREFS_FLAG
    return list;
}

Prefs::Prefs(Defaults* store) : m_store(store)
{
    load();
    connect(this, &Prefs::tileOrderChanged, this, &Prefs::visibleTilesChanged);
    connect(this, &Prefs::tilesOnChanged, this, &Prefs::visibleTilesChanged);
    connect(this, &Prefs::modulesChanged, this, &Prefs::visibleTilesChanged);
}

void Prefs::load()
{
    Defaults& d = *m_store;
#define QUELLIX_PREFS_READ(Type, name, Name, key, Codec, fallback, restore) \
    readSetting<Codec>(d, QStringLiteral(key), m_##name, m_##name##Late, [&]() -> Type { return fallback; });
    QUELLIX_PREFS(QUELLIX_PREFS_READ)
#undef QUELLIX_PREFS_READ

    // One-time additions of modules and tiles that came with later versions.
    // They run on a fresh install too, where their flags are absent.
    struct ModuleMigration {
        const char* flag;
        Module module;
    };
    for (const ModuleMigration& m : {ModuleMigration{"modules.assistantMigrated", Module::assistant},
                                     ModuleMigration{"modules.screenshotsMigrated", Module::screenshots},
                                     ModuleMigration{"modules.downloadsMigrated", Module::downloads}}) {
        const QString flag = QString::fromLatin1(m.flag);
        if (!d.boolValue(flag)) {
            m_modules.insert(m.module);
            d.set(flag, true);
        }
    }
    d.set(QStringLiteral("modules"), PrefsCodec::ModuleSetCodec::write(m_modules));

    struct TileMigration {
        const char* flag;
        QList<TileKind> tiles;
    };
    const QList<TileMigration> tileMigrations{
        {"tiles.added33Migrated", {TileKind::quickNote, TileKind::converter, TileKind::colorPicker, TileKind::mirror}},
        {"tiles.added35Migrated", {TileKind::usage, TileKind::reminders}},
        {"tiles.added38Migrated", {TileKind::quitApps, TileKind::meeting}},
    };
    for (const TileMigration& m : tileMigrations) {
        const QString flag = QString::fromLatin1(m.flag);
        if (d.boolValue(flag))
            continue;
        for (TileKind k : m.tiles)
            m_tilesOn.insert(k);
        d.set(flag, true);
        d.set(QStringLiteral("tiles.on"), PrefsCodec::TileSetCodec::write(m_tilesOn));
    }
}

void Prefs::write(const QString& key, const QVariant& value)
{
    // After a backup has been restored the store holds the restored settings;
    // the old state in memory must not be written over them before the
    // relaunch.
    if (Backup::restoreCompleted())
        return;
    m_store->set(key, value);
}

#define QUELLIX_PREFS_DEFINE(Type, name, Name, key, Codec, fallback, restore) \
    void Prefs::settle##Name() const \
    { \
        m_##name = fallback; \
        m_##name##Late = false; \
    } \
    void Prefs::set##Name(const Type& value) \
    { \
        const bool changed = !(name() == value); \
        m_##name = value; \
        write(QStringLiteral(key), Codec::write(m_##name)); \
        if (changed) \
            Q_EMIT name##Changed(); \
    } \
    void Prefs::update##Name(const std::function<void(Type&)>& change) \
    { \
        name(); \
        change(m_##name); \
        write(QStringLiteral(key), Codec::write(m_##name)); \
        Q_EMIT name##Changed(); \
    }
QUELLIX_PREFS(QUELLIX_PREFS_DEFINE)
#undef QUELLIX_PREFS_DEFINE

void Prefs::set(Module module, bool on)
{
    updateModules([&](ModuleSet& set) {
        if (on)
            set.insert(module);
        else
            set.remove(module);
    });
}

void Prefs::toggleWide(TileKind kind)
{
    updateWideTiles([&](TileSet& set) {
        if (!set.remove(kind))
            set.insert(kind);
    });
}

TileList Prefs::visibleTiles() const
{
    TileList out;
    for (TileKind k : m_tileOrder) {
        if (!m_tilesOn.contains(k))
            continue;
        if (k == TileKind::agent && !m_modules.contains(Module::agent))
            continue;
        if ((k == TileKind::todo || k == TileKind::quickNote) && !m_modules.contains(Module::today))
            continue;
        out << k;
    }
    return out;
}

TileList Prefs::visibleTiles(TileCategory category) const
{
    TileList out;
    for (TileKind k : visibleTiles()) {
        if (k.category() == category)
            out << k;
    }
    return out;
}
