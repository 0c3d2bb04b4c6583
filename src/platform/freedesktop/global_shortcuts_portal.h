#pragma once

#include "kit/export.h"

#include "platform/freedesktop/portal_calls.h"
#include "platform/hot_key_grabber.h"

#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

/// Global shortcuts through the desktop portal's GlobalShortcuts interface
/// (KDE Plasma 5.27 and later under Wayland): one session, every wanted
/// combination bound in one call per change, presses arriving as Activated
/// signals. The desktop has the last word on the keys: a combination it
/// leaves out of its answer counts as taken, a refused or cancelled dialog
/// makes the grabber unavailable with the given notice. Main thread only.
class PortalHotKeyGrabber final : public QObject, public HotKeyGrabber {
    Q_OBJECT
public:
    enum class State { idle, probing, ready, unavailable };

    /// `unavailableNotice` is what notice() says once the portal turns out
    /// not to carry shortcuts. `labels` names keys (the X11 grabber under
    /// XWayland knows the user's layout); without one the US layout names them.
    explicit PortalHotKeyGrabber(QString unavailableNotice, std::unique_ptr<HotKeyGrabber> labels = nullptr,
                                 QObject* parent = nullptr);
    ~PortalHotKeyGrabber() override;

    /// Asks the portal whether it carries shortcuts and opens the session;
    /// answers arrive later (stateChanged). Until then every grab is accepted.
    void start();
    State state() const { return m_state; }

    bool grab(quint32 id, const Shortcut& shortcut) override;
    void release(quint32 id) override;
    std::optional<QString> keyLabel(quint32 keyCode) const override;
    bool available() const override { return m_state != State::unavailable; }
    bool settled() const override { return m_state == State::ready || m_state == State::unavailable; }
    QString notice() const override { return available() ? QString() : m_notice; }

    /// The desktop's own words for the key of each bound identifier.
    const QHash<quint32, QString>& triggers() const { return m_triggers; }

    /// The combination in the desktop shortcut notation ("CTRL+ALT+LOGO+i");
    /// empty when the key has no name.
    static QString trigger(const Shortcut& shortcut);

Q_SIGNALS:
    void stateChanged();
    /// A BindShortcuts round has been answered.
    void bound();

private Q_SLOTS:
    void onActivated(const QDBusMessage& message);

private:
    void setState(State state, const QString& why = {});
    /// Asks whether the portal offers shortcuts (up to `tries` times, a
    /// second apart), then opens a session.
    void probe(int tries = 1);
    void createSession();
    void scheduleBind();
    void bind();

    QString m_notice;
    std::unique_ptr<HotKeyGrabber> m_labels;
    State m_state = State::idle;
    QString m_session;
    QHash<quint32, Shortcut> m_wanted;
    QHash<quint32, Shortcut> m_bound;
    QHash<quint32, Shortcut> m_refused;
    QHash<quint32, QString> m_triggers;
    PortalCalls* m_calls;
    bool m_bindScheduled = false;
    bool m_binding = false;
};

QUELLIX_EXPORT_END
