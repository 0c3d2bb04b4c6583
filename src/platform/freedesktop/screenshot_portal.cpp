#include "platform/freedesktop/screenshot_portal.h"

#include "platform/freedesktop/portal_calls.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcPortalShot, "ch.tarnwick.quellix.capture")

namespace {

const QString interface = QStringLiteral("org.freedesktop.portal.Screenshot");

} // namespace

PortalScreenshotTool::PortalScreenshotTool(QObject* parent)
    : QObject(parent), m_calls(new PortalCalls(interface, QStringLiteral("quellix_shot"), this))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_missing = true;
        return;
    }
    // The portal often starts after the programs of a login: when it comes,
    // it is asked again.
    // A new owner may also take the name over from one that had no such
    // interface.
    auto* watcher = new QDBusServiceWatcher(PortalCalls::service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (!owner.isEmpty())
                    probe({}, PortalCalls::newOwnerTries);
            });
    probe({});
}

void PortalScreenshotTool::probe(std::function<void(bool)> then, int tries)
{
    // Whether the desktop carries the interface at all, without waiting.
    m_calls->propertiesOnceThere(tries, [this, then = std::move(then)](const QVariantMap&, const QString& error) {
        if (!error.isEmpty() && !m_missing)
            qCInfo(lcPortalShot).noquote() << "no screenshot portal:" << error;
        m_missing = !error.isEmpty();
        m_known = true;
        if (then)
            then(!m_missing);
    });
}

bool PortalScreenshotTool::available() const { return !m_missing; }

void PortalScreenshotTool::recheck(std::function<void(bool)> then)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        then(false);
        return;
    }
    if (m_known && !m_missing) {
        then(true);
        return;
    }
    probe(std::move(then));
}

void PortalScreenshotTool::take(const CapturePlan::ScreenshotRequest& request, std::function<void(Answer)> done)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        done(Answer{});
        return;
    }
    if (m_missing || !m_known) {
        // Missing before is no answer for now: a portal may have come since;
        // one not asked yet is asked first.
        probe([this, request, done = std::move(done)](bool present) mutable {
            if (present)
                take(request, std::move(done));
            else
                done(Answer{});
        });
        return;
    }
    const bool interactive = request.mode != CaptureMode::screen;
    Pending pending{std::move(done), interactive};
    const QVariantMap options{{QStringLiteral("modal"), true}, {QStringLiteral("interactive"), interactive}};
    m_calls->request(QStringLiteral("Screenshot"), {QString()}, options,
                     [this, pending](uint response, const QVariantMap& results) { answer(pending, response, results); });
}

void PortalScreenshotTool::pickColor(std::function<void(ColorPick)> done)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        done(ColorPick{});
        return;
    }
    if (m_missing || !m_known) {
        probe([this, done = std::move(done)](bool present) mutable {
            if (present)
                pickColor(std::move(done));
            else
                done(ColorPick{});
        });
        return;
    }
    m_calls->request(QStringLiteral("PickColor"), {QString()}, {}, [done](uint response, const QVariantMap& results) {
        // Only 1 is the user's own cancel: 2 is a portal (or backend) that
        // could not pick at all, and a refused call reads as 2 too.
        if (response == 1) {
            done(ColorPick{ColorPick::Status::cancelled});
            return;
        }
        const QVariant color = results.value(QStringLiteral("color"));
        double rgb[3] = {-1, -1, -1};
        if (response == 0 && color.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto arg = qvariant_cast<QDBusArgument>(color);
            if (arg.currentType() == QDBusArgument::StructureType) {
                arg.beginStructure();
                for (double& c : rgb) {
                    if (!arg.atEnd())
                        arg >> c;
                }
                arg.endStructure();
            }
        }
        // Anything but three numbers is no colour.
        if (std::any_of(std::begin(rgb), std::end(rgb), [](double c) { return !std::isfinite(c) || c < 0; })) {
            done(ColorPick{});
            return;
        }
        done(ColorPick{ColorPick::Status::picked, rgb[0], rgb[1], rgb[2]});
    });
}

void PortalScreenshotTool::answer(Pending pending, uint response, const QVariantMap& results)
{
    if (response == 1) {
        pending.done(Answer{Answer::Status::cancelled, {}, false});
        return;
    }
    const QString uri = results.value(QStringLiteral("uri")).toString();
    if (response != 0 || uri.isEmpty()) {
        pending.done(Answer{});
        return;
    }
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QImage>>::finished, this, [watcher, pending] {
        watcher->deleteLater();
        const std::optional<QImage> image = watcher->result();
        if (!image) {
            pending.done(Answer{});
            return;
        }
        pending.done(Answer{Answer::Status::taken, Frozen{*image, QRect(QPoint(0, 0), image->size())}, pending.interactive});
    });
    watcher->setFuture(QtConcurrent::run([uri] { return readAndRemove(uri); }));
}

std::optional<QImage> PortalScreenshotTool::readAndRemove(const QString& uri)
{
    const QUrl url(uri);
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels)
        return std::nullopt;
    reader.setAllocationLimit(int(maxPixels * 4 / (1024 * 1024)) + 1);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QFile::remove(path);
    return image.convertToFormat(QImage::Format_RGB32);
}
