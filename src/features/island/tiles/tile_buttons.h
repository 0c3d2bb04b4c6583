#pragma once

#include "kit/export.h"

#include <QAbstractButton>
#include <QFont>

QUELLIX_EXPORT_BEGIN

/// The flat buttons inside tiles: a one-line row (optional symbol, then the
/// text elided to the width) or a short link in the accent colour. Text is
/// always shown literally. Main thread only.
class TileTextButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { row, link };
    TileTextButton(const QString& text, const QString& symbol, Look look, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont font() const;
    QString m_symbol;
    Look m_look;
    bool m_hover = false;
};

QUELLIX_EXPORT_END
