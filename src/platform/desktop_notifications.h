#pragma once

#include "kit/export.h"

#include <QObject>
#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// Desktop notifications (org.freedesktop.Notifications). A notification
/// sent again under the same key replaces the one shown before instead of
/// adding another. One backend per process (`shared()`); tests install a
/// fake. Main thread only.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    /// Empty on success, else a short reason (the D-Bus error name).
    using Done = std::function<void(const QString& failure)>;

    static DesktopNotifications& shared();
    /// Makes `backend` the active one (the caller keeps it and installs
    /// nullptr before destroying it); nullptr restores the default.
    static void install(DesktopNotifications* backend);

    explicit DesktopNotifications(QObject* parent = nullptr) : QObject(parent) {}

    /// Shows title and body with the desktop's default sound; `done` runs on
    /// the main thread once the server has answered.
    virtual void send(const QString& key, const QString& title, const QString& body, Done done) = 0;
    /// Whether a notification server answers at all.
    virtual void probe(Done done) = 0;
};

QUELLIX_EXPORT_END
