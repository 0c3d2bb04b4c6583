#include "kit/swiss_number.h"

#include <QLocale>

namespace SwissNumber {

QString fixed(double value, int places)
{
    static const QLocale swiss(QLocale::German, QLocale::Switzerland);
    return swiss.toString(value, 'f', places);
}

} // namespace SwissNumber
