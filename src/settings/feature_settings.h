#pragma once

#include "kit/module.h"
#include "kit/module_profile.h"

#include <QWidget>

#include <optional>

class Prefs;
class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

/// The module manager pane ("Funktionen"): search, an only-enabled filter,
/// the four profiles with a one-step undo, and one switch per module with a
/// link to its page. Every change goes to Prefs at once; the coordinator
/// follows. Main thread only.
class FeatureSettings final : public QWidget {
    Q_OBJECT
public:
    explicit FeatureSettings(QWidget* parent = nullptr);
    explicit FeatureSettings(Prefs& prefs, QWidget* parent = nullptr);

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

private:
    void rebuild();

    Prefs& m_prefs;
    QString m_query;
    bool m_activeOnly = false;
    std::optional<ModuleSet> m_previous;

    QLineEdit* m_search = nullptr;
    QCheckBox* m_filter = nullptr;
    QLabel* m_count = nullptr;
    QVBoxLayout* m_dynamic = nullptr;
    QWidget* m_content = nullptr;
};
