#include "settings/shortcut_recorder.h"

#include "platform/hot_key_grabber.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

ShortcutRecorder::ShortcutRecorder(HotKeys& keys, QObject* parent) : QObject(parent), m_keys(keys)
{
    // Another window taking the focus (or none of ours keeping it) ends the
    // recording, so the shortcuts never stay paused behind the user's back.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { stop(); });
}

ShortcutRecorder::~ShortcutRecorder() { stop(); }

ShortcutRecorder::Outcome ShortcutRecorder::judge(int qtKey, std::optional<quint32> keyCode,
                                                  Qt::KeyboardModifiers modifiers)
{
    if (qtKey == Qt::Key_Escape)
        return Outcome::cancel;
    switch (qtKey) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return Outcome::keepRecording;
    default:
        break;
    }
    if (!keyCode || !Shortcut::fromKey(*keyCode, modifiers))
        return Outcome::keepRecording;
    return Outcome::record;
}

void ShortcutRecorder::record(HotKeyAction action)
{
    stop();
    m_recording = action;
    m_keys.paused = true;
    m_keys.releaseAll();
    qApp->installEventFilter(this);
    m_filtering = true;
    Q_EMIT recordingChanged();
}

void ShortcutRecorder::stop()
{
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    if (!m_recording)
        return;
    m_recording.reset();
    m_keys.paused = false;
    m_keys.refresh();
    Q_EMIT recordingChanged();
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_recording)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        // One press reaches the filter once per receiver on its way up; the
        // window is the first, the rest never see it.
        event->accept();
        take(static_cast<const QKeyEvent&>(*event));
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        event->accept();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void ShortcutRecorder::take(const QKeyEvent& event)
{
    const std::optional<quint32> code = HotKeyGrabber::keyCodeForNative(event.nativeScanCode());
    switch (judge(event.key(), code, event.modifiers())) {
    case Outcome::cancel:
        stop();
        return;
    case Outcome::keepRecording:
        return;
    case Outcome::record:
        break;
    }
    const HotKeyAction action = *m_recording;
    m_keys.change(action, *Shortcut::fromKey(*code, event.modifiers()));
    stop();
}
