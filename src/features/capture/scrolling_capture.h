#pragma once

#include "kit/export.h"

#include "platform/window_system.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

class QTimer;

/// Captures a window longer than the screen: the largest window of the
/// active application, strip by strip with Page Down in between, stitched
/// into one PNG in the save folder and put on the screenshot shelf. Reports
/// in `message` for the settings page. Main thread only.
class ScrollingCapture final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    /// What the capture needs of the desktop. The program's is made by
    /// shared().
    class Environment {
    public:
        virtual ~Environment() = default;
        virtual bool available() const = 0;
        /// A screenshot is being taken.
        virtual bool screenshotRunning() const = 0;
        virtual quint32 activeWindow() const = 0;
        virtual qint64 pidOf(quint32 window) const = 0;
        /// This program's process.
        virtual qint64 ownPid() const = 0;
        /// The largest window of the process wider and higher than 80.
        virtual std::optional<quint32> largestWindow(qint64 pid) const = 0;
        /// While the lease is held the desktop keeps every window's own
        /// pixels for grab(); an empty lease where it cannot.
        virtual WindowSystem::PictureLease keepWindowPictures() = 0;
        virtual void activate(quint32 window) = 0;
        virtual QImage grab(quint32 window) = 0;
        virtual void pageDown() = 0;
        virtual QString folder() const = 0;
        virtual QDateTime now() const = 0;
        /// Puts the saved file on the screenshot shelf.
        virtual void shelve(const QString& path) = 0;
        /// How long a page takes to settle after Page Down.
        virtual int waitMilliseconds() const = 0;
        /// How long a capture started from our own window waits for another
        /// one to come to the front.
        virtual int switchMilliseconds() const = 0;
        /// The most strips of one capture.
        virtual int limit() const = 0;
    };

    static ScrollingCapture& shared();
    /// `environment` must outlive the capture.
    explicit ScrollingCapture(Environment& environment, QObject* parent = nullptr);

    bool running() const { return m_running; }
    /// The front window can be scrolled and taken here (X11 windows and
    /// synthetic keys).
    bool available() const { return m_env.available(); }
    /// Why it cannot, in German.
    static QString unavailableText();
    QString message() const { return m_message; }
    /// Starts a capture; the outcome lands in `message`.
    void capture();

    /// The strips stacked into one picture: fixed header and footer once,
    /// the moving band without repeats, at the narrowest strip's width and
    /// at most 16000 rows.
    static QImage stitch(const QList<QImage>& strips);

Q_SIGNALS:
    void runningChanged(bool running);
    void messageChanged();

private:
    void begin();
    void step();
    void finish();
    void end(const QString& message);
    void setMessage(const QString& message);

    Environment& m_env;
    bool m_running = false;
    QString m_message;
    quint32 m_active = 0;
    quint32 m_window = 0;
    QList<QImage> m_strips;
    std::optional<quint64> m_previous;
    QString m_stopped;
    QTimer* m_wait = nullptr;
    int m_waited = 0;
    WindowSystem::PictureLease m_pictures;
};

QUELLIX_EXPORT_END
