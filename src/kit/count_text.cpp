#include "kit/count_text.h"

namespace CountText {

QString of(qint64 count, const QString& one, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

} // namespace CountText
