#pragma once

#include "kit/export.h"

#include <QObject>
#include <QPointer>

#include <functional>

#include <QMimeData>

QUELLIX_EXPORT_BEGIN

/// Pastes the clipboard's text without its formatting: the text alone goes on
/// the clipboard, Strg+V is pressed for the focused window, and the former
/// contents come back on the turn after the window has read the text (X11
/// hands the clipboard over only when asked), at the latest after two
/// seconds, when a toast says that nothing was pasted. A clipboard that
/// changed meanwhile keeps the newer contents. Main thread.
class PlainPaste final : public QObject {
    Q_OBJECT
public:
    /// `paste` presses Strg+V for the focused window.
    explicit PlainPaste(std::function<void()> paste, QObject* parent = nullptr);
    ~PlainPaste() override;

    /// False (nothing happens) when the clipboard holds no text.
    bool perform();
    /// Whether the text alone is on the clipboard now.
    bool isPasting() const { return m_plain != nullptr; }

    /// The longest wait for the window to read the text (ms).
    static constexpr int readLimit = 2000;
    /// The toast when no window read the text within readLimit.
    static QString unreadText();

Q_SIGNALS:
    /// The former contents are back, or were given up for newer ones.
    void finished();

private:
    void restore();

    std::function<void()> m_paste;
    QPointer<QMimeData> m_plain;
    QMimeData* m_saved = nullptr;
    quint64 m_round = 0;
};

QUELLIX_EXPORT_END
