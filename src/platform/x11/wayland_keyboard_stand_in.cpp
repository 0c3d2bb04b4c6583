#include "platform/x11/wayland_keyboard_stand_in.h"

#include "core/module_library.h"
#include "platform/x11/island_x11.h"

#include <QChar>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <algorithm>


Q_LOGGING_CATEGORY(lcWaylandKeys, "ch.tarnwick.quellix.island.wayland")

namespace {

/// Qt's key for a keysym: the keys with a name of their own from a table,
/// a character key from its character in upper case (as Qt's own X11
/// keyboard does), so that Strg+A is Key_A whatever text Control makes.
int qtKey(quint32 sym, const QString& text)
{
    struct Named {
        quint32 sym;
        int key;
    };
    static constexpr Named named[] = {
        {0xff1b, Qt::Key_Escape},    {0xff09, Qt::Key_Tab},       {0xfe20, Qt::Key_Backtab},
        {0xff08, Qt::Key_Backspace}, {0xff0d, Qt::Key_Return},    {0xff8d, Qt::Key_Enter},
        {0xff63, Qt::Key_Insert},    {0xffff, Qt::Key_Delete},    {0xff13, Qt::Key_Pause},
        {0xff61, Qt::Key_Print},     {0xff50, Qt::Key_Home},      {0xff57, Qt::Key_End},
        {0xff51, Qt::Key_Left},      {0xff52, Qt::Key_Up},        {0xff53, Qt::Key_Right},
        {0xff54, Qt::Key_Down},      {0xff55, Qt::Key_PageUp},    {0xff56, Qt::Key_PageDown},
        {0xff95, Qt::Key_Home},      {0xff9c, Qt::Key_End},       {0xff96, Qt::Key_Left},
        {0xff97, Qt::Key_Up},        {0xff98, Qt::Key_Right},     {0xff99, Qt::Key_Down},
        {0xff9a, Qt::Key_PageUp},    {0xff9b, Qt::Key_PageDown},  {0xff9e, Qt::Key_Insert},
        {0xff9f, Qt::Key_Delete},    {0xff67, Qt::Key_Menu},      {0xffe1, Qt::Key_Shift},
        {0xffe2, Qt::Key_Shift},     {0xffe3, Qt::Key_Control},   {0xffe4, Qt::Key_Control},
        {0xffe7, Qt::Key_Meta},      {0xffe8, Qt::Key_Meta},      {0xffe9, Qt::Key_Alt},
        {0xffea, Qt::Key_Alt},       {0xffeb, Qt::Key_Super_L},   {0xffec, Qt::Key_Super_R},
        {0xffe5, Qt::Key_CapsLock},  {0xff7f, Qt::Key_NumLock},   {0xfe03, Qt::Key_AltGr},
    };
    for (const Named& n : named) {
        if (n.sym == sym)
            return n.key;
    }
    if (sym >= 0xffbe && sym <= 0xffe0) // F1 to F35
        return Qt::Key_F1 + int(sym - 0xffbe);
    char32_t c = 0;
    if (sym >= 0x20 && sym <= 0xff)
        c = sym;
    else if (sym >= 0x1000100 && sym <= 0x110ffff)
        c = sym - 0x1000000;
    else if (!text.isEmpty() && text.at(0).isPrint())
        c = text.toUcs4().value(0);
    if (c == 0)
        return Qt::Key_unknown;
    return int(QChar::toUpper(c));
}

Qt::KeyboardModifiers qtModifiers(const WaylandKeyEvent& key)
{
    Qt::KeyboardModifiers mods;
    if (key.modifiers & waylandShift)
        mods |= Qt::ShiftModifier;
    if (key.modifiers & waylandControl)
        mods |= Qt::ControlModifier;
    if (key.modifiers & waylandAlt)
        mods |= Qt::AltModifier;
    if (key.modifiers & waylandMeta)
        mods |= Qt::MetaModifier;
    // The keypad's keys.
    if (key.keysym >= 0xff80 && key.keysym <= 0xffbd)
        mods |= Qt::KeypadModifier;
    return mods;
}

} // namespace

