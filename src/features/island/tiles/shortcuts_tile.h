#pragma once

#include "kit/export.h"

#include "kit/shortcut_button.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QGridLayout;
class QLabel;

/// The island's shortcuts tile: the buttons chosen in the island settings,
/// two to a row, each running its script. Main thread only.
class ShortcutsTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 248;
    using Runner = std::function<void(const ShortcutButton&)>;

    ShortcutsTile(Prefs& prefs, Runner run, QWidget* parent = nullptr);

private:
    void refresh();

    Prefs& m_prefs;
    Runner m_run;
    QGridLayout* m_grid;
    QLabel* m_hint;
};

QUELLIX_EXPORT_END
