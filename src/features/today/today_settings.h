#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class CalendarService;
class FocusSwitches;
class MinutesStepper;
class Prefs;
class QCheckBox;
class QGroupBox;
class QLabel;
class TodayStore;

/// The settings page "Heute": the focus length, what a focus switches on
/// this desktop, which cards the Today page shows, and whether a calendar
/// answers. Every control writes through at once. Main thread only.
class TodaySettings final : public QWidget {
    Q_OBJECT
public:
    /// `focus` tells which focus rules this desktop can apply.
    TodaySettings(Prefs& prefs, const FocusSwitches& focus, QWidget* parent = nullptr);
    TodaySettings(Prefs& prefs, TodayStore& store, CalendarService& calendar, const FocusSwitches& focus,
                  QWidget* parent = nullptr);

    MinutesStepper* stepper() const { return m_stepper; }
    /// The toggle of a focus rule (hidden where the desktop cannot apply it).
    QCheckBox* ruleToggle(int index) const { return m_rules.value(index); }
    QCheckBox* cardToggle(int index) const { return m_cards.value(index); }
    QGroupBox* rulesSection() const { return m_rulesBox; }
    /// Why the section offers nothing, shown where no rule can be applied.
    QLabel* noRulesNotice() const { return m_noRules; }
    static QString noRulesText();
    QLabel* calendarRow() const { return m_calendarRow; }

private:
    void refresh();
    void refreshRules();

    Prefs& m_prefs;
    TodayStore& m_store;
    CalendarService& m_calendar;
    MinutesStepper* m_stepper;
    const FocusSwitches& m_focus;
    QGroupBox* m_rulesBox;
    QList<QCheckBox*> m_rules;
    QLabel* m_rulesCaption;
    QLabel* m_noRules;
    QList<QCheckBox*> m_cards;
    QLabel* m_calendarRow;
};

QUELLIX_EXPORT_END
