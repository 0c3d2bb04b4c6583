#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QCheckBox;
class QComboBox;
class QSlider;

/// The keyboard page: the typing sounds, the on-screen key label and the
/// permission they need.
/// Main thread only.
class KeysSettings final : public QWidget {
    Q_OBJECT
public:
    explicit KeysSettings(Prefs& prefs, QWidget* parent = nullptr);

    QCheckBox* showKeysBox() const { return m_show; }
    QCheckBox* showAllBox() const { return m_showAll; }
    QCheckBox* soundsBox() const { return m_sounds; }
    QComboBox* profilePicker() const { return m_profile; }
    QSlider* volumeSlider() const { return m_volume; }

private:
    void refresh();

    Prefs& m_prefs;
    QCheckBox* m_show = nullptr;
    QCheckBox* m_showAll = nullptr;
    QCheckBox* m_sounds = nullptr;
    QComboBox* m_profile = nullptr;
    QSlider* m_volume = nullptr;
};

QUELLIX_EXPORT_END
