#pragma once

#include "kit/export.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

/// Stands in for a page whose feature is not part of this build: the page's
/// title on a card, so the island still shows where the user is.
class PagePlaceholder final : public QWidget {
    Q_OBJECT
public:
    PagePlaceholder(const QString& title, const QString& symbol, QWidget* parent = nullptr);
};

QUELLIX_EXPORT_END
