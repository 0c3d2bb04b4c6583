// The Notion rules: property mapping, request bodies, answer readers, error
// texts, Notion dates and the merge of pulled pages into the task list,
// including the local changes that must survive a pull.

#include "features/notion/rules/notion_kit.h"
#include "features/notion/rules/notion_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using NotionKit::Mapping;
using Done = NotionKit::Mapping::Done;

Q_DECLARE_METATYPE(std::optional<Mapping::Done>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QTimeZone zurich("Europe/Zurich");

QDateTime utc(const char* iso) { return QDateTime::fromString(QLatin1String(iso), Qt::ISODate); }

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

/// A database object from "name:type" pairs; status options after a '|'.
QByteArray database(const QStringList& properties)
{
    QJsonObject props;
    for (const QString& p : properties) {
        const QStringList parts = p.split(QLatin1Char(':'));
        QJsonObject property{{QStringLiteral("type"), parts.value(1).section(QLatin1Char('|'), 0, 0)}};
        const QStringList options = parts.value(1).section(QLatin1Char('|'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!options.isEmpty()) {
            QJsonArray list;
            for (const QString& o : options)
                list.append(QJsonObject{{QStringLiteral("name"), o}});
            property.insert(QStringLiteral("status"), QJsonObject{{QStringLiteral("options"), list}});
        }
        props.insert(parts.value(0), property);
    }
    return json({{QStringLiteral("properties"), props}});
}

const Mapping tasksMapping{QStringLiteral("Name"), QStringLiteral("Fällig"), Done::checkbox(QStringLiteral("Erledigt"))};

TaskItem linked(const QString& title, const QString& page, const QDateTime& created)
{
    TaskItem t(title, created);
    t.notionPageID = page;
    return t;
}

} // namespace

class TestNotionRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mapping_data()
    {
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("date");
        QTest::addColumn<std::optional<Mapping::Done>>("done");
        const auto none = std::optional<QString>();
        const auto noDone = std::optional<Mapping::Done>();
        QTest::newRow("name, due, checkbox") << QStringList{"Name:title", "Fällig:date", "Erledigt:checkbox"} << "Name"
                                             << std::optional<QString>("Fällig")
                                             << std::optional(Done::checkbox("Erledigt"));
        QTest::newRow("title and date only") << QStringList{"Titel:title", "Datum:date"} << "Titel"
                                             << std::optional<QString>("Datum") << noDone;
        QTest::newRow("date word order beats name order")
            << QStringList{"T:title", "Datum:date", "Fällig am:date"} << "T" << std::optional<QString>("Fällig am") << noDone;
        QTest::newRow("no date word: first in code point order")
            << QStringList{"T:title", "Geplant:date", "Erstellt:date", "erledigt:date"} << "T"
            << std::optional<QString>("Erstellt") << noDone;
        QTest::newRow("checkbox done word") << QStringList{"T:title", "Archiv:checkbox", "Erledigt:checkbox"} << "T" << none
                                            << std::optional(Done::checkbox("Erledigt"));
        QTest::newRow("checkbox first sorted") << QStringList{"T:title", "B:checkbox", "A:checkbox"} << "T" << none
                                               << std::optional(Done::checkbox("A"));
        QTest::newRow("checkbox beats status")
            << QStringList{"T:title", "Status:status|Offen,Erledigt", "Haken:checkbox"} << "T" << none
            << std::optional(Done::checkbox("Haken"));
        QTest::newRow("status english") << QStringList{"T:title", "S:status|Not started,In progress,Done"} << "T" << none
                                        << std::optional(Done::status("S", "Done", QString("Not started")));
        QTest::newRow("status german")
            << QStringList{"T:title", "S:status|Nicht begonnen,In Bearbeitung,Erledigt"} << "T" << none
            << std::optional(Done::status("S", "Erledigt", QString("Nicht begonnen")));
        QTest::newRow("status without words: last and first")
            << QStringList{"T:title", "S:status|Eins,Zwei,Drei"} << "T" << none
            << std::optional(Done::status("S", "Drei", QString("Eins")));
        QTest::newRow("single option has no open") << QStringList{"T:title", "S:status|Fertig"} << "T" << none
                                                   << std::optional(Done::status("S", "Fertig", std::nullopt));
        QTest::newRow("'Not done' before 'Done' is taken as done")
            << QStringList{"T:title", "S:status|Not done,Done"} << "T" << none
            << std::optional(Done::status("S", "Not done", std::nullopt));
        QTest::newRow("status without options") << QStringList{"T:title", "S:status"} << "T" << none << noDone;
    }
    void mapping()
    {
        QFETCH(QStringList, properties);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, date);
        QFETCH(std::optional<Mapping::Done>, done);
        const auto m = NotionKit::mapping(database(properties));
        QVERIFY(m);
        QCOMPARE(m->title, title);
        QCOMPARE(m->date, date);
        QVERIFY(m->done == done);
    }

    void mappingNeedsTitleAndObjects()
    {
        QVERIFY(!NotionKit::mapping(database({"Datum:date"})));
        QVERIFY(!NotionKit::mapping("not json"));
        QVERIFY(!NotionKit::mapping(R"({"properties":{"Name":{"type":"title"},"x":3}})"));
        QVERIFY(NotionKit::mapping(R"({"properties":{"Name":{"type":"title"},"x":{}}})"));
    }

    void storedTargetForm()
    {
        const NotionTarget target{{"tasks-db", "Aufgaben"},
                                  {"Name", std::nullopt, Done::status("Status", "Erledigt", std::nullopt)}};
        const QByteArray stored = QJsonDocument(target.toJson().toObject()).toJson(QJsonDocument::Compact);
        QCOMPARE(stored, QByteArray(R"({"database":{"id":"tasks-db","title":"Aufgaben"},)"
                                    R"("mapping":{"done":{"status":{"done":"Erledigt","property":"Status"}},"title":"Name"}})"));
        QCOMPARE(NotionTarget::fromJson(QJsonDocument::fromJson(stored).object()), target);
        const auto checkbox = NotionTarget::fromJson(QJsonDocument::fromJson(
            R"({"database":{"id":"d","title":"T"},"mapping":{"title":"N","date":"D","done":{"checkbox":{"_0":"E"}}}})").object());
        QVERIFY(checkbox && checkbox->mapping.done == Done::checkbox("E") && checkbox->mapping.date == QString("D"));
        // A done object with both or neither key does not load.
        QVERIFY(!NotionTarget::fromJson(QJsonDocument::fromJson(
            R"({"database":{"id":"d","title":"T"},"mapping":{"title":"N","done":{"checkbox":{"_0":"E"},"status":{}}}})").object()));
        QVERIFY(!NotionTarget::fromJson(QJsonDocument::fromJson(
            R"({"database":{"id":"d","title":"T"},"mapping":{"title":"N","done":{}}})").object()));
    }

    void parseDatabases()
    {
        const QByteArray answer = R"({"results":[
            {"object":"page","id":"p1","title":[{"plain_text":"Seite"}]},
            {"object":"database","id":"db1","title":[{"plain_text":"Auf"},{"plain_text":"gaben"},{"type":"x"}]},
            {"object":"database","id":"db2","title":[]},
            {"object":"database","id":7,"title":[]},
            {"object":"database","id":"db3"}]})";
        const QList<NotionKit::Database> expected{{"db1", "Aufgaben"}, {"db2", "Ohne Titel"}, {"db3", "Ohne Titel"}};
        QCOMPARE(NotionKit::parseDatabases(answer), expected);
        QVERIFY(NotionKit::parseDatabases("[]").isEmpty());
        QVERIFY(NotionKit::parseDatabases(R"({"results":{}})").isEmpty());
    }

    void pageIDAndSafeIds()
    {
        QCOMPARE(NotionKit::pageID(R"({"object":"page","id":"page-1"})"), QString("page-1"));
        QVERIFY(!NotionKit::pageID(R"({"object":"page"})"));
        QVERIFY(!NotionKit::pageID(R"({"id":5})"));
        QVERIFY(NotionKit::isSafeId("1f2e-ab34"));
        QVERIFY(!NotionKit::isSafeId("../users"));
        QVERIFY(!NotionKit::isSafeId("a/b"));
        QVERIFY(!NotionKit::isSafeId("a?b"));
        QVERIFY(!NotionKit::isSafeId(""));
        QVERIFY(!NotionKit::isSafeId(QString(65, 'a')));
    }

    void errorMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("400 validation") << 400 << QByteArray(R"({"code":"validation_error"})")
                                        << "Notion hat die Daten abgelehnt (Eigenschaften passen nicht).";
        QTest::newRow("400 other code") << 400 << QByteArray(R"({"code":"invalid_json"})") << "Notion antwortet mit Fehler 400.";
        QTest::newRow("400 unreadable") << 400 << QByteArray("<html>") << "Notion antwortet mit Fehler 400.";
        QTest::newRow("401 whatever the body") << 401 << QByteArray(R"({"code":"validation_error"})")
                                               << "Der Notion-Schlüssel ist ungültig.";
        QTest::newRow("403") << 403 << QByteArray()
                             << "Quellix darf diese Notion-Seite nicht bearbeiten. Teile die Datenbank mit der Integration.";
        QTest::newRow("404") << 404 << QByteArray() << "Datenbank nicht gefunden. Ist sie mit der Integration geteilt?";
        QTest::newRow("429") << 429 << QByteArray() << "Notion bremst gerade. Versuch es gleich nochmals.";
        QTest::newRow("500") << 500 << QByteArray() << "Notion antwortet mit Fehler 500.";
        QTest::newRow("no HTTP status") << 0 << QByteArray() << "Notion antwortet mit Fehler 0.";
    }
    void errorMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(NotionKit::errorMessage(status, body), text);
    }

    void createPageBody()
    {
        const QDateTime start = utc("2025-03-14T08:30:00Z");
        const QJsonObject body = NotionKit::createPageBody("db", tasksMapping, QString(2500, QLatin1Char('x')), start,
                                                           start.addSecs(1800), false, true, zurich);
        QCOMPARE(body.value("parent").toObject(), QJsonObject({{"database_id", "db"}}));
        const QJsonObject props = body.value("properties").toObject();
        const QJsonObject text = props.value("Name").toObject().value("title").toArray().at(0).toObject();
        QCOMPARE(text.value("type").toString(), QString("text"));
        QCOMPARE(text.value("text").toObject().value("content").toString().size(), 2000);
        QCOMPARE(props.value("Fällig").toObject().value("date").toObject(),
                 QJsonObject({{"start", "2025-03-14T09:30:00+01:00"}, {"end", "2025-03-14T10:00:00+01:00"}}));
        QCOMPARE(props.value("Erledigt").toObject(), QJsonObject({{"checkbox", true}}));

        // Characters, not code units: a flag is one character of four units.
        const QString flags = QString::fromUtf8("🇨🇭").repeated(2001);
        const QJsonObject cut = NotionKit::createPageBody("db", tasksMapping, flags, {}, {}, false, false, zurich);
        QCOMPARE(cut["properties"]["Name"]["title"][0]["text"]["content"].toString(), QString::fromUtf8("🇨🇭").repeated(2000));

        // All day: dates of the zone; no start, or no date property: no date.
        const QJsonObject allDay = NotionKit::createPageBody("db", tasksMapping, "T", utc("2025-03-13T23:30:00Z"),
                                                             std::nullopt, true, false, zurich);
        QCOMPARE(allDay["properties"]["Fällig"]["date"].toObject(), QJsonObject({{"start", "2025-03-14"}}));
        QVERIFY(!NotionKit::createPageBody("db", tasksMapping, "T", {}, {}, false, false, zurich)["properties"]
                     .toObject().contains("Fällig"));
        const Mapping titleOnly{"Titel", std::nullopt, std::nullopt};
        QCOMPARE(NotionKit::createPageBody("db", titleOnly, "T", start, {}, false, true, zurich)["properties"].toObject().keys(),
                 QStringList{"Titel"});
        QCOMPARE(NotionKit::isoDate(start, false, QTimeZone::utc()), QString("2025-03-14T08:30:00Z"));
    }

    void doneAndDateBodies()
    {
        const Mapping status{"N", "D", Done::status("S", "Erledigt", std::nullopt)};
        QVERIFY(!NotionKit::doneBody(status, false));
        QCOMPARE(json(*NotionKit::doneBody(status, true)), QByteArray(R"({"properties":{"S":{"status":{"name":"Erledigt"}}}})"));
        const Mapping withOpen{"N", "D", Done::status("S", "Erledigt", QString("Offen"))};
        QCOMPARE(json(*NotionKit::doneBody(withOpen, false)), QByteArray(R"({"properties":{"S":{"status":{"name":"Offen"}}}})"));
        QCOMPARE(json(*NotionKit::doneBody(tasksMapping, false)), QByteArray(R"({"properties":{"Erledigt":{"checkbox":false}}})"));
        QVERIFY(!NotionKit::doneBody({"N", std::nullopt, std::nullopt}, true));

        QCOMPARE(json(*NotionKit::dateBody(tasksMapping, std::nullopt, zurich)),
                 QByteArray(R"({"properties":{"Fällig":{"date":null}}})"));
        QCOMPARE(json(*NotionKit::dateBody(tasksMapping, utc("2025-07-01T06:00:00Z"), zurich)),
                 QByteArray(R"({"properties":{"Fällig":{"date":{"start":"2025-07-01T08:00:00+02:00"}}}})"));
        QVERIFY(!NotionKit::dateBody({"N", std::nullopt, std::nullopt}, utc("2025-07-01T06:00:00Z"), zurich));
    }

    void queryBody()
    {
        QCOMPARE(json(NotionSync::queryBody(100)),
                 QByteArray(R"({"page_size":100,"sorts":[{"direction":"descending","timestamp":"last_edited_time"}]})"));
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime instant = utc("2025-03-14T08:30:00Z");
        QTest::newRow("fraction and offset") << "2025-03-14T09:30:00.000+01:00" << instant;
        QTest::newRow("offset") << "2025-03-14T09:30:00+01:00" << instant;
        QTest::newRow("Z") << "2025-03-14T08:30:00Z" << instant;
        QTest::newRow("long fraction") << "2025-03-14T08:30:00.123456Z" << utc("2025-03-14T08:30:00.123Z");
        QTest::newRow("date only is local midnight") << "2025-03-14" << QDateTime(QDate(2025, 3, 14), QTime(0, 0), zurich);
        QTest::newRow("swiss form") << "14.03.2025" << QDateTime();
        QTest::newRow("no zone") << "2025-03-14T09:30:00" << QDateTime();
        QTest::newRow("impossible day") << "2025-02-30" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = NotionSync::parseDate(text, zurich);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void parseQuery()
    {
        const QByteArray answer = R"({"results":[
            {"id":"a","archived":false,"properties":{"Name":{"title":[{"plain_text":"Ein"},{"plain_text":"kauf"}]},
             "Fällig":{"date":{"start":"2025-03-14T09:30:00.000+01:00","end":null}},"Erledigt":{"checkbox":true}}},
            {"id":"b","in_trash":true,"properties":{"Name":{"title":[]},"Fällig":{"date":null},"Erledigt":{"checkbox":"ja"}}},
            {"id":"c","archived":true,"properties":{}},
            {"id":5,"properties":{}},
            {"id":"d"}]})";
        const QList<RemoteTask> pages = NotionSync::parseQuery(answer, tasksMapping, zurich);
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[0], (RemoteTask{"a", "Einkauf", true, utc("2025-03-14T08:30:00Z"), false}));
        QCOMPARE(pages[1], (RemoteTask{"b", "", false, std::nullopt, true}));
        QCOMPARE(pages[2], (RemoteTask{"c", "", false, std::nullopt, true}));

        const Mapping status{"Name", std::nullopt, Done::status("S", "Erledigt", QString("Offen"))};
        const QByteArray statusAnswer = R"({"results":[
            {"id":"x","properties":{"S":{"status":{"name":"Erledigt"}},"Fällig":{"date":{"start":"2025-03-14"}}}},
            {"id":"y","properties":{"S":{"status":{"name":"erledigt"}}}},
            {"id":"z","properties":{"S":{"status":null}}}]})";
        const QList<RemoteTask> statusPages = NotionSync::parseQuery(statusAnswer, status, zurich);
        QCOMPARE(statusPages.size(), 3);
        QVERIFY(statusPages[0].done && !statusPages[0].date);
        QVERIFY(!statusPages[1].done && !statusPages[2].done);
        QVERIFY(NotionSync::parseQuery("{}", tasksMapping, zurich).isEmpty());
    }

    void mergeExample()
    {
        const QDateTime created = utc("2025-03-10T08:00:00Z");
        const QDateTime now = utc("2025-03-14T10:00:00Z");
        TaskItem offer = linked("Offerte an Notion senden", "page-1", created);
        offer.remindAt = utc("2025-03-15T08:00:00Z");
        const TaskItem other("Nicht verknüpft", created);
        const QByteArray answer = R"({"results":[
            {"id":"page-1","archived":false,"properties":{"Name":{"title":[{"plain_text":"Offerte umbenannt in Notion"}]},"Fällig":{"date":null},"Erledigt":{"checkbox":true}}},
            {"id":"page-9","archived":false,"properties":{"Name":{"title":[{"plain_text":"Neu aus Notion"}]},"Fällig":{"date":null},"Erledigt":{"checkbox":false}}}]})";
        const NotionSync::Result r =
            NotionSync::merge({offer, other}, NotionSync::parseQuery(answer, tasksMapping, zurich), now, tasksMapping);
        QCOMPARE(r.changed, 1);
        QCOMPARE(r.added, 1);
        QCOMPARE(r.tasks.size(), 3);
        QCOMPARE(r.tasks[0].title, QString("Offerte umbenannt in Notion"));
        QCOMPARE(r.tasks[0].done, std::optional(now));
        QCOMPARE(r.tasks[0].remindAt, offer.remindAt); // done tasks keep theirs
        QCOMPARE(r.tasks[1], other);
        QCOMPARE(r.tasks[2].title, QString("Neu aus Notion"));
        QCOMPARE(r.tasks[2].notionPageID, std::optional<QString>("page-9"));
        QVERIFY(!r.tasks[2].remindAt && !r.tasks[2].isDone());
        QCOMPARE(r.tasks[2].created, now);
    }

    // Each row: a local task (linked to "p" unless said), one page, the
    // mapping, what is unsent, and the task list afterwards as text.
    void mergeRules_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<QString>("unsent");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("added");
        // local/expected: "title|done|remind|page" (done and remind as 0/1,
        // remind 1 = the old reminder, 2 = the page's date); page:
        // "title|done|date|archived".
        QTest::newRow("archived page removes its task") << "A|0|0|p" << "A|0|0|1" << "full" << "" << "" << 1 << 0;
        QTest::newRow("archived unknown page: nothing") << "A|0|0|-" << "B|0|0|1" << "full" << "" << "A|0|0|-" << 0 << 0;
        QTest::newRow("done unknown page: nothing") << "A|0|0|-" << "B|1|0|0" << "full" << "" << "A|0|0|-" << 0 << 0;
        QTest::newRow("empty remote title keeps local") << "A|0|0|p" << "|0|0|0" << "full" << "" << "A|0|0|p" << 0 << 0;
        QTest::newRow("empty new page creates nothing") << "" << "|0|0|0" << "full" << "" << "" << 0 << 0;
        QTest::newRow("remote title taken as read") << "A|0|0|p" << "B  c|0|0|0" << "full" << "" << "B  c|0|0|p" << 1 << 0;
        QTest::newRow("new page title cleaned") << "" << "Steuern\n erledigen|0|0|0" << "full" << ""
                                                << "Steuern erledigen|0|0|q" << 0 << 1;
        QTest::newRow("reopened in Notion") << "A|1|0|p" << "A|0|0|0" << "full" << "" << "A|0|0|p" << 1 << 0;
        QTest::newRow("done both sides: unchanged") << "A|1|1|p" << "A|1|0|0" << "full" << "" << "A|1|1|p" << 0 << 0;
        QTest::newRow("null date clears the reminder") << "A|0|1|p" << "A|0|0|0" << "full" << "" << "A|0|0|p" << 1 << 0;
        QTest::newRow("page date becomes the reminder") << "A|0|1|p" << "A|0|1|0" << "full" << "" << "A|0|2|p" << 1 << 0;
        // What the mapping cannot carry stays local.
        QTest::newRow("no done property keeps a local tick") << "A|1|0|p" << "A|0|0|0" << "nodone" << "" << "A|1|0|p" << 0 << 0;
        QTest::newRow("no done property keeps a reopen") << "A|0|0|p" << "A|1|0|0" << "nodone" << "" << "A|0|0|p" << 0 << 0;
        QTest::newRow("no date property keeps the reminder") << "A|0|1|p" << "A|0|0|0" << "nodate" << "" << "A|0|1|p" << 0 << 0;
        // Unsent local changes stay until they reach Notion.
        QTest::newRow("unsent tick survives") << "A|1|0|p" << "A|0|0|0" << "full" << "done" << "A|1|0|p" << 0 << 0;
        QTest::newRow("unsent reopen survives") << "A|0|0|p" << "A|1|0|0" << "full" << "done" << "A|0|0|p" << 0 << 0;
        QTest::newRow("unsent reminder survives") << "A|0|1|p" << "A|0|0|0" << "full" << "date" << "A|0|1|p" << 0 << 0;
        QTest::newRow("unsent tick, title still from Notion") << "A|1|0|p" << "B|0|0|0" << "full" << "done" << "B|1|0|p" << 1 << 0;
        QTest::newRow("deleted, archive unsent: no comeback") << "" << "A|0|0|0" << "full" << "archived" << "" << 0 << 0;
        // A create whose answer is missing: its page links to the task.
        QTest::newRow("unanswered create links by title") << "A  b|0|0|-" << "A b|0|0|0" << "full" << "creating"
                                                           << "A  b|0|0|q" << 1 << 0;
        QTest::newRow("other unlinked tasks never match") << "A|0|0|-" << "A|0|0|0" << "full" << ""
                                                          << "A|0|0|-;A|0|0|q" << 0 << 1;
    }
    void mergeRules()
    {
        QFETCH(QString, local);
        QFETCH(QString, page);
        QFETCH(QString, mapping);
        QFETCH(QString, unsent);
        QFETCH(QString, expected);
        QFETCH(int, changed);
        QFETCH(int, added);
        const QDateTime created = utc("2025-03-10T08:00:00Z");
        const QDateTime now = utc("2025-03-14T10:00:00Z");
        const QDateTime oldReminder = utc("2025-03-20T08:00:00Z");
        const QDateTime pageDate = utc("2025-03-21T08:00:00Z");
        // The page id of a new page is "p" unless the local task is linked to
        // another one ("q" in the expectations means the pulled page).
        const bool localLinked = local.section('|', 3) == "p";
        const QString pageID = localLinked ? QStringLiteral("p") : QStringLiteral("q");

        QList<TaskItem> tasks;
        if (!local.isEmpty()) {
            const QStringList f = local.split('|');
            TaskItem t(f[0], created);
            if (f[1] == "1")
                t.done = created;
            if (f[2] == "1")
                t.remindAt = oldReminder;
            if (f[3] == "p")
                t.notionPageID = "p";
            tasks.append(t);
        }
        const QStringList pf = page.split('|');
        const RemoteTask remote{pageID, pf[0], pf[1] == "1",
                                pf[2] == "1" ? std::optional(pageDate) : std::nullopt, pf[3] == "1"};
        Mapping m = tasksMapping;
        if (mapping == "nodone")
            m.done.reset();
        if (mapping == "nodate")
            m.date.reset();
        NotionSync::Unsent pending;
        if (unsent == "done")
            pending.done.insert(pageID);
        if (unsent == "date")
            pending.date.insert(pageID);
        if (unsent == "archived")
            pending.archived.insert(pageID);
        if (unsent == "creating" && !tasks.isEmpty())
            pending.creating.insert(tasks[0].id);

        const NotionSync::Result r = NotionSync::merge(tasks, {remote}, now, m, pending);
        QStringList actual;
        for (const TaskItem& t : r.tasks) {
            const QString remind = !t.remindAt ? "0" : *t.remindAt == oldReminder ? "1" : *t.remindAt == pageDate ? "2" : "?";
            actual << QStringList{t.title, t.isDone() ? "1" : "0", remind, t.notionPageID.value_or("-")}.join('|');
        }
        QCOMPARE(actual.join(';'), expected);
        QCOMPARE(r.changed, changed);
        QCOMPARE(r.added, added);
        QCOMPARE(r.linked.size(), unsent == "creating" ? 1 : 0);
        // Done times: a tick from Notion is `now`, a kept one stays.
        if (!r.tasks.isEmpty() && r.tasks[0].isDone())
            QCOMPARE(*r.tasks[0].done, tasks.value(0).isDone() ? created : now);
    }

    void mergeTwoTasksOnOnePage()
    {
        const QDateTime now = utc("2025-03-14T10:00:00Z");
        const TaskItem first = linked("Eins", "p", now);
        const TaskItem second = linked("Zwei", "p", now);
        const auto r = NotionSync::merge({first, second}, {RemoteTask{"p", "Neu", false, std::nullopt, false}}, now, tasksMapping);
        QCOMPARE(r.tasks[0].title, QString("Neu"));
        QCOMPARE(r.tasks[1], second);
        QCOMPARE(r.changed, 1);
    }
};

QTEST_GUILESS_MAIN(TestNotionRules)
#include "tst_notion_rules.moc"
