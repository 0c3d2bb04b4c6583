#pragma once

#include "kit/export.h"

#include <QObject>
#include <QTimer>

#include <functional>

QUELLIX_EXPORT_BEGIN

class WindowSystem;

/// Direct paste from the clipboard window: the window the user came from is
/// remembered when the clipboard window opens; after an entry is chosen the
/// keyboard goes back to it, and only once the window manager reports it
/// active again (at most 200 ms later) is Ctrl+V pressed (in a terminal,
/// its own paste key, as typed text is inserted). Otherwise the
/// entry stays only copied, and the user is told. Main thread only.
class PasteBack final : public QObject {
    Q_OBJECT
public:
    static PasteBack& shared();
    /// `paste` presses Ctrl+V (nothing when keys cannot be sent: `canPaste`);
    /// `notice` tells the user.
    PasteBack(WindowSystem& windows, qint64 ownPid, std::function<bool()> canPaste, std::function<void()> paste,
              std::function<void(const QString&)> notice);

    static constexpr int waitMs = 200;

    /// Remembers the active window, unless it is one of this program's.
    void remember();
    quint32 remembered() const { return m_target; }
    /// Returns the keyboard and pastes; see the class comment.
    void pasteIntoPrevious();

Q_SIGNALS:
    /// After each attempt: whether Ctrl+V went out (tests).
    void finished(bool pasted);

private:
    void check();

    WindowSystem& m_windows;
    qint64 m_ownPid;
    std::function<bool()> m_canPaste;
    std::function<void()> m_paste;
    std::function<void(const QString&)> m_notice;
    quint32 m_target = 0;
    QTimer m_poll;
    int m_waited = 0;
};

QUELLIX_EXPORT_END
