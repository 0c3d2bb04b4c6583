#include "settings/settings_page_view.h"

#include "core/prefs.h"
#include "settings/settings_panes.h"
#include "ui/form_text.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

SettingsPageView::SettingsPageView(SettingsPage page, Prefs& prefs, SettingsShell& shell, QWidget* parent)
    : QWidget(parent), m_page(page), m_prefs(prefs), m_shell(shell),
      m_tree(this, [this](QWidget* widget) { joined(widget); })
{
    setObjectName(page.rawValue());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Sees the wheel and the polish of every control of the page, wherever
    // its pane puts it and whenever the pane adds it: each widget that joins
    // the page is watched as it arrives, and with it all it holds.
    m_tree.watch(this);
    auto* area = new QScrollArea;
    m_area = area;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(area);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 14, 16, 16);
    QLabel* heading = FormText::weighted(page.title(), QFont::Bold, 1.35);
    heading->setObjectName(QStringLiteral("pageTitle"));
    column->addWidget(heading);
    if (const auto module = page.module())
        column->addWidget(makeSwitch(*module));
    if (const PaneFactory factory = paneFactories().value(page)) {
        PaneContext context{m_prefs, m_shell};
        m_pane = factory(context);
        // The pane's sections sit in the page's column, not indented again.
        if (QLayout* own = m_pane->layout())
            own->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_pane);
    }
    column->addStretch(1);
    area->setWidget(content);
}

namespace {

/// A control that the wheel changes: sliders, number fields, choices (the
/// page's own scroll bars are none).
bool turnsOnWheel(const QWidget* widget)
{
    return (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget))
        || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// A wheel turn must not take the focus, or the first turn over a control
// would make it the focused one that the wheel changes.
void keepWheelFromFocusing(QWidget* widget)
{
    if (turnsOnWheel(widget) && widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

void SettingsPageView::joined(QWidget* widget)
{
    // One polished before it joined the page sends no Polish any more.
    if (widget != this && widget->testAttribute(Qt::WA_WState_Polished) && isAncestorOf(widget))
        keepWheelFromFocusing(widget);
}

bool SettingsPageView::eventFilter(QObject* watched, QEvent* event)
{
    // A section above the revealed field that fills in later (calendars
    // read from the desktop) pushes it down: it is brought back into view
    // while it has the focus and nobody has scrolled since.
    if (m_keep && watched == m_area->widget() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &SettingsPageView::keepInView, Qt::QueuedConnection);
    if (watched == window() && watched != this) {
        if (event->type() == QEvent::WindowActivate) {
            window()->removeEventFilter(this);
            // After what the activation itself has queued.
            QMetaObject::invokeMethod(this, &SettingsPageView::focusRevealed, Qt::QueuedConnection);
        }
        return false;
    }
    if (m_tree.watchAdded(event))
        return false;
    const QEvent::Type type = event->type();
    if ((type != QEvent::Wheel && type != QEvent::Polish) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!isAncestorOf(widget))
        return false;
    if (type == QEvent::Polish) {
        keepWheelFromFocusing(widget);
        return false;
    }
    QWidget* control = widget;
    while (control && control != this && !turnsOnWheel(control))
        control = control->parentWidget();
    if (!control || control == this || control->hasFocus())
        return false;
    // The scroll area around the control: the page's, or a list's inside it.
    QWidget* around = control->parentWidget();
    while (around && around != this && !qobject_cast<QAbstractScrollArea*>(around))
        around = around->parentWidget();
    auto* area = qobject_cast<QAbstractScrollArea*>(around);
    QCoreApplication::sendEvent((area ? area : m_area)->viewport(), event);
    return true;
}

bool SettingsPageView::reveal(const QString& field)
{
    QWidget* target = field.isEmpty() ? nullptr : findChild<QWidget*>(field);
    if (!target)
        return false;
    m_reveal = target;
    if (isVisible())
        revealLater();
    return true;
}

void SettingsPageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_reveal)
        revealLater();
}

void SettingsPageView::revealLater()
{
    // Queued: the scroll area knows where the control sits only once the
    // window's layout has run, which showing it has just asked for.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_reveal || !isVisible())
                return;
            if (QLayout* own = m_area->widget()->layout())
                own->activate();
            m_area->ensureWidgetVisible(m_reveal, 0, 48);
            m_keep = m_reveal;
            m_keptAt = m_area->verticalScrollBar()->value();
            // A window clears the focus Qt hands out as it is first activated
            // (WindowHook): the field takes it after that.
            if (window()->isActiveWindow())
                focusRevealed();
            else
                window()->installEventFilter(this);
        },
        Qt::QueuedConnection);
}

void SettingsPageView::keepInView()
{
    if (!m_keep)
        return;
    QScrollBar* bar = m_area->verticalScrollBar();
    const QWidget* focused = window()->focusWidget();
    // Until the focus arrives (the window's first activation) it counts as there.
    const bool focusHere = m_reveal == m_keep
        || (focused && (focused == m_keep || m_keep->isAncestorOf(focused)));
    if (bar->value() != m_keptAt || !focusHere) {
        m_keep = nullptr;
        return;
    }
    m_area->ensureWidgetVisible(m_keep, 0, 48);
    m_keptAt = bar->value();
}

void SettingsPageView::focusRevealed()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWidget* target = std::exchange(m_reveal, nullptr);
            if (!target || !target->isVisible())
                return;
            // A section takes no focus itself: its first control does.
            QWidget* focus = target;
            if (focus->focusPolicy() == Qt::NoFocus) {
                for (QWidget* child : target->findChildren<QWidget*>()) {
                    if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(target)) {
                        focus = child;
                        break;
                    }
                }
            }
            focus->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

QWidget* SettingsPageView::makeSwitch(Module module)
{
    auto* box = new QGroupBox;
    box->setObjectName(QStringLiteral("moduleSwitch"));
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(2);
    m_switch = new QCheckBox(*m_page.switchTitle());
    m_switch->setChecked(m_prefs.modules().contains(module));
    QLabel* subtitle = FormText::caption(module.subtitle());
    // The second line of the switch: under its text, not under its box.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth)
        + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    subtitle->setContentsMargins(indent, 0, 0, 0);
    layout->addWidget(m_switch);
    layout->addWidget(subtitle);
    connect(m_switch, &QCheckBox::toggled, this, [this, module](bool on) { m_prefs.set(module, on); });
    // The switch shows the stored set, also after changes made elsewhere.
    connect(&m_prefs, &Prefs::modulesChanged, this, [this, module] {
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(m_prefs.modules().contains(module));
    });
    return box;
}
