#include "features/today/rules/today_data.h"

#include "kit/json_codec.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

const char* const kCardNames[] = {"tasks", "focus", "note", "events"};
const char* const kCardTitles[] = {"Aufgaben", "Fokus", "Notiz", "Termine"};

constexpr qint64 kPruneSeconds = 604800;

/// The canonical 36-character form in either case; braces, URNs and other
/// forms QUuid would take are refused.
std::optional<QUuid> decodeUuid(const QJsonValue& json)
{
    if (!json.isString())
        return std::nullopt;
    const QString text = json.toString();
    if (text.size() != 36)
        return std::nullopt;
    for (int i = 0; i < 36; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        const bool dashSlot = i == 8 || i == 13 || i == 18 || i == 23;
        if (dashSlot ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QJsonValue encodeDate(const QDateTime& date) { return JsonDate::encode(date); }

/// A date read from the file counts to the whole second, as it was written.
std::optional<QDateTime> decodeDate(const QJsonValue& json)
{
    auto date = JsonDate::decode(json);
    if (date)
        date->setTime(QTime(date->time().hour(), date->time().minute(), date->time().second()));
    return date;
}

std::optional<std::optional<QDateTime>> optionalDate(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::optional<QDateTime>();
    auto date = decodeDate(v);
    if (!date)
        return std::nullopt;
    return std::optional<QDateTime>(*date);
}

std::optional<QList<TodayData::Card>> decodeCards(const QJsonValue& json)
{
    if (!json.isArray())
        return std::nullopt;
    QList<TodayData::Card> out;
    const QJsonArray array = json.toArray();
    for (const QJsonValue& v : array) {
        const auto card = v.isString() ? TodayData::Card::fromRawValue(v.toString()) : std::nullopt;
        if (!card)
            return std::nullopt;
        out << *card;
    }
    return out;
}

/// A whole number within the range a double holds exactly; anything larger
/// (1e300) is no count of minutes.
std::optional<qint64> decodeInteger(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    constexpr double limit = 9007199254740992.0; // 2^53
    if (!(d >= -limit && d <= limit) || d != std::trunc(d))
        return std::nullopt;
    return static_cast<qint64>(d);
}

template <class T>
std::optional<QList<T>> decodeList(const QJsonValue& json)
{
    if (!json.isArray())
        return std::nullopt;
    QList<T> out;
    const QJsonArray array = json.toArray();
    for (const QJsonValue& v : array) {
        auto item = T::fromJson(v);
        if (!item)
            return std::nullopt;
        out << std::move(*item);
    }
    return out;
}

} // namespace

// ---- TaskItem ---------------------------------------------------------------

TaskItem::TaskItem(QString title_, QDateTime created_)
    : id(QUuid::createUuid()), title(std::move(title_)), created(std::move(created_))
{
}

QJsonValue TaskItem::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("created"), encodeDate(created));
    if (done)
        o.insert(QStringLiteral("done"), encodeDate(*done));
    if (remindAt)
        o.insert(QStringLiteral("remindAt"), encodeDate(*remindAt));
    if (notionPageID)
        o.insert(QStringLiteral("notionPageID"), *notionPageID);
    return o;
}

std::optional<TaskItem> TaskItem::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const auto id = decodeUuid(o.value(QStringLiteral("id")));
    const auto title = JsonField::required<QString>(o, QStringLiteral("title"));
    const auto created = o.contains(QStringLiteral("created")) ? decodeDate(o.value(QStringLiteral("created")))
                                                               : std::nullopt;
    const auto done = optionalDate(o, QStringLiteral("done"));
    const auto remindAt = optionalDate(o, QStringLiteral("remindAt"));
    std::optional<QString> page;
    const QJsonValue pageValue = o.value(QStringLiteral("notionPageID"));
    if (pageValue.isString())
        page = pageValue.toString();
    else if (!pageValue.isUndefined() && !pageValue.isNull())
        return std::nullopt;
    if (!id || !title || !created || !done || !remindAt)
        return std::nullopt;
    TaskItem task;
    task.id = *id;
    task.title = *title;
    task.created = *created;
    task.done = *done;
    task.remindAt = *remindAt;
    task.notionPageID = page;
    return task;
}

// ---- FocusEntry -------------------------------------------------------------

QJsonValue FocusEntry::toJson() const
{
    return QJsonObject{{QStringLiteral("day"), encodeDate(day)}, {QStringLiteral("minutes"), minutes}};
}

std::optional<FocusEntry> FocusEntry::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const auto day = o.contains(QStringLiteral("day")) ? decodeDate(o.value(QStringLiteral("day"))) : std::nullopt;
    const auto minutes = decodeInteger(o, QStringLiteral("minutes"));
    if (!day || !minutes)
        return std::nullopt;
    return FocusEntry{*day, *minutes};
}

// ---- TodayData::Card --------------------------------------------------------

