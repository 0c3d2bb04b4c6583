#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;

/// The pane of the page "Berechtigungen": a row for each of the eight
/// permissions and a footer. Main thread only.
class PermissionSettings final : public QWidget {
    Q_OBJECT
public:
    explicit PermissionSettings(Prefs& prefs, QWidget* parent = nullptr);
};

QUELLIX_EXPORT_END
