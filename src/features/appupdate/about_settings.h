#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class AppUpdater;
class Prefs;
class QCheckBox;
class QLabel;
class QPushButton;

/// The "Über" page: who the program is (icon, word mark, version and build,
/// licence),
/// the self-updater's controls and state, and what the program leaves out.
/// Follows the updater's status as it changes. Main thread only.
class AboutSettings final : public QWidget {
    Q_OBJECT
public:
    explicit AboutSettings(Prefs& prefs, QWidget* parent = nullptr);
    AboutSettings(Prefs& prefs, AppUpdater& updater, QWidget* parent = nullptr);

    /// "Version 1.4 (7)"; "Version 1.4" without a build number, "–" for an
    /// unknown version.
    static QString versionLine(const QString& version, const QString& build);
    /// Where updates come from and how they are checked, in the user's
    /// words; names the local folder of releases only when one is set.
    static QString updateSourcesText(const QString& localFolder);

    /// The licence under the version (the package's copyright file and
    /// LICENSE hold the full text).
    static constexpr const char* licenceText =
        "Freie Software unter der GNU General Public License, Version 3 oder neuer (GPL-3.0-or-later), "
        "ohne jede Gewährleistung.";

    QPushButton* checkButton() const { return m_check; }
    QPushButton* installButton() const { return m_install; }
    QLabel* statusLabel() const { return m_status; }

private:
    void refresh();

    Prefs& m_prefs;
    AppUpdater& m_updater;
    QCheckBox* m_auto;
    QPushButton* m_check;
    QLabel* m_status;
    QPushButton* m_install;
};

QUELLIX_EXPORT_END
