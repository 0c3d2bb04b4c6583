#include "ui/widget_tree.h"

#include <QChildEvent>
#include <QWidget>

#include <utility>

WidgetTreeWatch::WidgetTreeWatch(QObject* filter, Joined joined) : m_filter(filter), m_joined(std::move(joined)) {}

void WidgetTreeWatch::watch(QWidget* root) const
{
    root->installEventFilter(m_filter);
    if (m_joined)
        m_joined(root);
    for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        watch(child);
}

bool WidgetTreeWatch::watchAdded(QEvent* event) const
{
    if (event->type() != QEvent::ChildAdded)
        return false;
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType())
        watch(static_cast<QWidget*>(child));
    return true;
}
