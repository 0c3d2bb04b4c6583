#include "features/capture/scrolling_capture.h"

#include "core/memory_return.h"
#include "features/capture/capture_services.h"
#include "features/capture/rules/capture_plan.h"
#include "features/capture/rules/scroll_capture.h"
#include "features/capture/screen_capture.h"
#include "features/capture/png_writer.h"
#include "features/capture/screenshot_shelf.h"
#include "features/capture/service/capture_files.h"
#include "platform/synthetic_keys.h"
#include "platform/window_system.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimeZone>
#include <QTimer>
#include <QtConcurrent>

#include <cstring>
#include <utility>

namespace {

constexpr int kMaxRows = 16000;

QList<quint64> rowHashes(const QImage& image)
{
    QList<quint64> rows;
    rows.reserve(image.height());
    // Two pixels at a time: a byte-wise hash of every row was most of the
    // stitching's time. Rows are only compared with each other.
    const int words = image.width() / 2;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uchar*>(image.constScanLine(y));
        quint64 hash = 14695981039346656037ULL;
        for (int i = 0; i < words; ++i) {
            quint64 word;
            std::memcpy(&word, line + qsizetype(i) * 8, 8);
            hash = (hash ^ word) * 1099511628211ULL;
            hash ^= hash >> 29;
        }
        if (image.width() % 2) {
            quint32 last;
            std::memcpy(&last, line + qsizetype(words) * 8, 4);
            hash = (hash ^ last) * 1099511628211ULL;
        }
        rows.append(hash);
    }
    return rows;
}

/// Every byte of the picture: a page that moved by a few sparse rows still
/// counts as moved.
quint64 fingerprint(const QImage& image)
{
    quint64 hash = 0;
    for (int y = 0; y < image.height(); ++y)
        hash = hash * 31 + ScrollCapture::fnv1a(reinterpret_cast<const char*>(image.constScanLine(y)),
                                                qsizetype(image.width()) * 4);
    return hash;
}

/// The window system, synthetic keys and the screen's grab of a window.
class DesktopScrollEnvironment final : public ScrollingCapture::Environment {
public:
    explicit DesktopScrollEnvironment(CaptureServices& services) : m_services(services) {}

    bool available() const override { return WindowSystem::shared().available() && m_keys->available(); }
    bool screenshotRunning() const override { return ScreenCapture::shared().running(); }
    quint32 activeWindow() const override { return WindowSystem::shared().activeWindow(); }
    qint64 pidOf(quint32 window) const override
    {
        const std::optional<ClientWindow> c = WindowSystem::shared().client(window);
        return c ? c->pid : qint64(0);
    }
    qint64 ownPid() const override { return QCoreApplication::applicationPid(); }
    std::optional<quint32> largestWindow(qint64 pid) const override
    {
        std::optional<quint32> best;
        qint64 area = 0;
        for (const ClientWindow& c : WindowSystem::shared().clients()) {
            const QRect inner = c.frame.marginsRemoved(c.extents);
            if (c.pid != pid || c.minimized || inner.width() <= 80 || inner.height() <= 80)
                continue;
            if (qint64(inner.width()) * inner.height() > area) {
                area = qint64(inner.width()) * inner.height();
                best = c.id;
            }
        }
        return best;
    }
    // The strips are the window's own pixels, not what lies over it on
    // screen (the island, a window kept above).
    WindowSystem::PictureLease keepWindowPictures() override { return WindowSystem::shared().keepPictures(); }
    void activate(quint32 window) override { WindowSystem::shared().activate(window); }
    QImage grab(quint32 window) override
    {
        WindowSystem& windows = WindowSystem::shared();
        if (const std::optional<ClientWindow> c = windows.client(window); c && windows.keepingPictures()) {
            const QImage frame = windows.picture(window, c->frame.size());
            const QRect inner(QPoint(c->extents.left(), c->extents.top()), c->frame.marginsRemoved(c->extents).size());
            if (!frame.isNull() && frame.rect().contains(inner))
                return frame.copy(inner).convertToFormat(QImage::Format_RGB32);
        }
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    }
    void pageDown() override { m_keys->postOwn(Qt::Key_PageDown); }
    QString folder() const override { return m_services.saveFolder(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    void shelve(const QString& path) override { ScreenshotShelf::shared().show(path, false); }
    int waitMilliseconds() const override { return 400; }
    int switchMilliseconds() const override { return 5000; }
    int limit() const override { return 8; }

private:
    CaptureServices& m_services;
    std::unique_ptr<SyntheticKeys> m_keys = SyntheticKeys::create();
};

} // namespace

ScrollingCapture& ScrollingCapture::shared()
{
    static DesktopScrollEnvironment env(CaptureServices::shared());
    static auto* instance = new ScrollingCapture(env);
    return *instance;
}

ScrollingCapture::ScrollingCapture(Environment& environment, QObject* parent) : QObject(parent), m_env(environment)
{
    m_wait = new QTimer(this);
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, &ScrollingCapture::step);
}

void ScrollingCapture::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

QString ScrollingCapture::unavailableText() { return QStringLiteral("Scrollaufnahme braucht eine X11-Sitzung."); }

void ScrollingCapture::capture()
{
    if (m_running || m_env.screenshotRunning()) {
        setMessage(QStringLiteral("Eine Aufnahme läuft bereits."));
        return;
    }
    if (!m_env.available()) {
        setMessage(unavailableText());
        return;
    }
    m_running = true;
    Q_EMIT runningChanged(true);
    setMessage(QString());
    m_strips.clear();
    m_previous.reset();
    m_stopped.clear();
    m_waited = 0;
    begin();
}

