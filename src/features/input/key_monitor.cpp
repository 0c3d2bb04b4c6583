#include "features/input/key_monitor.h"

#include "core/hot_keys.h"
#include "core/prefs.h"
#include "features/input/cleaning_mode.h"
#include "features/input/key_sounds.h"
#include "features/input/prompt_focus.h"
#include "features/input/views/key_label_window.h"
#include "platform/key_watch.h"
#include "platform/window_system.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

Q_LOGGING_CATEGORY(lcKeys, "ch.tarnwick.quellix.keys")

KeyMonitor& KeyMonitor::shared()
{
    static PromptFocus prompt(WindowSystem::shared());
    static auto* instance = new KeyMonitor(Prefs::shared(), KeyWatch::create(), [] {
        // Keys typed into the program's own windows are the program's, the
        // cleaning lock's keys go nowhere, and what goes into a password
        // prompt is neither shown nor sounded.
        return QGuiApplication::focusWindow() != nullptr || CleaningMode::shared().active() || prompt.focused();
    });
    return *instance;
}

KeyMonitor::KeyMonitor(Prefs& prefs, std::unique_ptr<KeyWatch> watch, std::function<bool()> ignore)
    : m_prefs(prefs), m_watch(std::move(watch)), m_ignore(std::move(ignore))
{
    connect(m_watch.get(), &KeyWatch::key, this, &KeyMonitor::key);
    m_sounds = new KeySounds(this);
    m_hide = new QTimer(this);
    m_hide->setSingleShot(true);
    m_hide->setInterval(hideAfter);
    connect(m_hide, &QTimer::timeout, this, [this] { setShown(QString()); });
}

KeyMonitor::~KeyMonitor()
{
    stop();
}

void KeyMonitor::update()
{
    const bool on = m_prefs.modules().contains(Module::keys);
    if (on && (m_prefs.showKeys() || m_prefs.keySounds()))
        m_watch->start();
    else
        stop();
    if (on && m_prefs.keySounds())
        m_sounds->prepare(m_prefs.keySoundProfile());
    else
        m_sounds->stop();
}

void KeyMonitor::stop()
{
    m_watch->stop();
    m_sounds->stop();
    if (m_label) {
        m_label->close();
        m_label->deleteLater();
    }
    m_label = nullptr;
}

KeyLabelWindow* KeyMonitor::label() const
{
    return m_label.data();
}

bool KeyMonitor::isWatching() const
{
    return m_watch->isWatching();
}

std::optional<QString> KeyMonitor::labelText(quint32 keyCode, quint32 modifiers, bool showAll)
{
    const quint32 mods = modifiers & (Shortcut::control | Shortcut::option | Shortcut::shift | Shortcut::command);
    if (!showAll && (mods & (Shortcut::control | Shortcut::option | Shortcut::command)) == 0)
        return std::nullopt;
    return Shortcut{keyCode, mods}.display();
}

void KeyMonitor::key(quint32 keyCode, quint32 modifiers, bool down, bool repeat)
{
    if (m_ignore())
        return;
    if (!repeat && m_prefs.keySounds())
        m_sounds->play(down, keyCode, m_prefs.keySoundVolume());
    if (!down || !m_prefs.showKeys())
        return;
    // Modifier keys alone make no label; they show with the key they hold.
    if (keyCode == 0xFFFFFFFFu)
        return;
    if (const auto text = labelText(keyCode, modifiers, m_prefs.showAllKeys()))
        show(*text);
}

void KeyMonitor::show(const QString& text)
{
    qCDebug(lcKeys) << "label shows" << text;
    setShown(text);
    if (!m_label)
        m_label = new KeyLabelWindow;
    m_label->setText(text);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        m_label->placeOn(screen->availableGeometry());
    m_hide->start();
}

void KeyMonitor::setShown(const QString& text)
{
    if (text == m_shown)
        return;
    m_shown = text;
    if (m_label && text.isEmpty())
        m_label->setText(QString());
    Q_EMIT shownChanged();
}
