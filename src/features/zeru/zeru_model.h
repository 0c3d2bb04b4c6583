#pragma once

#include "kit/export.h"

#include "features/zeru/rules/zeru_types.h"
#include "features/zeru/service/zeru_engine.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// The converter's state and its one entry for every conversion: the files
/// waiting, whether a conversion runs, the last results and error, and
/// whether the panel shows its tools. Every conversion runs the engine over
/// the waiting files on a worker thread and reports back here; results are
/// new files beside the sources. Main thread only.
class ZeruModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QUrl> files READ files WRITE setFiles NOTIFY filesChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(QList<QUrl> results READ results WRITE setResults NOTIFY resultsChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool showTools READ showTools WRITE setShowTools NOTIFY showToolsChanged)
public:
    /// What the model reaches outside itself.
    /// What the converter asks of the program around it.
    class Services {
    public:
        virtual ~Services() = default;
        /// Says a line in the mascot's voice.
        virtual void say(const QString& line) = 0;
        /// Shows files selected in the file manager.
        virtual void reveal(const QList<QUrl>& files) = 0;
    };

    /// The services outlive the model.
    explicit ZeruModel(Services& services, QObject* parent = nullptr);
    ~ZeruModel() override;
    /// The program's model, created on first use (by the composition root,
    /// src/app/).
    static ZeruModel& shared();

    QList<QUrl> files() const { return m_files; }
    void setFiles(const QList<QUrl>& files);
    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    QList<QUrl> results() const { return m_results; }
    void setResults(const QList<QUrl>& results);
    /// The last message for the user; empty when there is none.
    QString error() const { return m_error; }
    void setError(const QString& error);
    bool showTools() const { return m_showTools; }
    void setShowTools(bool show);
    /// The kinds of the waiting files.
    QSet<ZeruEngine::Kind> kinds() const;

    /// Takes the convertible ones of dropped files; the mascot offers them.
    void load(const QList<QUrl>& dropped);
    /// Exchanges two files when both indices are valid.
    void move(qsizetype from, qsizetype to);
    void sortByName();
    void revealResults();
    /// The panel's close and "Fertig": files, results and error cleared,
    /// busy false. A conversion still running is not stopped; it reports
    /// into the cleared state unless a newer one has started.
    void clear();

    // Conversions of every waiting file; each returns at once.
    void crop(ZeruEngine::Ratio ratio);
    void stripMetadata();
    void shrink(double underMB);
    void upscaleImages(int factor);
    void convert(ZeruEngine::ImageFormat format);
    void makePDF();
    void splitPDF();
    void preset(ZeruEngine::Preset preset);
    void joinVideos();
    void upscaleVideos();
    /// Every file to the target; with a start or an end, the cut range.
    void exportMedia(ZeruEngine::MediaTarget target, std::optional<double> start = std::nullopt,
                     std::optional<double> end = std::nullopt);

    /// What a conversion gives back: the files written and, on failure, the
    /// German sentence.
    struct Outcome {
        QList<QUrl> results;
        QString error;
    };
    /// Work over the files taken at the start; runs on a worker thread.
    using Work = std::function<Outcome(const QList<QUrl>& files, const ZeruEngine::Cancel& cancel)>;
    /// Starts work over the waiting files in the background.
    void perform(Work work);

Q_SIGNALS:
    void filesChanged();
    void busyChanged();
    void resultsChanged();
    void errorChanged();
    void showToolsChanged();

private:
    void finish(quint64 run, const Outcome& outcome);
    void say(const QString& line);

    Services& m_services;
    QList<QUrl> m_files;
    bool m_busy = false;
    QList<QUrl> m_results;
    QString m_error;
    bool m_showTools = false;
    /// Numbers the conversions: only the newest may report.
    quint64 m_run = 0;
    /// Set when the program ends, so that a long export stops at its next frame.
    std::shared_ptr<ZeruEngine::Cancel> m_quitting;
};

QUELLIX_EXPORT_END
