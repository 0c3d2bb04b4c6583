#pragma once

#include "kit/export.h"

#include "features/downloads/rules/download_plan.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// One entry of the download list: the link, the chosen format, what the
/// list shows, and the action that stops the work behind it. Lives in
/// memory only. Main thread only.
class DownloadItem final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(qint64 bytes READ bytes WRITE setBytes NOTIFY bytesChanged)
public:
    struct State {
        enum class Kind { loading, done, failed, preparing, cancelled };
        Kind kind = Kind::preparing;
        /// `loading`: 0…1, absent while the size is unknown.
        std::optional<double> fraction;
        /// `done`: the file; `failed`: the German reason.
        QString text;

        static State loading(std::optional<double> f = std::nullopt) { return {Kind::loading, f, {}}; }
        static State done(const QString& file) { return {Kind::done, std::nullopt, file}; }
        static State failed(const QString& message) { return {Kind::failed, std::nullopt, message}; }
        static State preparing() { return {Kind::preparing, std::nullopt, {}}; }
        static State cancelled() { return {Kind::cancelled, std::nullopt, {}}; }
        friend bool operator==(const State&, const State&) = default;
    };

    DownloadItem(QUrl link, DownloadFormat format, QObject* parent = nullptr);

    /// The title before the downloader names one: the link's file (its last
    /// path segment, decoded), else its host, else the whole link. A failed
    /// download keeps it, so two failures from one server stay apart.
    static QString titleOf(const QUrl& link);

    QUuid id() const { return m_id; }
    QUrl link() const { return m_link; }
    DownloadFormat format() const { return m_format; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    State state() const { return m_state; }
    void setState(const State& state);
    qint64 bytes() const { return m_bytes; }
    void setBytes(qint64 bytes);
    /// While loading or preparing.
    bool active() const;

    /// Stops the work behind the item; set by the road that started it.
    std::function<void()> cancelAction;

signals:
    void titleChanged();
    void stateChanged();
    void bytesChanged();

private:
    const QUuid m_id = QUuid::createUuid();
    const QUrl m_link;
    const DownloadFormat m_format;
    QString m_title;
    State m_state;
    qint64 m_bytes = 0;
};

QUELLIX_EXPORT_END
