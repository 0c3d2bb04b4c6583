#pragma once

#include "kit/export.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The desktop's appearance settings and the two switches the program may
/// flip on the user's request: the desktop's dark mode and its wallpaper.
///
/// One backend is active per process (`shared()`); the freedesktop one reads
/// the xdg-desktop-portal Settings interface, tests install a fake with
/// `install()`. Main thread only; values start at their defaults and follow
/// the desktop through the change signals once the backend has read them.
class DesktopSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool darkMode READ darkMode NOTIFY darkModeChanged)
    Q_PROPERTY(bool lightScheme READ lightScheme NOTIFY lightSchemeChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool increaseContrast READ increaseContrast NOTIFY increaseContrastChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    /// The result of a switch: empty on success, otherwise the German sentence
    /// to show the user.
    using Done = std::function<void(const QString& failure)>;

    /// The active backend; the freedesktop backend unless a test installed
    /// another one. Never null.
    static DesktopSettings& shared();
    /// Makes `backend` the active one (the caller keeps ownership and must
    /// install nullptr before destroying it); nullptr restores the default.
    static void install(DesktopSettings* backend);

    explicit DesktopSettings(QObject* parent = nullptr) : QObject(parent) {}

    /// The desktop prefers a dark appearance.
    virtual bool darkMode() const = 0;
    /// The desktop says outright that its colour scheme is light, rather than
    /// having no preference (panels then follow it and are light).
    virtual bool lightScheme() const { return false; }
    /// The user asked for fewer animations.
    virtual bool reduceMotion() const = 0;
    /// The user asked for higher contrast.
    virtual bool increaseContrast() const = 0;
    /// The accent colour the user chose for the desktop, if the desktop has
    /// such a choice; nothing means "no fixed accent".
    virtual std::optional<QColor> accentColor() const = 0;

    /// Whether this desktop lets the program switch its dark mode and
    /// wallpaper at all (GNOME and KDE Plasma with their tools).
    virtual bool canSwitch() const = 0;

    /// Switches the desktop's own dark mode. `done` runs on the main thread
    /// once the desktop tool has finished; on failure `message` holds the text.
    virtual void setDarkMode(bool dark, Done done) = 0;
    /// Sets the wallpaper of every screen to the image at `path`.
    virtual void setWallpaper(const QString& path, Done done) = 0;

    /// The last failure of a switch in German; a successful dark-mode switch
    /// clears it, a successful wallpaper leaves it.
    QString message() const { return m_message; }

    static QString notAvailableText();
    static QString darkModeFailedText();
    static QString wallpaperFailedText();

Q_SIGNALS:
    void darkModeChanged();
    void lightSchemeChanged();
    void reduceMotionChanged();
    void increaseContrastChanged();
    void accentColorChanged();
    void messageChanged();

protected:
    void setMessage(const QString& message);

private:
    QString m_message;
};

QUELLIX_EXPORT_END
