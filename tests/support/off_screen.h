#pragma once

// Where a control will be in one of the program's windows, for X server
// tests that click it there: the same window (or the part of it that
// matters) laid out in the test's own process, never shown, at the size the
// program opens it at. Places are in the window's coordinates; add the top
// left corner of the program's window on the screen.

#include "app/product_settings_shell.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "core/settings_navigation.h"
#include "settings/settings_page_view.h"
#include "settings/settings_root.h"
#include "ui/form_style.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <initializer_list>
#include <memory>

namespace OffScreen {

/// Shows the widget at the size without putting it on the screen, and lets
/// it lay itself out.
inline void layOut(QWidget& widget, QSize size)
{
    // In the program's own style, which decides sizes as much as the words.
    FormStyle::install();
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(size);
    widget.show();
    QCoreApplication::processEvents();
}

/// The centre of a control inside its window; null without a control.
inline QPoint centreIn(const QWidget& window, const QWidget* control)
{
    return control ? control->mapTo(&window, control->rect().center()) : QPoint();
}

/// Where a control lies inside its window; empty without a control.
inline QRect rectIn(const QWidget& window, const QWidget* control)
{
    return control ? QRect(control->mapTo(&window, QPoint(0, 0)), control->size()) : QRect();
}

/// The centre of the button that goes ahead in a question the program asks
/// with this box; null when it has none.
inline QPoint acceptButtonCentre(QMessageBox& box)
{
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    QCoreApplication::processEvents();
    for (QAbstractButton* b : box.buttons())
        if (box.buttonRole(b) == QMessageBox::AcceptRole)
            return centreIn(box, b);
    return {};
}

/// The settings window open on a page, with the given modules on, at the
/// size of a window that has no remembered frame (or the given one).
class SettingsWindow {
public:
    explicit SettingsWindow(SettingsPage page, std::initializer_list<Module> modulesOn = {},
                            QSize size = SettingsRoot::defaultSize())
        : m_store(QStringLiteral("off-screen-settings")), m_prefs(Prefs::makeForTesting(m_store))
    {
        for (Module module : modulesOn)
            m_prefs->set(module, true);
        SettingsNavigation::shared().setPage(page);
        m_root = std::make_unique<SettingsRoot>(SettingsNavigation::shared(), *m_prefs, m_shell);
        layOut(*m_root, size);
    }

    SettingsRoot& root() const { return *m_root; }
    Prefs& prefs() const { return *m_prefs; }
    QWidget* pane() const { return m_root->pageView()->pane(); }
    /// The page's pane as its own class; none when the page shows another.
    template <class Pane>
    Pane* pane() const
    {
        return qobject_cast<Pane*>(pane());
    }

    /// The first control of the pane of that class with exactly the text.
    template <class Control = QPushButton>
    Control* withText(const QString& text) const
    {
        if (!pane())
            return nullptr;
        for (Control* control : pane()->findChildren<Control*>())
            if (control->text() == text)
                return control;
        return nullptr;
    }

    /// Runs the queued events so many rounds: some panes fill in or move
    /// their controls only after they are shown.
    void settle(int rounds = 1) const
    {
        for (int i = 0; i < rounds; ++i)
            QCoreApplication::processEvents();
    }

    /// The page scrolled to its end, as a user who wants its last controls
    /// (the lists inside the pane stay as they are).
    void scrollToEnd() const
    {
        for (QWidget* w = pane(); w && w != m_root.get(); w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w))
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        settle(3);
    }

    /// Turns the mouse wheel over the page, one notch at a time, until the
    /// control is wholly in view; how many notches it took (the program's
    /// window takes the same notches to get there).
    int wheelUntilShown(const QWidget* control) const
    {
        QScrollArea* area = nullptr;
        for (QWidget* w = control ? control->parentWidget() : nullptr; w && !area; w = w->parentWidget())
            area = qobject_cast<QScrollArea*>(w);
        if (!area)
            return 0;
        int notches = 0;
        const auto shown = [&] {
            const QRect inView(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
            return area->viewport()->rect().contains(inView);
        };
        while (!shown() && notches < 50) {
            const QPoint at = area->viewport()->rect().center();
            QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(area->viewport(), &wheel);
            settle(2);
            ++notches;
        }
        return notches;
    }

    QPoint centreOf(const QWidget* control) const { return centreIn(*m_root, control); }
    QRect rectOf(const QWidget* control) const { return rectIn(*m_root, control); }
    /// The point so far in from the control's left edge, halfway down: on
    /// a switch's box rather than the free space right of its words.
    QPoint nearLeft(const QWidget* control, int inset) const
    {
        return control ? control->mapTo(m_root.get(), QPoint(inset, control->height() / 2)) : QPoint();
    }

private:
    Defaults m_store;
    std::unique_ptr<Prefs> m_prefs;
    ProductSettingsShell m_shell;
    std::unique_ptr<SettingsRoot> m_root;
};

} // namespace OffScreen
