#include "ui/widget_tree.h"

#include <QChildEvent>
#include <QWidget>

namespace WidgetTree {

void watch(QWidget* root, QObject* filter, const Joined& joined)
{
    root->installEventFilter(filter);
    if (joined)
        joined(root);
    for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        watch(child, filter, joined);
}

bool watchAdded(QEvent* event, QObject* filter, const Joined& joined)
{
    if (event->type() != QEvent::ChildAdded)
        return false;
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType())
        watch(static_cast<QWidget*>(child), filter, joined);
    return true;
}

} // namespace WidgetTree
