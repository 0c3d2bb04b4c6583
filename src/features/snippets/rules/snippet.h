#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// One text snippet: typing `trigger` anywhere turns it into `text`.
/// Pure value; any thread.
struct Snippet {
    QUuid id = QUuid::createUuid();
    /// What the user types, ";adr".
    QString trigger;
    /// The replacement; may hold the placeholders of SnippetRules::expand.
    QString text;

    /// {"id": upper-case UUID, "trigger", "text"}; all three are required.
    QJsonValue toJson() const;
    static std::optional<Snippet> fromJson(const QJsonValue& json);

    friend bool operator==(const Snippet&, const Snippet&) = default;
};

/// The rules every trigger and expansion follows. Pure; any thread.
namespace SnippetRules {

inline constexpr char16_t prefix = u';';
/// Characters, the prefix included.
inline constexpr int maxTriggerLength = 24;

/// User-perceived characters (an "ä" written as a plus a combining mark counts once).
qsizetype characterCount(const QString& text);

/// Starts with ";", has 2 to 24 characters, no whitespace or line break,
/// and a letter or digit after the ";".
bool isValid(const QString& trigger);

/// The first trigger of `snippets` (leaving out the one with id `ignoring`)
/// that equals `trigger`, begins with it or is its beginning; typing the
/// longer one would otherwise expand the shorter one. Nothing when none.
std::optional<QString> conflict(const QString& trigger, const QList<Snippet>& snippets, const std::optional<QUuid>& ignoring = std::nullopt);

/// `text` with every "{datum}" (dd.MM.yyyy), "{zeit}" (HH:mm) and
/// "{wochentag}" (the full weekday name in `locale`) replaced by `now` in
/// `timeZone`. Other braces stay as they are.
QString expand(const QString& text, const QDateTime& now, const QLocale& locale, const QTimeZone& timeZone);

/// A stored list as it may be used: in order, each snippet whose trigger is
/// valid and collides with none kept before it. `dropped` receives the
/// triggers that were left out.
QList<Snippet> usable(const QList<Snippet>& stored, QStringList* dropped = nullptr);

} // namespace SnippetRules

QUELLIX_EXPORT_END