const QList<TodayData::Card>& TodayData::Card::allCases()
{
    static const QList<Card> cases{tasks, focus, note, events};
    return cases;
}

std::optional<TodayData::Card> TodayData::Card::fromRawValue(const QString& raw)
{
    for (Card card : allCases()) {
        if (raw == QLatin1String(kCardNames[card]))
            return card;
    }
    return std::nullopt;
}

QString TodayData::Card::rawValue() const { return QString::fromLatin1(kCardNames[m_value]); }

QString TodayData::Card::title() const { return QString::fromUtf8(kCardTitles[m_value]); }

// ---- Rules ------------------------------------------------------------------

QString TodayData::cleanTitle(const QString& text)
{
    // QChar::isSpace is exactly Unicode's White_Space: the separators (Zs,
    // Zl, Zp), tab to carriage return and NEL.
    QString out;
    out.reserve(text.size());
    bool gap = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            gap = !out.isEmpty();
            continue;
        }
        if (gap)
            out += u' ';
        gap = false;
        out += c;
    }
    return out;
}

std::optional<TaskItem> TodayData::addTask(const QString& title, const QDateTime& now)
{
    const QString cleaned = cleanTitle(title);
    if (cleaned.isEmpty())
        return std::nullopt;
    TaskItem task(cleaned, now);
    tasks.append(task);
    return task;
}

void TodayData::toggle(const QUuid& id, const QDateTime& now)
{
    for (TaskItem& task : tasks) {
        if (task.id != id)
            continue;
        if (task.done) {
            task.done.reset();
        } else {
            task.done = now;
            task.remindAt.reset();
        }
        return;
    }
}

void TodayData::remind(const QUuid& id, const std::optional<QDateTime>& at)
{
    for (TaskItem& task : tasks) {
        if (task.id == id) {
            task.remindAt = at;
            return;
        }
    }
}

QList<TaskItem> TodayData::due(const QDateTime& now) const
{
    QList<TaskItem> out;
    for (const TaskItem& task : tasks) {
        if (!task.done && task.remindAt && *task.remindAt <= now)
            out << task;
    }
    return out;
}

void TodayData::addFocus(qint64 minutes, const QDateTime& on, const QTimeZone& zone)
{
    if (minutes <= 0)
        return;
    const QDateTime day = TodayDays::startOfDay(on, zone);
    for (FocusEntry& entry : focus) {
        if (TodayDays::sameDay(entry.day, day, zone)) {
            entry.minutes += minutes;
            return;
        }
    }
    focus.append(FocusEntry{day, minutes});
}

void TodayData::pruneOldDone(const QDateTime& now)
{
    tasks.removeIf([&now](const TaskItem& task) { return task.done && task.done->secsTo(now) > kPruneSeconds; });
}

QJsonValue TodayData::toJson() const
{
    QJsonArray taskArray;
    for (const TaskItem& task : tasks)
        taskArray.append(task.toJson());
    QJsonArray focusArray;
    for (const FocusEntry& entry : focus)
        focusArray.append(entry.toJson());
    QJsonArray cardArray;
    for (Card card : cards)
        cardArray.append(card.rawValue());
    QJsonArray hiddenArray;
    for (Card card : Card::allCases()) {
        if (hiddenCards.contains(card))
            hiddenArray.append(card.rawValue());
    }
    return QJsonObject{{QStringLiteral("tasks"), taskArray},         {QStringLiteral("note"), note},
                       {QStringLiteral("focus"), focusArray},        {QStringLiteral("cards"), cardArray},
                       {QStringLiteral("hiddenCards"), hiddenArray}, {QStringLiteral("focusMinutes"), focusMinutes}};
}

std::optional<TodayData> TodayData::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const auto tasks = decodeList<TaskItem>(o.value(QStringLiteral("tasks")));
    const auto note = JsonField::required<QString>(o, QStringLiteral("note"));
    const auto focus = decodeList<FocusEntry>(o.value(QStringLiteral("focus")));
    const auto cards = decodeCards(o.value(QStringLiteral("cards")));
    const auto hidden = decodeCards(o.value(QStringLiteral("hiddenCards")));
    const auto minutes = decodeInteger(o, QStringLiteral("focusMinutes"));
    if (!tasks || !note || !focus || !cards || !hidden || !minutes)
        return std::nullopt;
    TodayData data;
    data.tasks = *tasks;
    data.note = *note;
    data.focus = *focus;
    data.cards = *cards;
    data.hiddenCards = CardSet(hidden->begin(), hidden->end());
    data.focusMinutes = *minutes;
    return data;
}

// ---- Days -------------------------------------------------------------------

namespace TodayDays {

QDateTime startOfDay(const QDateTime& at, const QTimeZone& zone)
{
    return at.toTimeZone(zone).date().startOfDay(zone);
}

bool sameDay(const QDateTime& a, const QDateTime& b, const QTimeZone& zone)
{
    return a.toTimeZone(zone).date() == b.toTimeZone(zone).date();
}

} // namespace TodayDays
