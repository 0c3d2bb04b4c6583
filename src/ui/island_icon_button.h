#pragma once

#include "kit/export.h"

#include "ui/island_press_style.h"

QUELLIX_EXPORT_BEGIN

/// A round icon button: the symbol at 0.42 of the diameter on a filled
/// circle, accent-filled when prominent. `label` is its tooltip and
/// accessible name.
class IslandIconButton final : public IslandButton {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(int diameter READ diameter WRITE setDiameter)
    Q_PROPERTY(bool prominent READ prominent WRITE setProminent)
public:
    IslandIconButton(const QString& symbol, const QString& label, int diameter, bool prominent,
                     QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    int diameter() const { return m_diameter; }
    void setDiameter(int diameter);
    bool prominent() const { return m_prominent; }
    void setProminent(bool prominent);

    struct Face {
        QColor symbol;
        QColor fill;
    };
    /// Colours of the face for a state.
    static Face face(bool prominent, bool hovering);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_label;
    int m_diameter;
    bool m_prominent;
};

QUELLIX_EXPORT_END
