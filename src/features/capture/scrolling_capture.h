#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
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
    /// What the capture needs of the desktop.
    struct Environment {
        std::function<bool()> available;
        /// A screenshot is being taken.
        std::function<bool()> screenshotRunning;
        std::function<quint32()> activeWindow;
        std::function<qint64(quint32 window)> pidOf;
        qint64 ownPid = 0;
        /// The largest window of the process wider and higher than 80.
        std::function<std::optional<quint32>(qint64 pid)> largestWindow;
        std::function<void(quint32 window)> activate;
        std::function<QImage(quint32 window)> grab;
        std::function<void()> pageDown;
        std::function<QString()> folder;
        std::function<QDateTime()> now;
        std::function<void(const QString& path)> shelve;
        int waitMilliseconds = 400;
        /// How long a capture started from our own window waits for another
        /// one to come to the front.
        int switchMilliseconds = 5000;
        int limit = 8;
    };

    static ScrollingCapture& shared();
    explicit ScrollingCapture(Environment environment, QObject* parent = nullptr);

    bool running() const { return m_running; }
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

    Environment m_env;
    bool m_running = false;
    QString m_message;
    quint32 m_active = 0;
    quint32 m_window = 0;
    QList<QImage> m_strips;
    std::optional<quint64> m_previous;
    QString m_stopped;
    QTimer* m_wait = nullptr;
    int m_waited = 0;
};

QUELLIX_EXPORT_END
