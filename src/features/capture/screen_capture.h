#pragma once

#include "kit/export.h"

#include "features/capture/rules/capture_plan.h"
#include "kit/toast.h"
#include "platform/screenshot_tool.h"
#include "platform/window_system.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QTimer;

/// Takes screenshots in the three capture modes: saves a PNG under a free
/// German name in the save folder, copies the image and puts the file on the
/// screenshot shelf. Main thread only; the file is written off it.
class ScreenCapture final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    using Mode = CaptureMode;
    /// The menu and the island list the capture entries.
    static constexpr bool built = true;
    static QList<Mode> allModes() { return CaptureModes::allCases(); }
    /// What a session with neither an X11 screen nor the desktop's
    /// screenshot portal is told.
    static QString unavailableText();

    /// `taken`: the picture of take(), which writes no file.
    enum class Result { saved, cancelled, notAllowed, failed, taken };
    struct Outcome {
        Result result = Result::cancelled;
        /// The file written, for `saved`.
        QString path;
        /// The picture, for `taken`.
        QImage image;
        /// The clipboard holds the saved picture too.
        bool copied = false;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    /// Ends an interactive choice early; given by Environment::choose().
    using Abort = std::function<void()>;
    /// What a capture needs of the desktop, the island and the clock. The
    /// program's is made by shared().
    class Environment {
    public:
        virtual ~Environment() = default;
        virtual ScreenshotTool& tool() = 0;
        /// Lets the user choose a window or an area of the frozen picture and
        /// reports the rectangle in its pixels with the window it frames, or
        /// nothing when cancelled.
        virtual Abort choose(Mode mode, const ScreenshotTool::Frozen& frozen,
                             std::function<void(std::optional<CapturePlan::Choice>)> chosen) = 0;
        /// While the lease is held the desktop keeps every window's own
        /// pixels, also where other windows cover it; an empty lease where it
        /// cannot.
        virtual WindowSystem::PictureLease keepWindowPictures() = 0;
        /// The window's own pixels, frame included, as large as it is; null
        /// where the desktop cannot give them.
        virtual QImage windowPicture(quint32 window) = 0;
        virtual QString folder() const = 0;
        virtual QDateTime now() const = 0;
        virtual bool islandOpen() const = 0;
        virtual void closeIsland() = 0;
        virtual bool islandModuleOn() const = 0;
        /// Puts the saved file on the screenshot shelf.
        virtual void shelve(const QString& path, bool copied) = 0;
        /// Puts the picture on the clipboard; `done` hears whether it is there.
        /// `png`: the saved file's bytes, which the clipboard offers as they are.
        virtual void copyImage(const QImage& image, const QByteArray& png, std::function<void(bool copied)> done) = 0;
        virtual void toast(const Toast& toast, double seconds) = 0;
        /// The island's closing animation, waited for before the grab.
        virtual int islandDelayMilliseconds() const = 0;
        /// An interactive choice left open longer fails.
        virtual int chooseLimitMilliseconds() const = 0;
    };

    static ScreenCapture& shared();
    /// `environment` must outlive the capture.
    explicit ScreenCapture(Environment& environment, QObject* parent = nullptr);

    bool running() const { return m_running; }
    /// Whether the screen can be read in this session.
    bool available() const { return m_env.tool().available(); }
    /// Asks the session afresh (a portal may have come or gone since);
    /// `then` hears the answer on the main thread.
    void recheck(std::function<void(bool)> then) { m_env.tool().recheck(std::move(then)); }
    /// Takes one screenshot; `done` gets the outcome. A capture while one is
    /// under way ends at once as cancelled. Reports failures to the user.
    void capture(Mode mode, std::function<void(Outcome)> done = {});
    /// The same choice, for a picture the program reads itself (text
    /// recognition): `done` gets it as `taken`, and nothing is written,
    /// copied or shelved.
    void take(Mode mode, std::function<void(Outcome)> done);

Q_SIGNALS:
    void runningChanged(bool running);

private:
    void start(Mode mode, bool keep, std::function<void(Outcome)> done);
    /// The capture's work once the screen is known to be readable.
    void begin(Mode mode);
    void grabNow(Mode mode);
    /// Saves the picture, or hands it over for take().
    void deliver(const QImage& image);
    void choose(Mode mode, const ScreenshotTool::Frozen& frozen);
    void save(const QImage& image);
    void finish(Outcome outcome);
    /// Tells the user the picture failed, and why (German), and ends.
    void fail(const QString& why);
    void setRunning(bool running);

    Environment& m_env;
    bool m_running = false;
    std::function<void(Outcome)> m_done;
    /// This capture ends in a file (capture()), not in the caller (take()).
    bool m_keep = true;
    Abort m_abort;
    QTimer* m_limit = nullptr;
    /// The desktop keeps the windows' own pixels for this capture.
    /// Held from the start of a window or area capture until its window's
    /// picture is read or the capture ends.
    WindowSystem::PictureLease m_windowPictures;
    /// Counts captures, so a late answer of an ended one is dropped.
    quint64 m_turn = 0;
};

QUELLIX_EXPORT_END
