#pragma once

#include "kit/export.h"

#include "ui/island_press_style.h"

#include <QList>
#include <QWidget>

#include <functional>

QUELLIX_EXPORT_BEGIN

class IslandIconButton;
class QGridLayout;
class QLabel;
class ScreenRecorder;
class SystemControls;

/// One control of the controls tile: a 32 × 24 symbol box (accent-filled
/// while on) above a short label. Its full text is tooltip and accessible
/// name; its description reads "Ein" or "Aus".
class ControlButton final : public IslandButton {
    Q_OBJECT
public:
    ControlButton(const QString& symbol, const QString& label, const QString& full, QWidget* parent = nullptr);

    void setOn(bool on);
    bool on() const { return m_on; }
    void setFull(const QString& full);
    QString label() const { return m_label; }

    /// As wide as its label needs (at least its box and a margin): the
    /// column gives it that room rather than cutting the word.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_label;
    bool m_on = false;
};

/// The island's controls tile: one-click switches and actions of the
/// desktop in a grid of five columns, and the last failure text under them.
/// A control this desktop cannot carry out is left out; the others close up
/// in their order. Each showing re-reads the switches. Owns no state.
/// Main thread only.
class ControlsTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 312;
    static constexpr int columns = 5;

    /// `recorder` may be null: the recording control is then left out.
    ControlsTile(SystemControls& controls, ScreenRecorder* recorder, QWidget* parent = nullptr);

    /// The control with this short label, if shown.
    ControlButton* control(const QString& label) const;
    /// The labels of the shown controls, in grid order.
    QStringList shownLabels() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Entry {
        ControlButton* button;
        std::function<bool()> available;
        std::function<bool()> on;
    };
    void add(const QString& symbol, const QString& label, const QString& full, std::function<bool()> available,
             std::function<bool()> on, std::function<void()> action);
    void relayout();
    void refresh();

    SystemControls& m_controls;
    ScreenRecorder* m_recorder;
    QGridLayout* m_grid;
    QLabel* m_message;
    IslandIconButton* m_dismiss;
    QList<Entry> m_entries;
};

QUELLIX_EXPORT_END
