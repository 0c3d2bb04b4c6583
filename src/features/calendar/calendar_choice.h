#pragma once

#include "kit/export.h"

#include <QGroupBox>

QUELLIX_EXPORT_BEGIN

class CalendarService;
class Prefs;
class QVBoxLayout;

/// The section "Kalender" of the island pane: which of the desktop's
/// calendars feed the island, once a calendar can be read (hidden before).
/// Every switch writes Prefs at once and reloads the events. Main thread only.
class CalendarChoice final : public QGroupBox {
    Q_OBJECT
public:
    /// The service outlives the section.
    CalendarChoice(Prefs& prefs, CalendarService& calendars, QWidget* parent = nullptr);

private:
    void rebuild();

    Prefs& m_prefs;
    CalendarService& m_calendars;
    QVBoxLayout* m_rows = nullptr;
};

QUELLIX_EXPORT_END
