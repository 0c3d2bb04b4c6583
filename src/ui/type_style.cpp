#include "ui/type_style.h"

#include <QFontDatabase>

namespace {

QFont make(int pixels, QFont::Weight weight, bool monospaced = false)
{
    QFont font = QFontDatabase::systemFont(monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    font.setKerning(true);
    return font;
}

// The desktop has no rounded variant of its face and Qt offers no switch
// for tabular figures: the number styles use the system face, whose digits
// are of equal width in the common Linux faces (DejaVu, Cantarell, Noto).
QFont number(int pixels, QFont::Weight weight)
{
    QFont font = make(pixels, weight);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

namespace TypeStyle {
QFont islandTitle() { return make(13, QFont::DemiBold); }
QFont islandBody() { return make(12, QFont::Normal); }
QFont islandCaption() { return make(11, QFont::Normal); }
QFont islandLabel() { return make(10, QFont::Medium); }
QFont islandMicro() { return make(10, QFont::Normal); }
QFont islandMicroNumber() { return number(10, QFont::Normal); }
QFont islandNumber() { return number(28, QFont::DemiBold); }
QFont islandTimer() { return number(22, QFont::DemiBold); }
QFont islandCode() { return make(11, QFont::Normal, true); }
} // namespace TypeStyle
