#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QPushButton;

/// The app-grid page: opens the launcher. Main thread only.
class AppGridSettings final : public QWidget {
    Q_OBJECT
public:
    explicit AppGridSettings(QWidget* parent = nullptr);
    explicit AppGridSettings(Prefs& prefs, QWidget* parent = nullptr);
    QPushButton* openButton() const { return m_open; }

private:
    Prefs& m_prefs;
    QPushButton* m_open;
};

QUELLIX_EXPORT_END
