#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QPainter;

/// The header line of a card: symbol and title in the label style, in the
/// palette's secondary text colour, on one line (elided when too long).
class CardHeader final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol)
public:
    explicit CardHeader(const QString& title, const QString& symbol, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

    /// Draws a header into `rect`; `owner` notes a title that had to be
    /// shortened (TextFit).
    static void paint(QPainter& painter, const QRectF& rect, const QString& title, const QString& symbol,
                      QWidget* owner = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_symbol;
};

QUELLIX_EXPORT_END
