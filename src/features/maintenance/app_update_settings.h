#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class BrewLogView;
class HomebrewStore;
class Prefs;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

/// The app-updates page: Homebrew's outdated packages checked, listed and
/// upgraded one by one or all at once, the desktop's software centre for
/// everything else, and Homebrew's log. Shares the Homebrew page's store.
/// Main thread only.
class AppUpdateSettings final : public QWidget {
    Q_OBJECT
public:
    /// The program and its arguments that open the desktop's software
    /// centre on its updates (GNOME Software, KDE Discover); none without one.
    struct SoftwareCentre {
        QString program;
        QStringList arguments;
    };
    static std::optional<SoftwareCentre> softwareCentre();

    explicit AppUpdateSettings(Prefs& prefs, QWidget* parent = nullptr);
    AppUpdateSettings(Prefs& prefs, HomebrewStore& store, std::optional<SoftwareCentre> centre,
                      std::function<bool()> brewPresent, QWidget* parent = nullptr);

    QPushButton* checkButton() const { return m_check; }
    QLabel* missingNote() const { return m_missing; }
    QPushButton* centreButton() const { return m_centre; }
    QGroupBox* listBox() const { return m_list; }

private:
    void refresh();

    Prefs& m_prefs;
    HomebrewStore& m_store;
    std::optional<SoftwareCentre> m_softwareCentre;
    std::function<bool()> m_brewPresent;
    QGroupBox* m_updates;
    QPushButton* m_check;
    QLabel* m_missing;
    QPushButton* m_centre;
    QWidget* m_progress;
    QLabel* m_message;
    QGroupBox* m_list;
    QVBoxLayout* m_rows;
    QPushButton* m_all;
    QStringList m_shown;
    BrewLogView* m_log;
};

QUELLIX_EXPORT_END
