#pragma once

#include "kit/export.h"

#include <QString>
#include <QUuid>

QUELLIX_EXPORT_BEGIN

/// One transient notice of the island: a symbol, a German text and whether it
/// is a warning. Every toast has its own id, so showing the same message again
/// counts as a new toast.
struct Toast {
    QUuid id = QUuid::createUuid();
    QString symbol;
    QString text;
    bool warm = false;

    Toast() = default;
    Toast(QString symbol_, QString text_, bool warm_ = false)
        : symbol(std::move(symbol_)), text(std::move(text_)), warm(warm_) {}

    friend bool operator==(const Toast& a, const Toast& b)
    {
        return a.id == b.id && a.symbol == b.symbol && a.text == b.text && a.warm == b.warm;
    }
    friend bool operator!=(const Toast& a, const Toast& b) { return !(a == b); }
};

QUELLIX_EXPORT_END
