#pragma once

#include "kit/export.h"

#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QPushButton;

/// The scratchpad module's settings pane: opens the scratchpad window.
/// Main thread only.
class ScratchpadSettings final : public QWidget {
    Q_OBJECT
public:
    ScratchpadSettings(Prefs& prefs, std::function<void()> open, QWidget* parent = nullptr);

    QPushButton* openButton() const { return m_open; }

private:
    Prefs& m_prefs;
    QPushButton* m_open = nullptr;
};

QUELLIX_EXPORT_END
