#pragma once

#include "kit/export.h"

#include "platform/hot_key_grabber.h"

#include <QHash>
#include <QSet>

#include <memory>

QUELLIX_EXPORT_BEGIN

/// An in-memory grabber: remembers what is grabbed, refuses the combinations
/// it is told to, and presses keys on request. Unavailable, it refuses
/// everything and names the reason; the application uses it so where a
/// session cannot grab keys.
class FakeHotKeyGrabber final : public HotKeyGrabber {
public:
    FakeHotKeyGrabber() = default;
    /// A grabber that cannot work in this session, for the given reason.
    explicit FakeHotKeyGrabber(QString unavailableNotice) : m_notice(std::move(unavailableNotice)) {}

    bool grab(quint32 id, const Shortcut& shortcut) override;
    void release(quint32 id) override;
    std::optional<QString> keyLabel(quint32 keyCode) const override;
    bool available() const override { return m_notice.isEmpty(); }
    QString notice() const override { return m_notice; }
    bool settled() const override { return !m_pending; }

    /// A grabber whose session answers later (a portal being asked).
    static std::unique_ptr<FakeHotKeyGrabber> pending()
    {
        auto grabber = std::make_unique<FakeHotKeyGrabber>();
        grabber->m_pending = true;
        return grabber;
    }
    /// The session's answer: shortcuts work, or not for the given reason.
    void settle(const QString& unavailableNotice)
    {
        m_pending = false;
        m_notice = unavailableNotice;
        if (onChanged)
            onChanged();
    }

    /// Combinations that another program holds.
    QSet<Shortcut> taken;
    /// Labels by stored key code (none: every key is unnamed).
    QHash<quint32, QString> labels;

    const QHash<quint32, Shortcut>& grabbed() const { return m_grabbed; }
    /// Presses the combination; true when a grab caught it.
    bool press(const Shortcut& shortcut);

private:
    QString m_notice;
    bool m_pending = false;
    QHash<quint32, Shortcut> m_grabbed;
};

QUELLIX_EXPORT_END
