#pragma once

#include "kit/export.h"

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// A registry of named layout probes: one rectangle each, with the area it
/// belongs to, an optional edge and an inset. Nothing in the program records
/// probes yet; the records and their JSON form are what exists. Main thread.
class GridProbes final : public QObject {
    Q_OBJECT
public:
    enum class Kind { area, probe };

    struct Probe {
        Kind kind = Kind::probe;
        QString name;
        QString area;
        std::optional<QString> edge;
        double inset = 0;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;

        bool operator==(const Probe&) const = default;

        /// The JSON object; "edge" is left out when there is none.
        QJsonValue toJson() const;
        /// Every key but "edge" is required and must have its JSON type;
        /// "edge" may be missing or null; other keys are ignored.
        static std::optional<Probe> fromJson(const QJsonValue& json);
        /// The object as compact text with the keys in field order.
        QByteArray encoded() const;
    };

    explicit GridProbes(QObject* parent = nullptr) : QObject(parent) {}

    QMap<QString, Probe> probes() const { return m_probes; }
    void setProbes(const QMap<QString, Probe>& probes);
    QMap<QString, QUuid> owners() const { return m_owners; }
    void setOwners(const QMap<QString, QUuid>& owners);

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString& raw);

Q_SIGNALS:
    void probesChanged();
    void ownersChanged();

private:
    QMap<QString, Probe> m_probes;
    QMap<QString, QUuid> m_owners;
};

QUELLIX_EXPORT_END
