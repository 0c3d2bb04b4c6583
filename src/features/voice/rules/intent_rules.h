#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The desktop intents (`quellix --intent …`, the session bus): their
/// names, parameter checks and the sentences they answer with. Pure; any
/// thread.
namespace IntentRules {

inline constexpr char serviceName[] = "ch.tarnwick.quellix";
inline constexpr char objectPath[] = "/ch/tarnwick/quellix";
inline constexpr char interfaceName[] = "ch.tarnwick.quellix.Intents";
/// The D-Bus error name of a refused argument; its message is German.
inline constexpr char invalidArgs[] = "ch.tarnwick.quellix.Error.InvalidArgs";
/// The D-Bus error name of an intent whose work failed (the assistant could
/// not answer); its message is the German reason.
inline constexpr char failedName[] = "ch.tarnwick.quellix.Error.Failed";

inline constexpr qint64 minTimerMinutes = 1;
inline constexpr qint64 maxTimerMinutes = 600;
inline constexpr qsizetype maxTitleLength = 500;
inline constexpr qsizetype maxQuestionLength = 4000;
/// A reminder or appointment further out than a year is refused.
inline constexpr qint64 maxOffsetMinutes = 366 * 24 * 60;

/// Nothing when the value may be used, else the German reason.
std::optional<QString> checkTimerMinutes(qint64 minutes);
std::optional<QString> checkTitle(const QString& title);
std::optional<QString> checkQuestion(const QString& question);
std::optional<QString> checkRemindMinutes(qint64 minutes);
std::optional<QString> checkEventMinutes(qint64 minutes);

/// An ISO 8601 local date and time ("2026-12-24T18:00"); nothing otherwise.
std::optional<QDateTime> parseStart(const QString& text);

QString timerDialog(qint64 minutes);
/// The title as the user gave it; the reminder sentence from 1 minute on.
QString taskDialog(const QString& title, qint64 remindInMinutes);
QString blankTaskDialog();
QString focusDialog(qint64 focusMinutes);
QString eventDialog(const QString& title, const QString& start, bool notion);

/// `savedUnconfirmed`: handed to the clipboard, which could not be asked back.
enum class ScreenshotResult { saved, savedUnconfirmed, savedNotCopied, cancelled, notAllowed, failed };
QString screenshotDialog(ScreenshotResult result);

} // namespace IntentRules

QUELLIX_EXPORT_END
