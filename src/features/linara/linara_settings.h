#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class HotKeys;
class Prefs;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;
class WindowManager;

/// The Linara page: the gap of the window row, the applications that never
/// join it, and the saved window layouts (save, restore, delete) with the
/// window manager's last message. Main thread only.
class LinaraSettings final : public QWidget {
    Q_OBJECT
public:
    explicit LinaraSettings(Prefs& prefs, QWidget* parent = nullptr);
    LinaraSettings(Prefs& prefs, WindowManager& manager, QWidget* parent = nullptr);
    /// With the shortcuts whose combinations the help names.
    LinaraSettings(Prefs& prefs, WindowManager& manager, HotKeys& keys, QWidget* parent = nullptr);

    /// "Abstand: 8 px".
    static QString gapLabel(double gap);
    /// The row's keys as the user bound them, in Linux key names:
    /// "Strg+Alt+Super+F ordnet die Fenster in eine Reihe. …".
    static QString rowHelp(const HotKeys& keys);
    QLabel* helpLabel() const { return m_help; }

    QSlider* gapSlider() const { return m_gap; }
    QLineEdit* exclusionField() const { return m_newExclusion; }
    QPushButton* addButton() const { return m_add; }
    QLineEdit* nameField() const { return m_name; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* messageLabel() const { return m_message; }

    void addExclusion();
    void removeExclusion(const QString& id);
    void saveLayout();

private:
    void refresh();
    void refreshLayouts();

    Prefs& m_prefs;
    WindowManager& m_wm;
    HotKeys& m_keys;
    QLabel* m_help = nullptr;
    QWidget* m_noX11 = nullptr;
    QSlider* m_gap = nullptr;
    QLabel* m_gapLabel = nullptr;
    QVBoxLayout* m_excludedRows = nullptr;
    QLineEdit* m_newExclusion = nullptr;
    QPushButton* m_add = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_save = nullptr;
    QVBoxLayout* m_layoutRows = nullptr;
    QLabel* m_message = nullptr;
    QList<QWidget*> m_controls;
};

QUELLIX_EXPORT_END
