#pragma once

#include "kit/export.h"

#include "kit/module.h"
#include "kit/module_profile.h"

#include <QHash>
#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QCheckBox;
class QLabel;
class QGroupBox;
class QLineEdit;
class QPushButton;
class SettingsShell;

/// The module manager pane ("Funktionen"): search, an only-enabled filter,
/// the four profiles with a one-step undo, and one switch per module with a
/// link to its page. Every change goes to Prefs at once; the coordinator
/// follows. The rows are made once and updated in place, so the keyboard
/// focus stays where the user left it. Main thread only.
class FeatureSettings final : public QWidget {
    Q_OBJECT
public:
    /// Each module's link opens its page through `shell`.
    FeatureSettings(Prefs& prefs, SettingsShell& shell, QWidget* parent = nullptr);

    /// The modules listed for the current search and filter, catalogue order.
    QList<Module> modules() const;
    /// "7 von 34 Modulen eingeschaltet".
    QString countLine() const;
    /// Whether the profile section shows (no search text, filter off).
    bool showsProfiles() const;
    std::optional<ModuleSet> previous() const { return m_previous; }

    void setQuery(const QString& query);
    void setActiveOnly(bool on);
    /// Replaces the enabled modules with the profile's, remembering the old.
    void applyProfile(ModuleProfile profile);
    /// Puts back the modules from before the last profile.
    void undoProfile();

    QLineEdit* searchField() const { return m_search; }

private:
    struct Row {
        QWidget* row;
        QCheckBox* toggle;
    };
    QWidget* makeProfiles();
    QWidget* makeEmptyState();
    QGroupBox* makeGroup(Module::Group group);
    void refresh();

    Prefs& m_prefs;
    SettingsShell& m_shell;
    QString m_query;
    bool m_activeOnly = false;
    std::optional<ModuleSet> m_previous;

    QLineEdit* m_search = nullptr;
    QCheckBox* m_filter = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_profiles = nullptr;
    QHash<ModuleProfile::Value, QLabel*> m_marks;
    QPushButton* m_undo = nullptr;
    QWidget* m_empty = nullptr;
    QHash<int, QGroupBox*> m_groups; // by Module::Group
    QHash<Module, Row> m_rows;
};

QUELLIX_EXPORT_END
