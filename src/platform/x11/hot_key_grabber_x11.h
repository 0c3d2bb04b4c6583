#pragma once

#include "kit/export.h"

#include "platform/hot_key_grabber.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

QUELLIX_EXPORT_BEGIN

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;
namespace Xcb {
class EventReader;
}

/// Global shortcuts through core X11 key grabs on the root window, on a
/// connection of its own (so it works whatever Qt platform plugin runs).
/// Each combination is grabbed once per lock state (Caps Lock, Num Lock and
/// both), so the shortcut works whichever lock is on; a combination another
/// client holds (BadAccess) is refused as a whole. Key names come from the
/// server's current layout through xkbcommon. Main thread only.
class X11HotKeyGrabber final : public QObject, public HotKeyGrabber {
    Q_OBJECT
public:
    /// Connects to the display in $DISPLAY; check connected() afterwards.
    explicit X11HotKeyGrabber(QObject* parent = nullptr);
    ~X11HotKeyGrabber() override;

    bool connected() const { return m_connection != nullptr; }

    bool grab(quint32 id, const Shortcut& shortcut) override;
    void release(quint32 id) override;
    std::optional<QString> keyLabel(quint32 keyCode) const override;
    bool available() const override { return connected(); }
    bool settled() const override { return true; }
    QString notice() const override;

    /// X modifier mask of the stored modifier bits.
    static quint16 nativeModifiers(quint32 modifiers);

private:
    struct Grab {
        quint8 keycode;
        quint16 modifiers;
    };
    void readEvents();
    bool grabAll(const Grab& grab);
    void ungrabAll(const Grab& grab);
    xkb_keymap* keymap() const;

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    Xcb::EventReader* m_events = nullptr;
    QHash<quint32, Grab> m_grabs;
    xkb_context* m_xkb = nullptr;
    mutable xkb_keymap* m_keymap = nullptr;
    mutable qint64 m_keymapAt = 0;
    qint32 m_device = -1;
};

QUELLIX_EXPORT_END
