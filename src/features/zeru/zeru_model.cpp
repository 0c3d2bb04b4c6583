#include "features/zeru/zeru_model.h"

#include "core/memory_return.h"
#include "features/island/rules/brisko_lines.h"
#include "features/zeru/rules/zeru_rules.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>

using namespace ZeruEngine;

namespace {

/// Runs one engine call per file in order; the first failure ends it.
/// `keepWritten`: the files written before a failure stay listed.
template <class F>
ZeruModel::Work each(F call, bool keepWritten = false)
{
    return [call, keepWritten](const QList<QUrl>& files, const Cancel& cancel) {
        ZeruModel::Outcome out;
        for (const QUrl& file : files) {
            const Result<QUrl> r = call(file, cancel);
            if (!r.ok()) {
                if (!keepWritten)
                    out.results.clear();
                out.error = r.error();
                return out;
            }
            out.results.append(r.value());
        }
        return out;
    };
}

} // namespace

ZeruModel::ZeruModel(Services& services, QObject* parent)
    : QObject(parent), m_services(services), m_quitting(std::make_shared<Cancel>(false))
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const std::shared_ptr<Cancel> quitting = m_quitting;
        connect(app, &QCoreApplication::aboutToQuit, this, [quitting] { quitting->store(true); });
    }
}

ZeruModel::~ZeruModel() { m_quitting->store(true); }


void ZeruModel::setFiles(const QList<QUrl>& files)
{
    if (m_files == files)
        return;
    m_files = files;
    Q_EMIT filesChanged();
}

void ZeruModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void ZeruModel::setResults(const QList<QUrl>& results)
{
    if (m_results == results)
        return;
    m_results = results;
    Q_EMIT resultsChanged();
}

void ZeruModel::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void ZeruModel::setShowTools(bool show)
{
    if (m_showTools == show)
        return;
    m_showTools = show;
    Q_EMIT showToolsChanged();
}

QSet<Kind> ZeruModel::kinds() const { return ZeruRules::kinds(m_files); }

void ZeruModel::say(const QString& line)
{
    if (!line.isEmpty())
        m_services.say(line);
}

void ZeruModel::load(const QList<QUrl>& dropped)
{
    const QList<QUrl> taken = ZeruRules::convertible(dropped);
    setFiles(taken);
    setResults({});
    const QString error = ZeruRules::loadError(dropped, taken);
    setError(error);
    say(error.isEmpty() ? BriskoLines::zeruOffer(taken.size()) : error);
}

void ZeruModel::move(qsizetype from, qsizetype to) { setFiles(ZeruRules::swapped(m_files, from, to)); }

void ZeruModel::sortByName() { setFiles(ZeruRules::sortedByName(m_files, QLocale())); }

void ZeruModel::revealResults()
{
    if (!m_results.isEmpty())
        m_services.reveal(m_results);
}

void ZeruModel::clear()
{
    setFiles({});
    setResults({});
    setError({});
    setBusy(false);
}

void ZeruModel::perform(Work work)
{
    setBusy(true);
    setError({});
    const quint64 run = ++m_run;
    const QList<QUrl> files = m_files;
    const std::shared_ptr<Cancel> cancel = m_quitting;
    QPointer<ZeruModel> self(this);
    QThreadPool::globalInstance()->start([work = std::move(work), files, cancel, self, run] {
        const Outcome outcome = work(files, *cancel);
        if (cancel->load())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, run, outcome] {
                if (self)
                    self->finish(run, outcome);
            },
            Qt::QueuedConnection);
    });
}

void ZeruModel::finish(quint64 run, const Outcome& outcome)
{
    // A conversion that a newer one has replaced (the panel was closed and
    // new files dropped meanwhile) must not report over the newer's state.
    MemoryReturn::jobEnded();
    if (run != m_run)
        return;
    setBusy(false);
    setResults(outcome.results);
    setError(outcome.error);
    say(ZeruRules::finishLine(!outcome.error.isEmpty(), outcome.results.size()));
}

void ZeruModel::crop(Ratio ratio)
{
    perform(each([ratio](const QUrl& f, const Cancel&) { return ZeruEngine::crop(f, ratio); }));
}

void ZeruModel::stripMetadata()
{
    perform(each([](const QUrl& f, const Cancel&) { return ZeruEngine::stripMetadata(f); }));
}

void ZeruModel::shrink(double underMB)
{
    perform(each([underMB](const QUrl& f, const Cancel&) { return ZeruEngine::shrink(f, underMB); }));
}

void ZeruModel::upscaleImages(int factor)
{
    perform(each([factor](const QUrl& f, const Cancel&) { return ZeruEngine::upscaleImage(f, factor); }));
}

void ZeruModel::convert(ImageFormat format)
{
    perform(each([format](const QUrl& f, const Cancel&) { return ZeruEngine::convert(f, format); }));
}

void ZeruModel::makePDF()
{
    perform([](const QList<QUrl>& files, const Cancel&) {
        const Result<QUrl> r = ZeruEngine::makePDF(files);
        return r.ok() ? Outcome{{r.value()}, {}} : Outcome{{}, r.error()};
    });
}

void ZeruModel::splitPDF()
{
    perform([](const QList<QUrl>& files, const Cancel&) {
        Outcome out;
        for (const QUrl& file : files) {
            const auto r = ZeruEngine::splitPDF(file);
            if (!r.ok())
                return Outcome{{}, r.error()};
            out.results += r.value();
        }
        return out;
    });
}

void ZeruModel::preset(Preset preset)
{
    switch (preset) {
    case Preset::webImage:
        perform(each([](const QUrl& f, const Cancel&) { return ZeruEngine::jpeg(f, 2000, QStringLiteral("Web"), 0.8); }));
        break;
    case Preset::sendImage:
        perform(each([](const QUrl& f, const Cancel&) { return ZeruEngine::jpeg(f, 1600, QStringLiteral("Senden"), 0.7); }));
        break;
    case Preset::printPDF:
        makePDF();
        break;
    }
}

void ZeruModel::joinVideos()
{
    perform([](const QList<QUrl>& files, const Cancel& cancel) {
        const Result<QUrl> r = ZeruEngine::joinVideos(files, &cancel);
        return r.ok() ? Outcome{{r.value()}, {}} : Outcome{{}, r.error()};
    });
}

void ZeruModel::upscaleVideos()
{
    perform(each([](const QUrl& f, const Cancel& cancel) { return ZeruEngine::upscaleVideo(f, &cancel); }, true));
}

void ZeruModel::exportMedia(MediaTarget target, std::optional<double> start, std::optional<double> end)
{
    perform(each([target, start, end](const QUrl& f, const Cancel& cancel) {
        return ZeruEngine::exportMedia(f, target, start, end, &cancel);
    }, true));
}
