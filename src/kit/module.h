#pragma once

#include "kit/export.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

class SettingsPage;

/// One of the 34 switchable modules. Stored by its raw value (the case name);
/// the catalogue order is the order in which modules start and are listed.
/// Constant data; any thread.
class Module {
public:
    enum Value : quint8 {
        island, agent, assistant, screenshots, downloads, snippets, today, zeru, linara, dial, voice, keys,
        appGrid, devBar, clipboard, links, mouse, finder, quitProtection, autoQuit, audioDevices, ocr,
        scratchpad, processes, windowTools, cleaner, uninstaller, homebrew, appUpdates, diskInstaller,
        systemMonitor, keepAwakeRules, quickTools, cleaning
    };
    static constexpr int count = 34;

    /// The section under which lists show a module.
    enum class Group { notch, mac };
    static QList<Group> allGroups() { return {Group::notch, Group::mac}; }
    /// The section header ("Auf der Insel", "Auf dem ganzen Computer").
    static QString rawValue(Group group);

    constexpr Module(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const QList<Module>& allCases();
    /// Exact, case-sensitive match of the raw value.
    static std::optional<Module> fromRawValue(const QString& raw);
    /// The modules on when the user has chosen nothing yet.
    static const QSet<Module>& defaultsOn();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    QString subtitle() const;
    QString symbol() const;
    Group group() const;
    SettingsPage settingsPage() const;

    /// Whether every whitespace-separated word of the query occurs in
    /// "title subtitle rawValue", ignoring case and diacritics. A query
    /// without words matches every module.
    bool matches(const QString& query) const;

private:
    Value m_value;
};

inline size_t qHash(Module module, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<Module::Value>(module)), seed);
}

using ModuleSet = QSet<Module>;

namespace Modules {
/// The raw values of the members in catalogue order (the stored form).
QStringList rawValues(const ModuleSet& set);
/// The members that are raw values of a module; other strings are skipped.
ModuleSet fromRawValues(const QStringList& raw);
/// The members in catalogue order.
QList<Module> ordered(const ModuleSet& set);
} // namespace Modules

namespace SearchFold {
/// Lower-cases the text and strips its diacritics (ä → a, é → e, ß → ss),
/// the form in which search texts are compared.
QString fold(const QString& text);
/// The query's words, split at every Unicode whitespace, empty ones dropped,
/// each folded.
QStringList words(const QString& query);
/// Whether every folded word occurs in the folded haystack.
bool containsAll(const QString& foldedHaystack, const QStringList& foldedWords);
} // namespace SearchFold

QUELLIX_EXPORT_END
