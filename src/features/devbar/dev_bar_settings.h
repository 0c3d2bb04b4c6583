#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QLineEdit;

/// The developer-bar page: the local project folder. Main thread only.
class DevBarSettings final : public QWidget {
    Q_OBJECT
public:
    explicit DevBarSettings(QWidget* parent = nullptr);
    explicit DevBarSettings(Prefs& prefs, QWidget* parent = nullptr);
    QLineEdit* projectField() const { return m_project; }

private:
    Prefs& m_prefs;
    QLineEdit* m_project;
};

QUELLIX_EXPORT_END
