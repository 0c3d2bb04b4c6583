#pragma once

#include "kit/export.h"

#include "ui/island_press_style.h"

QUELLIX_EXPORT_BEGIN

/// A capsule button with a short title, in one of four kinds.
class IslandPillButton final : public IslandButton {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(Kind kind READ kind WRITE setKind)
public:
    enum class Kind { primary, secondary, warm, danger };
    Q_ENUM(Kind)

    static constexpr int horizontalInset = 12;
    static constexpr int verticalInset = 6;

    IslandPillButton(const QString& title, Kind kind, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    Kind kind() const { return m_kind; }
    void setKind(Kind kind);

    struct Face {
        QColor text;
        QColor fill;
    };
    /// Colours of the face; the fill's opacity drops to 0.85 under the pointer.
    static Face face(Kind kind, bool hovering);
    static QFont font();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    Kind m_kind;
};

QUELLIX_EXPORT_END