void ScrollingCapture::begin()
{
    m_active = m_env.activeWindow();
    const qint64 pid = m_active ? m_env.pidOf(m_active) : 0;
    if (!m_active || pid == 0 || pid == m_env.ownPid()) {
        // Started from our own window: the user has a moment to bring the
        // window to be captured to the front.
        setMessage(QStringLiteral("Wechsle in das Fenster, das aufgenommen werden soll."));
        if (m_waited < m_env.switchMilliseconds()) {
            m_waited += 200;
            QTimer::singleShot(200, this, [this] {
                if (m_running)
                    begin();
            });
        } else {
            end(QStringLiteral("Wechsle in das Fenster, das aufgenommen werden soll."));
        }
        return;
    }
    setMessage(QString());
    const std::optional<quint32> window = m_env.largestWindow(pid);
    if (!window) {
        end(QStringLiteral("Kein sichtbares Fenster der vorderen App gefunden."));
        return;
    }
    m_window = *window;
    // Kept well before the first strip, for as long as the capture runs.
    m_pictures = m_env.keepWindowPictures();
    m_env.activate(m_window);
    // The window manager raises the window when it gets to it: a grab at
    // once would still show what covered the window.
    m_wait->start(m_env.waitMilliseconds());
}

void ScrollingCapture::step()
{
    // Page Down goes to whatever window is active: once that is another
    // one, scrolling stops and what was taken so far is kept.
    if (!m_strips.isEmpty() && m_env.activeWindow() != m_active && m_env.activeWindow() != m_window) {
        m_stopped = QStringLiteral(" Abgebrochen: ein anderes Fenster kam nach vorn.");
        finish();
        return;
    }
    const QImage strip = m_env.grab(m_window);
    if (strip.isNull()) {
        end(QStringLiteral("Scrollaufnahme nicht möglich: Das Fenster liess sich nicht aufnehmen."));
        return;
    }
    const quint64 current = fingerprint(strip.convertToFormat(QImage::Format_RGB32));
    const bool unmoved = m_previous && *m_previous == current;
    if (!unmoved)
        m_strips.append(strip);
    if (ScrollCapture::shouldStop(m_previous, current, int(m_strips.size()), m_env.limit())) {
        finish();
        return;
    }
    m_previous = current;
    m_env.pageDown();
    m_wait->start(m_env.waitMilliseconds());
}

QImage ScrollingCapture::stitch(const QList<QImage>& strips)
{
    if (strips.isEmpty())
        return {};
    QList<QImage> same;
    int width = strips.first().width();
    for (const QImage& s : strips)
        width = qMin(width, s.width());
    if (width < 1)
        return {};
    QList<QList<quint64>> rows;
    for (const QImage& s : strips) {
        same.append(s.convertToFormat(QImage::Format_RGB32).copy(0, 0, width, s.height()));
        rows.append(rowHashes(same.constLast()));
    }
    const QList<ScrollCapture::Piece> pieces = ScrollCapture::stitch(rows);
    qint64 height = 0;
    for (const auto& p : pieces)
        height += p.count;
    if (height < 1)
        return {};
    QImage result(width, int(qMin<qint64>(height, kMaxRows)), QImage::Format_RGB32);
    QPainter painter(&result);
    int y = 0;
    for (const auto& p : pieces) {
        if (y >= result.height())
            break;
        painter.drawImage(QPoint(0, y), same[p.strip], QRect(0, p.from, width, p.count));
        y += p.count;
    }
    painter.end();
    return result;
}

void ScrollingCapture::finish()
{
    const QList<QImage> strips = m_strips;
    const QString folder = m_env.folder();
    QString name = CapturePlan::fileName(m_env.now(), QTimeZone::systemTimeZone());
    name.replace(QStringLiteral(".png"), QStringLiteral(" scroll.png"));
    const int count = int(strips.size());
    auto* watcher = new QFutureWatcher<std::pair<std::optional<QString>, QString>>(this);
    connect(watcher, &QFutureWatcher<std::pair<std::optional<QString>, QString>>::finished, this, [this, watcher, count] {
        watcher->deleteLater();
        const auto [path, error] = watcher->result();
        if (!path) {
            end(error);
            return;
        }
        m_env.shelve(*path);
        end(QString::number(count) + QStringLiteral(" Streifen zusammengefügt.") + m_stopped);
    });
    watcher->setFuture(QtConcurrent::run([taken = strips, folder, name]() mutable -> std::pair<std::optional<QString>, QString> {
        // The strips, the stitched page and its PNG form go before the
        // memory is given back.
        const MemoryReturn::PictureJob back;
        const QImage stitched = stitch(std::exchange(taken, {}));
        if (stitched.isNull())
            return {std::nullopt, QStringLiteral("Die Streifen konnten nicht zusammengefügt werden.")};
        const QByteArray png = PngWriter::encode(stitched);
        if (png.isEmpty())
            return {std::nullopt, QStringLiteral("PNG konnte nicht gespeichert werden.")};
        const std::optional<QString> path = CaptureFiles::saveNew(folder, name, png);
        if (!path)
            return {std::nullopt, QStringLiteral("Datei konnte nicht geschrieben werden.")};
        return {path, QString()};
    }));
}

void ScrollingCapture::end(const QString& message)
{
    m_wait->stop();
    m_strips.clear();
    m_pictures.reset();
    setMessage(message);
    if (m_running) {
        m_running = false;
        Q_EMIT runningChanged(false);
    }
}
