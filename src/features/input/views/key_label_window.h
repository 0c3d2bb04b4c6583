#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

/// The floating label of the key monitor: a capsule with the text of the
/// last shortcut, which never takes the focus or a click. Main thread only.
class KeyLabelWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize labelSize{360, 72};
    /// Its distance above the bottom of the free area of the screen.
    static constexpr int lift = 80;

    explicit KeyLabelWindow(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    /// An empty text takes the window off the screen.
    void setText(const QString& text);
    /// Centres the window horizontally on the area, `lift` above its bottom,
    /// and shows it.
    void placeOn(const QRect& available);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

QUELLIX_EXPORT_END
