#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QComboBox;
class QCheckBox;
class QLabel;
class QPushButton;

/// The clipboard page: when the system clipboard is emptied, direct paste,
/// and the button that opens the history. Where the session lets no program
/// watch the clipboard, it says so and its rules stay off. Main thread only.
class ClipboardSettings final : public QWidget {
    Q_OBJECT
public:
    /// `openHistory` opens the history window.
    ClipboardSettings(Prefs& prefs, std::function<void()> openHistory, QWidget* parent = nullptr);

    /// The choices of "Nach": text and seconds, in order.
    static const QList<std::pair<QString, double>>& clearChoices();

    QComboBox* clearAfter() const { return m_clearAfter; }
    QPushButton* openButton() const { return m_open; }
    /// Whether the hint about the island's clipboard tile shows.
    bool showsTileHint() const;

private:
    void refresh();
    Prefs& m_prefs;
    QComboBox* m_clearAfter;
    QCheckBox* m_clearOnSleep;
    QCheckBox* m_directPaste;
    QPushButton* m_open;
    QLabel* m_tileHint;
};

QUELLIX_EXPORT_END
