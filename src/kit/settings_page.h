#pragma once

#include "kit/export.h"

#include "kit/module.h"

#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One of the 43 pages of the settings window, stored and named by its raw
/// value (the case name). Constant data; any thread.
class SettingsPage {
public:
    enum Value : quint8 {
        windowTools, cleaner, uninstaller, homebrew, appUpdates, diskInstaller, systemMonitor, keepAwakeRules,
        quickTools, cleaning, mouse, finder, quitProtection, autoQuit, audioDevices, ocr, scratchpad, processes,
        general, features, clipboard, links, appGrid, devBar, island, brisko, agent, assistant, meeting,
        screenshots, downloads, snippets, notion, today, zeru, linara, dial, voice, keys, appearance, shortcuts,
        permissions, about
    };
    static constexpr int count = 43;

    /// The sidebar sections, in this order.
    enum class Group { general, island, tools };
    static QList<Group> allGroups() { return {Group::general, Group::island, Group::tools}; }
    /// The section title ("Allgemein", "Insel und Claude", "Werkzeuge").
    static QString rawValue(Group group);
    /// Exact match of a section title; anything else is no section.
    static std::optional<Group> groupFromRawValue(const QString& raw);
    /// The pages of a section, in catalogue order.
    static QList<SettingsPage> pagesIn(Group group);

    constexpr SettingsPage(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const QList<SettingsPage>& allCases();
    static std::optional<SettingsPage> fromRawValue(const QString& raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    /// The settings window's title while the page is shown: the page first,
    /// so that a narrow task bar still shows which one, then whose settings
    /// they are ("Besprechung – Quellix-Einstellungen").
    QString windowTitle() const;
    QString symbol() const;
    /// The module whose switch the page carries; none for the nine general pages.
    std::optional<Module> module() const;
    Group group() const;
    /// The label of the page's module switch: the module's title followed by
    /// " einschalten"; none for the pages without a module.
    std::optional<QString> switchTitle() const;

    /// Whether a search finds the page: its title contains the whole query,
    /// or its module matches the query word by word (Module::matches); both
    /// ignore case and diacritics.
    bool matches(const QString& query) const;
    /// Whether the sidebar lists the page. With a query: exactly when the
    /// page matches it, whether its module is on or off. Without one: pages
    /// without a module always, the others while their module is enabled.
    bool isListed(const QString& query, const ModuleSet& enabled) const;

private:
    Value m_value;
};

inline size_t qHash(SettingsPage page, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<SettingsPage::Value>(page)), seed);
}

QUELLIX_EXPORT_END
