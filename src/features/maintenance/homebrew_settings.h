#pragma once

#include "kit/export.h"

#include <QGroupBox>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

class HomebrewStore;
class Prefs;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

/// Homebrew's log: "Protokoll" with the text to select and copy; hidden
/// while the log is empty. Never disabled with the page.
class BrewLogView final : public QGroupBox {
    Q_OBJECT
public:
    explicit BrewLogView(QWidget* parent = nullptr);
    void setLog(const QString& log);
    QString text() const;

private:
    QLabel* m_text;
};

/// The Homebrew page: search, the installed list, single installs and
/// removals, and the log. Without Homebrew only the notice and the link to
/// the project's site show. Shows the store's state as it changes; holds no
/// logic of its own. Main thread only.
class HomebrewSettings final : public QWidget {
    Q_OBJECT
public:
    explicit HomebrewSettings(Prefs& prefs, QWidget* parent = nullptr);
    HomebrewSettings(Prefs& prefs, HomebrewStore& store, QWidget* parent = nullptr);

    QWidget* missingBox() const { return m_missing; }
    QGroupBox* packagesBox() const { return m_packages; }
    QGroupBox* resultsBox() const { return m_results; }
    QGroupBox* installedBox() const { return m_installed; }
    BrewLogView* logView() const { return m_log; }
    QLineEdit* queryField() const { return m_query; }
    QPushButton* searchButton() const { return m_search; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void refresh();
    void rebuildLists();

    Prefs& m_prefs;
    HomebrewStore& m_store;
    QWidget* m_missing;
    QGroupBox* m_packages;
    QLineEdit* m_query;
    QPushButton* m_search;
    QPushButton* m_load;
    QPushButton* m_cancel;
    QWidget* m_progress;
    QLabel* m_message;
    QGroupBox* m_results;
    QVBoxLayout* m_resultRows;
    QGroupBox* m_installed;
    QVBoxLayout* m_installedRows;
    BrewLogView* m_log;
    QStringList m_shownResults;
    QStringList m_shownInstalled;
};

QUELLIX_EXPORT_END
