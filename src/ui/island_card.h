#pragma once

#include "kit/export.h"

#include <QColor>
#include <QWidget>

QUELLIX_EXPORT_BEGIN

class QPainter;

/// The container of island content: a card surface with an optional glow in
/// its top leading corner and a hover fill. The content sits 12 points in
/// from every edge, aligned to the top leading corner.
///
/// A card inside a wide tile (an ancestor with the dynamic property
/// "tileWide" set to true, or `setWide(true)`) is at least 312 points wide.
class IslandCard final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int cardWidth READ cardWidth WRITE setCardWidth)
    Q_PROPERTY(int cardHeight READ cardHeight WRITE setCardHeight)
    Q_PROPERTY(QColor glow READ glow WRITE setGlow)
    Q_PROPERTY(bool wide READ wide WRITE setWide)
    Q_PROPERTY(double hoverProgress READ hoverProgress WRITE setHoverProgress)
public:
    static constexpr int inset = 12;
    static constexpr int wideMinimum = 312;
    static constexpr double radius = 12;
    static constexpr double glowRadius = 260;

    explicit IslandCard(int width, int height, QWidget* parent = nullptr);

    /// Places `content` in the card (the card takes ownership).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    int cardWidth() const { return m_width; }
    void setCardWidth(int width);
    int cardHeight() const { return m_height; }
    void setCardHeight(int height);
    /// Invalid = no glow.
    QColor glow() const { return m_glow; }
    void setGlow(const QColor& glow);
    bool wide() const;
    void setWide(bool wide);
    double hoverProgress() const { return m_hover; }
    void setHoverProgress(double value);

    /// The width the card takes for a given width in a wide tile or not.
    static int frameWidth(int width, bool wide);

    /// Paints the card's layers behind its content into `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QColor& glow, double hover);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();

    QWidget* m_content = nullptr;
    int m_width;
    int m_height;
    QColor m_glow;
    bool m_wide = false;
    double m_hover = 0;
};

QUELLIX_EXPORT_END
