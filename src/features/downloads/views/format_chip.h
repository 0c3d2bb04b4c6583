#pragma once

#include "kit/export.h"

#include <QAbstractButton>
#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// The selectable capsule with which the download page picks what to load.
class FormatChip final : public QAbstractButton {
    Q_OBJECT
public:
    /// `symbol` may be empty (then the chip shows its title only).
    FormatChip(const QString& title, const QString& symbol, bool selected, std::function<void()> action,
               QWidget* parent = nullptr);
    bool selected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_selected;
};

QUELLIX_EXPORT_END
