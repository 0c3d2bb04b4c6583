#pragma once

#include "kit/export.h"

#include "features/today/rules/today_data.h"

#include <QFrame>

QUELLIX_EXPORT_BEGIN

class MinutesStepper;
class QListWidget;
class QPushButton;
class TodayStore;

/// The popover behind "Anpassen": which cards show and in which order (drag
/// a row), and the focus length. It edits copies; only "Sichern" writes them
/// to the store. Escape, "Abbrechen" and a click outside discard them.
/// Main thread only.
class CustomizeToday final : public QFrame {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 340;

    explicit CustomizeToday(TodayStore& store, QWidget* parent = nullptr);

    /// The copies as edited so far.
    QList<TodayData::Card> cards() const;
    TodayData::CardSet hidden() const;
    int minutes() const;

    QListWidget* list() const { return m_list; }
    MinutesStepper* stepper() const { return m_stepper; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    /// Writes both copies to the store, then closes.
    void save();

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    TodayStore& m_store;
    QListWidget* m_list;
    MinutesStepper* m_stepper;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

QUELLIX_EXPORT_END
