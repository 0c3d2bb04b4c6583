#pragma once

#include "kit/export.h"
#include "ui/symbols.h"

#include <QColor>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QLabel;

/// A symbol and a text in one colour, as settings panes show a state
/// ("Verbunden", "Erkannt"). Main thread; plain text only.
class StatusLabel final : public QWidget {
    Q_OBJECT
public:
    explicit StatusLabel(QWidget* parent = nullptr);

    /// Symbol and text take the colour of `ink` now and after every palette change.
    void setStatus(const QString& text, const QString& symbol, const Symbols::Ink& ink);
    QString text() const;
    QString symbol() const { return m_symbol; }
    /// The colour they have now.
    QColor color() const { return m_color; }

private:
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QString m_symbol;
    QColor m_color;
};

QUELLIX_EXPORT_END
