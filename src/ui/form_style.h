#pragma once

#include "kit/export.h"

#include <QProxyStyle>

QUELLIX_EXPORT_BEGIN

/// The program's style over the desktop's: a flat button ("… konfigurieren…",
/// "Position zurücksetzen") shows its words in the link colour and a tinted,
/// framed face under the pointer, so that it reads as a button and not as a
/// line of text. Views that draw
/// their own buttons (style sheets, the island's) are left as they are.
/// Main thread only.
class FormStyle final : public QProxyStyle {
    Q_OBJECT
public:
    FormStyle();

    /// Sets it as the application's style, over the one Qt chose.
    static void install();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

QUELLIX_EXPORT_END
