#pragma once

#include "kit/export.h"

#include "kit/module.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class InputTools;
class Prefs;
class QCheckBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QSlider;
class QVBoxLayout;

/// The page of the mouse, the paste and the quit-guard modules: the input
/// rules of that module, what the device tweaks need when the devices cannot
/// be reached, and the applications left alone. The controls of the page's
/// module are disabled while it is off. Main thread only.
class InputToolsSettings final : public QWidget {
    Q_OBJECT
public:
    explicit InputToolsSettings(Prefs& prefs, Module kind = Module::mouse, QWidget* parent = nullptr);
    /// The same with the given tools (tests).
    InputToolsSettings(Prefs& prefs, Module kind, InputTools& tools, QWidget* parent = nullptr);

    QCheckBox* accelerationBox() const { return m_acceleration; }
    QGroupBox* behaviour() const { return m_behaviour; }
    /// The device tweaks (mouse page); disabled while the devices cannot be reached.
    QWidget* deviceTweaks() const { return m_devices; }
    /// The switch of a rule by its field name ("protectQuit"); null when the page has none.
    QCheckBox* box(const QString& field) const;
    QSlider* speed() const { return m_speed; }
    QLabel* speedText() const { return m_speedText; }
    QLabel* message() const { return m_message; }
    QPlainTextEdit* exclusions() const { return m_exclusions; }

private:
    QGroupBox* buildPermission();
    /// The page module's rules and the tools' message.
    QGroupBox* buildBehaviour();
    void addQuitRules(QVBoxLayout* inner);
    void addPasteRules(QVBoxLayout* inner);
    void addMouseRules(QVBoxLayout* inner);
    QHBoxLayout* buildSpeedRow();
    /// A menu of actions for each extra mouse button and tilt.
    QFormLayout* buildButtonPickers();
    QGroupBox* buildExclusions();
    void refresh();
    QCheckBox* addSwitch(QLayout* layout, const QString& field, const QString& label);

    Prefs& m_prefs;
    Module m_kind;
    InputTools& m_tools;
    QGroupBox* m_behaviour = nullptr;
    QWidget* m_devices = nullptr;
    QCheckBox* m_acceleration = nullptr;
    QSlider* m_speed = nullptr;
    QLabel* m_speedText = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_access = nullptr;
    QPlainTextEdit* m_exclusions = nullptr;
    QList<QCheckBox*> m_switches;
    QList<class QComboBox*> m_pickers;
};

QUELLIX_EXPORT_END
