#include "features/island/views/status_marks.h"

#include "ui/content_style.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>

ToastRow::ToastRow(const Toast& toast, QWidget* parent) : QWidget(parent), m_toast(toast)
{
    setObjectName(QStringLiteral("toastRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    const auto role = toast.warm ? ContentStyle::Role::warm : ContentStyle::Role::secondary;
    row->addWidget(ContentStyle::symbol(toast.symbol, 11, role, this));
    auto* text = ContentStyle::text(toast.text, TypeStyle::islandCaption(), role, this);
    text->setObjectName(QStringLiteral("toastText"));
    // A notice is read whole: a long one takes more lines.
    text->setWordWrap(true);
    row->addWidget(text, 1);
    row->setAlignment(row->itemAt(0)->widget(), Qt::AlignTop);
}
