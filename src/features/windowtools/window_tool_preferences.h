#pragma once

#include "core/defaults.h"
#include "core/prefs.h"

#include <QObject>

/// The window tools' own settings. The coordinator watches the two flags
/// below; the rest of the settings come with the window tools. Main thread
/// only.
class WindowToolPreferences final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool greenButtonMaximizes READ greenButtonMaximizes WRITE setGreenButtonMaximizes NOTIFY greenButtonMaximizesChanged)
    Q_PROPERTY(bool modifierDragEnabled READ modifierDragEnabled WRITE setModifierDragEnabled NOTIFY modifierDragEnabledChanged)
public:
    static WindowToolPreferences& shared()
    {
        static auto* instance = new WindowToolPreferences;
        return *instance;
    }

    bool greenButtonMaximizes() const { return m_greenButton; }
    void setGreenButtonMaximizes(bool on)
    {
        Prefs::shared().store().set(QStringLiteral("windowTools.greenButton"), on);
        if (m_greenButton == on)
            return;
        m_greenButton = on;
        Q_EMIT greenButtonMaximizesChanged();
    }
    bool modifierDragEnabled() const { return m_modifierDrag; }
    void setModifierDragEnabled(bool on)
    {
        Prefs::shared().store().set(QStringLiteral("windowTools.modifierDrag"), on);
        if (m_modifierDrag == on)
            return;
        m_modifierDrag = on;
        Q_EMIT modifierDragEnabledChanged();
    }

Q_SIGNALS:
    void greenButtonMaximizesChanged();
    void modifierDragEnabledChanged();

private:
    WindowToolPreferences()
        : m_greenButton(Prefs::shared().store().boolValue(QStringLiteral("windowTools.greenButton"))),
          m_modifierDrag(Prefs::shared().store().boolValue(QStringLiteral("windowTools.modifierDrag")))
    {
    }
    bool m_greenButton;
    bool m_modifierDrag;
};
