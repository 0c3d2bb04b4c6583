#include "features/clipboard/paste_back.h"

#include "core/toasts.h"
#include "features/input/input_tools.h"
#include "features/voice/rules/text_insertion_rules.h"
#include "features/voice/text_insertion.h"
#include "platform/window_system.h"

#include "platform/clipboard_access.h"

#include <QCoreApplication>

namespace {
constexpr int pollMs = 10;
}

PasteBack& PasteBack::shared()
{
    static auto* instance = new PasteBack(
        WindowSystem::shared(), QCoreApplication::applicationPid(), [] { return InputTools::shared().canPostKeys(); },
        [] {
            // Ctrl+V is no paste key in a terminal: there the text goes in as
            // typed text does, by the terminal's own key.
            WindowSystem& windows = WindowSystem::shared();
            const auto client = windows.client(windows.activeWindow());
            // Synthetic keys exist in X11 sessions only: the read is at once.
            const QString text = ClipboardAccess::toolkitText();
            if (client && TextInsertionRules::isTerminal(client->wmClass, client->wmInstance) && !text.isEmpty())
                TextInsertion::shared().type(text);
            else
                InputTools::shared().postKey(Qt::Key_V, Qt::ControlModifier);
        },
        [](const QString& text) { Toasts::show(Toast(QStringLiteral("doc.on.clipboard"), text, true), 6); });
    return *instance;
}

PasteBack::PasteBack(WindowSystem& windows, qint64 ownPid, std::function<bool()> canPaste, std::function<void()> paste,
                     std::function<void(const QString&)> notice)
    : m_windows(windows), m_ownPid(ownPid), m_canPaste(std::move(canPaste)), m_paste(std::move(paste)),
      m_notice(std::move(notice))
{
    m_poll.setInterval(pollMs);
    connect(&m_poll, &QTimer::timeout, this, &PasteBack::check);
}

void PasteBack::remember()
{
    const quint32 active = m_windows.activeWindow();
    const auto client = m_windows.client(active);
    m_target = client && client->pid != m_ownPid ? active : 0;
}

void PasteBack::pasteIntoPrevious()
{
    m_poll.stop();
    if (!m_canPaste() || m_target == 0 || !m_windows.client(m_target)) {
        m_notice(m_canPaste() ? QStringLiteral("Nur kopiert: Das Fenster davor ist nicht mehr da.")
                              : QStringLiteral("Nur kopiert: Direktes Einfügen braucht eine X11-Sitzung."));
        Q_EMIT finished(false);
        return;
    }
    m_windows.activate(m_target);
    m_waited = 0;
    check();
    if (m_waited >= 0)
        m_poll.start();
}

void PasteBack::check()
{
    if (m_windows.activeWindow() == m_target) {
        m_poll.stop();
        m_waited = -1;
        m_paste();
        Q_EMIT finished(true);
        return;
    }
    if (m_waited >= waitMs) {
        // Ctrl+V would land wherever the keyboard is now: only copy.
        m_poll.stop();
        m_waited = -1;
        m_notice(QStringLiteral("Nur kopiert: Das Fenster davor liess sich nicht zurückholen."));
        Q_EMIT finished(false);
        return;
    }
    m_waited += pollMs;
}
