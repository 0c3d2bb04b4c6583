#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One remembered clipboard entry. Value type; any thread.
struct ClipItem {
    enum class Kind { text, image, file };

    QUuid id;
    Kind kind = Kind::text;
    /// The copied text; for an image a label with its size; for files their
    /// paths, one per line (for showing and searching only).
    QString text;
    QDateTime date;
    bool pinned = false;
    /// For files: the paths exactly as copied. Names may end in blanks or
    /// hold line feeds, so the joined text cannot give them back.
    QStringList paths;

    ClipItem() = default;
    /// A new entry with a fresh id.
    ClipItem(Kind kind, QString text, QDateTime date, bool pinned);

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFrom(const QString& raw);

    /// What a list row shows: the first non-empty line, cut to 120
    /// characters ("…" included) at a character boundary.
    QString preview() const;
    static constexpr int previewLength = 120;
    /// The preview as a row of one line shows it: ended with " …" where the
    /// text goes on past that line, so that it does not read as the whole.
    QString rowText() const;

    /// The record of the pinned-texts file: "id", "kind", "text", "date",
    /// "pinned". Every key is required; extra keys are ignored.
    QJsonValue toJson() const;
    static std::optional<ClipItem> fromJson(const QJsonValue& json);

    friend bool operator==(const ClipItem& a, const ClipItem& b)
    {
        return a.id == b.id && a.kind == b.kind && a.text == b.text && a.date == b.date && a.pinned == b.pinned
            && a.paths == b.paths;
    }
    friend bool operator!=(const ClipItem& a, const ClipItem& b) { return !(a == b); }
};

QUELLIX_EXPORT_END
