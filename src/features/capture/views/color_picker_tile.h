#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class ColorSamples;
class Prefs;
class QComboBox;
class QHBoxLayout;
class QLabel;

/// The island's colour picker tile: "Aufnehmen" takes a colour from the
/// screen and copies it; the last five show as swatches that copy again;
/// the format of the copy is chosen here. Main thread only.
class ColorPickerTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 152;

    ColorPickerTile(ColorSamples& colors, Prefs& prefs, QWidget* parent = nullptr);

private:
    void refresh();

    ColorSamples& m_colors;
    Prefs& m_prefs;
    QWidget* m_swatches;
    QHBoxLayout* m_swatchRow;
    QLabel* m_text;
    QLabel* m_hint;
    QComboBox* m_format;
};

QUELLIX_EXPORT_END
