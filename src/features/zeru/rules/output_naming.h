#pragma once

#include "kit/export.h"

#include <QString>
#include <QUrl>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// Names of conversion results: beside the source, "base (tag).ext", then
/// "base (tag 2).ext", "base (tag 3).ext" … until a name is free. Pure: the
/// caller says which names are taken. Any thread.
namespace OutputNaming {

/// The first candidate for which `exists` answers false. `exists` is asked
/// in order and not kept beyond the call.
QUrl url(const QUrl& source, const QString& tag, const QString& ext, const std::function<bool(const QUrl&)>& exists);

/// The file name of the n-th candidate (n = 1 carries no number).
QString candidateName(const QUrl& source, const QString& tag, const QString& ext, qint64 n);

} // namespace OutputNaming

QUELLIX_EXPORT_END
