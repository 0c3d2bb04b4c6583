#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Prefs;
class QCheckBox;

/// The meeting page: whether each saved transcript also gets an HTML note
/// beside it, and what is recorded. Main thread only.
class MeetingSettings final : public QWidget {
    Q_OBJECT
public:
    explicit MeetingSettings(Prefs& prefs, QWidget* parent = nullptr);

private:
    Prefs& m_prefs;
    QCheckBox* m_notes;
};

QUELLIX_EXPORT_END
