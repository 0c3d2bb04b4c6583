#pragma once

#include "kit/export.h"

#include <QProxyStyle>

QUELLIX_EXPORT_BEGIN

/// The program's style over the desktop's: a flat button ("… konfigurieren…",
/// "Position zurücksetzen") shows its words in the link colour and a tinted,
/// framed face under the pointer, so that it reads as a button and not as a
/// line of text. A chosen button of a row of exclusive ones (a segment) lies
/// on the highlight colour. Over Qt's own Fusion style the edges of boxes,
/// round buttons, buttons, fields and spin boxes are drawn in `edge()` of the palette (the
/// style takes them a shade darker than the window, which vanishes on a dark
/// window), and disabled text is never etched. Views that draw their own
/// buttons (style sheets, the island's) are left as they are. Main thread only.
class FormStyle final : public QProxyStyle {
    Q_OBJECT
public:
    FormStyle();

    /// Sets it as the application's style, over the one Qt chose.
    static void install();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    /// The colour of a control's edge in `palette`: half way from the window
    /// to its text, at least 3 : 1 against the window and the fields of
    /// either appearance of the program.
    static QColor edge(const QPalette& palette, QPalette::ColorGroup group = QPalette::Active);
};

QUELLIX_EXPORT_END
