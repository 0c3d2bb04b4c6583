#pragma once

#include "kit/export.h"

#include "kit/raw_enum.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One of the user's quick-tool favourites: an application, a file or folder,
/// or a named shortcut. Pure value; any thread.
struct FavoriteToolAction {
    enum class Kind { application, file, shortcut };

    QUuid id;
    QString title;
    Kind kind = Kind::application;
    /// For applications and files the absolute path; for shortcuts the name.
    QString target;

    /// {"id": upper-case UUID text, "kind", "target", "title"}.
    QJsonValue toJson() const;
    /// All four keys are required and the kind must be one of the three;
    /// unknown keys are ignored.
    static std::optional<FavoriteToolAction> fromJson(const QJsonValue& json);

    friend bool operator==(const FavoriteToolAction&, const FavoriteToolAction&) = default;
};

template <>
struct RawNames<FavoriteToolAction::Kind> {
    static constexpr std::array<const char*, 3> names{"application", "file", "shortcut"};
};

/// The list rules of the favourites store.
namespace FavoriteList {

/// The most favourites the add operations allow.
constexpr qsizetype limit = 16;

/// Whether another favourite may be added to a list of this length.
inline bool canAdd(qsizetype count) { return count < limit; }

/// The list with the favourite of this id swapped with the one `offset`
/// places further; nothing when there is no such favourite or the other
/// place lies outside the list.
std::optional<QList<FavoriteToolAction>> moved(const QList<FavoriteToolAction>& list, const QUuid& id, int offset);

/// The list without every favourite of this id.
QList<FavoriteToolAction> removed(const QList<FavoriteToolAction>& list, const QUuid& id);

} // namespace FavoriteList

QUELLIX_EXPORT_END