std::unique_ptr<WaylandKeyboardStandIn> WaylandKeyboardStandIn::create()
{
    const WaylandKeysApi* api = ModuleLibrary::openOnce<WaylandKeysApi>("libquellix_waylandkeys.so", waylandKeysModuleEntry,
                                                                         waylandKeysModuleVersion, nullptr);
    if (!api)
        return {};
    std::unique_ptr<WaylandKeyboardStandIn> keys(new WaylandKeyboardStandIn);
    keys->m_surface.reset(api->connect(keys.get(), "Quellix Tastatur"));
    if (!keys->m_surface) {
        qCDebug(lcWaylandKeys) << "no Wayland compositor with a keyboard answers";
        return {};
    }
    keys->m_notifier = new QSocketNotifier(keys->m_surface->fd(), QSocketNotifier::Read, keys.get());
    connect(keys->m_notifier, &QSocketNotifier::activated, keys.get(), [k = keys.get()] { k->dispatch(); });
    // The X server's focus leaves our windows as the compositor hands this
    // window the keys, and Qt then takes the panel's activation back.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, keys.get(), [k = keys.get()](QWindow* focus) {
        if (!focus && k->hasKeyboard())
            IslandX11::lendActivation(k->m_panel);
    });
    connect(&keys->m_repeat, &QTimer::timeout, keys.get(), [k = keys.get()] {
        k->m_repeat.setInterval(1000 / std::max(1, k->m_rate));
        k->deliver(k->m_held, true);
    });
    return keys;
}

WaylandKeyboardStandIn::~WaylandKeyboardStandIn()
{
    // Its reports end here, while this object is still whole.
    m_surface.reset();
}

void WaylandKeyboardStandIn::take(QWindow* panel)
{
    if (m_panel != panel && m_panel)
        IslandX11::endActivation(m_panel);
    m_panel = panel;
    // Shown, it lost the keys to another window: it is shown anew, as the
    // compositor hands a new window the keyboard.
    if (m_lost)
        m_surface->hide();
    m_lost = false;
    m_surface->show();
    if (m_surface->hasKeyboard())
        IslandX11::lendActivation(panel);
}

void WaylandKeyboardStandIn::giveBack()
{
    const QPointer<QWindow> panel = m_panel;
    m_panel = nullptr;
    m_lost = false;
    m_repeat.stop();
    m_surface->hide();
    if (panel)
        IslandX11::endActivation(panel);
}

bool WaylandKeyboardStandIn::hasKeyboard() const
{
    return m_panel && m_surface->hasKeyboard();
}

void WaylandKeyboardStandIn::dispatch()
{
    if (!m_surface->dispatch()) {
        qCWarning(lcWaylandKeys) << "the Wayland compositor closed the connection";
        m_notifier->setEnabled(false);
    }
}

void WaylandKeyboardStandIn::keyboardEntered(bool entered)
{
    if (!m_panel)
        return;
    m_lost = !entered;
    if (entered) {
        IslandX11::lendActivation(m_panel);
        return;
    }
    m_repeat.stop();
    IslandX11::endActivation(m_panel);
}

void WaylandKeyboardStandIn::repeatChanged(int rate, int delay)
{
    m_rate = rate;
    m_delay = delay;
}

void WaylandKeyboardStandIn::keyArrived(const WaylandKeyEvent& key)
{
    if (key.pressed && key.repeats && m_rate > 0) {
        m_held = key;
        m_repeat.start(m_delay);
    } else if (!key.pressed && key.code == m_held.code) {
        m_repeat.stop();
    }
    deliver(key, false);
}

void WaylandKeyboardStandIn::deliver(const WaylandKeyEvent& key, bool autoRepeat)
{
    if (!m_panel)
        return;
    // The panel's focus widget, else the panel itself. A key press sent to a
    // widget goes to the shortcuts first (a field that wants the key keeps
    // it), keys nobody took climb to the panel (Escape closes it there).
    QObject* target = m_panel->focusObject();
    if (!target)
        target = m_panel;
    const QString text = QString::fromUtf8(key.text);
    QKeyEvent event(key.pressed ? QEvent::KeyPress : QEvent::KeyRelease, qtKey(key.keysym, text), qtModifiers(key),
                    key.code, key.keysym, 0, text, autoRepeat);
    event.setTimestamp(key.time);
    QCoreApplication::sendEvent(target, &event);
}
