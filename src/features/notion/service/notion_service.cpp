#include "features/notion/service/notion_service.h"
#include "core/prefs_keys.h"

#include "core/defaults.h"
#include "core/http.h"
#include "core/keychain.h"
#include "core/paths.h"
#include "core/repeating_timer.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>

Q_LOGGING_CATEGORY(lcNotion, "ch.tarnwick.quellix.notion")

namespace {

const QString unreachable = QStringLiteral("Notion ist nicht erreichbar.");
const QString writeUnreachable = QStringLiteral("Notion ist nicht erreichbar; der Eintrag blieb nur in Quellix.");
const QString notConnected = QStringLiteral("Nicht mit Notion verbunden.");

/// Routes are fixed words and Notion ids only: nothing from an answer or a
/// file can reach another path, a query or another host.
bool safeRoute(const QString& path)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z-]{1,64}(/[0-9A-Za-z-]{1,64})*$"));
    return pattern.match(path).hasMatch();
}

QString keyringFailureText(Keychain::Failure failure)
{
    return failure == Keychain::Failure::noKeyring
               ? QStringLiteral("Kein Schlüsselbund gefunden: Quellix speichert den Notion-Schlüssel nur dort.")
               : QStringLiteral("Der Schlüsselbund hat den Notion-Schlüssel nicht angenommen.");
}

} // namespace

QString NotionService::defaultAccount()
{
    return Paths::isOverridden() ? QStringLiteral("selftest") : QStringLiteral("default");
}

NotionService::NotionService(QString account, Keychain& keychain, Defaults& store, QObject* parent)
    : QObject(parent), m_account(std::move(account)), m_keychain(keychain), m_store(store)
{
    setOrigin(QUrl(QString::fromLatin1(NotionKit::defaultOrigin)));
    // Both keys are read before either target is assigned: each assignment
    // writes both.
    const std::optional<QString> tasks = m_store.string(settingsKey(Kind::tasks));
    const std::optional<QString> events = m_store.string(settingsKey(Kind::events));
    const auto decode = [](const std::optional<QString>& text) -> std::optional<Target> {
        if (!text)
            return std::nullopt;
        return Target::fromJson(QJsonDocument::fromJson(text->toUtf8()).object());
    };
    if (tasks)
        setTarget(Kind::tasks, decode(tasks));
    if (events)
        setTarget(Kind::events, decode(events));
    QPointer<NotionService> self(this);
    m_keychain.read(m_account, [self](const std::optional<QString>& secret) {
        if (!self)
            return;
        if (secret) {
            self->setConnected(true);
            if (self->m_tasksTarget && self->m_account == QStringLiteral("default"))
                self->startPulling();
        }
        self->m_ready = true;
        const QList<Callback> waiting = std::exchange(self->m_waiting, {});
        for (const Callback& then : waiting)
            then();
    });
}

void NotionService::whenReady(Callback then)
{
    if (m_ready)
        then();
    else
        m_waiting.append(std::move(then));
}

NotionService::~NotionService() = default;

QString NotionService::settingsKey(Kind kind) const
{
    return QString::fromLatin1(kind == Kind::tasks ? SettingsKey::notionTasksPrefix : SettingsKey::notionEventsPrefix) + m_account;
}

// ---- State ------------------------------------------------------------------

void NotionService::setConnected(bool on)
{
    if (m_connected == on)
        return;
    m_connected = on;
    Q_EMIT connectedChanged();
    Q_EMIT stateChanged();
}

void NotionService::setBusy(bool on)
{
    if (m_busy == on)
        return;
    m_busy = on;
    Q_EMIT busyChanged();
    Q_EMIT stateChanged();
}

void NotionService::setMessage(const std::optional<QString>& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT stateChanged();
}

void NotionService::setLastError(const std::optional<QString>& error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    Q_EMIT stateChanged();
}

void NotionService::setTarget(Kind kind, const std::optional<Target>& target)
{
    std::optional<Target>& slot = kind == Kind::tasks ? m_tasksTarget : m_eventsTarget;
    const bool changed = slot != target;
    slot = target;
    persist();
    if (changed)
        Q_EMIT stateChanged();
}

void NotionService::persist()
{
    const auto store = [this](Kind kind, const std::optional<Target>& target) {
        if (target)
            m_store.set(settingsKey(kind),
                        QString::fromUtf8(QJsonDocument(target->toJson().toObject()).toJson(QJsonDocument::Compact)));
        else
            m_store.remove(settingsKey(kind));
    };
    store(Kind::tasks, m_tasksTarget);
    store(Kind::events, m_eventsTarget);
}

void NotionService::setOrigin(const QUrl& origin)
{
    QUrl url = origin;
    const bool local = url.host() == QStringLiteral("127.0.0.1") || url.host() == QStringLiteral("localhost");
    // The bearer travels only encrypted, or to this machine.
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QStringLiteral("https") && !(url.scheme() == QStringLiteral("http") && local)))
        url = QUrl(QString::fromLatin1(NotionKit::defaultOrigin));
    url.setPath(QStringLiteral("/v1/"));
    url.setQuery(QString());
    url.setFragment(QString());
    m_baseURL = url;
}

// ---- Requests ---------------------------------------------------------------

void NotionService::request(const QString& method, const QString& path, const std::optional<QJsonObject>& body,
                            const std::optional<QString>& token, std::function<void(Outcome)> done)
{
    if (!safeRoute(path)) {
        QMetaObject::invokeMethod(
            this, [done] { done({false, {}, QStringLiteral("Ungültige Notion-ID.")}); }, Qt::QueuedConnection);
        return;
    }
    if (token) {
        send(method, path, body, *token, std::move(done));
        return;
    }
    QPointer<NotionService> self(this);
    m_keychain.read(m_account, [self, method, path, body, done](const std::optional<QString>& secret) {
        if (!self)
            return;
        if (!secret) {
            done({false, {}, notConnected});
            return;
        }
        self->send(method, path, body, *secret, done);
    });
}

void NotionService::send(const QString& method, const QString& path, const std::optional<QJsonObject>& body,
                         const QString& secret, std::function<void(Outcome)> done)
{
    QUrl url = m_baseURL;
    url.setPath(m_baseURL.path() + path);
    Http::Request req;
    req.method = method.toLatin1();
    req.url = url;
    req.timeoutMs = m_timeoutMs;
    // The bearer never leaves the API's origin.
    req.redirects = Http::Redirects::SameOrigin;
    req.maxBytes = NotionKit::maxAnswerBytes;
    req.headers = {{"Authorization", "Bearer " + secret.toUtf8()},
                   {"Notion-Version", NotionKit::apiVersion},
                   {"Content-Type", "application/json"}};
    if (body)
        req.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    Http::send(std::move(req), this, [path, done](const Http::Reply& reply) {
        if (reply.error == Http::Error::TooLarge) {
            done({false, {}, QStringLiteral("Die Antwort von Notion ist zu gross.")});
            return;
        }
        if (!reply.ok() || reply.status == 0) {
            qCInfo(lcNotion) << "request failed:" << path << reply.detail;
            done({false, {}, std::nullopt});
            return;
        }
        if (reply.success()) {
            done({true, reply.body, std::nullopt});
            return;
        }
        qCInfo(lcNotion) << "answer" << reply.status << "for" << path;
        done({false, {}, NotionKit::errorMessage(reply.status, reply.body)});
    });
}

void NotionService::write(const QString& method, const QString& path, const QJsonObject& body,
                          std::function<void(std::optional<QByteArray>)> done)
{
    QPointer<NotionService> self(this);
    request(method, path, body, std::nullopt, [self, done](const Outcome& outcome) {
        if (!self)
            return;
        if (outcome.ok) {
            self->setLastError(std::nullopt);
            done(outcome.data);
            return;
        }
        self->setLastError(outcome.notionError.value_or(writeUnreachable));
        done(std::nullopt);
    });
}

// ---- Connection ---------------------------------------------------------------

void NotionService::connect(const QString& secret, Callback done)
{
    const QString trimmed = secret.trimmed();
    if (trimmed.isEmpty()) {
        if (done)
            done();
        return;
    }
    setBusy(true);
    QPointer<NotionService> self(this);
    const auto finish = [self, done] {
        if (self)
            self->setBusy(false);
        if (done)
            done();
    };
    request(QStringLiteral("GET"), QStringLiteral("users/me"), std::nullopt, trimmed,
            [self, trimmed, finish](const Outcome& outcome) {
                if (!self)
                    return;
                QJsonParseError parseError{};
                const QJsonDocument doc = outcome.ok ? QJsonDocument::fromJson(outcome.data, &parseError) : QJsonDocument();
                if (!outcome.ok || parseError.error != QJsonParseError::NoError) {
                    self->setMessage(outcome.notionError.value_or(unreachable));
                    finish();
                    return;
                }
                std::optional<QString> name;
                if (doc.isObject()) {
                    const QJsonValue workspace = doc.object().value(QStringLiteral("bot")).toObject().value(QStringLiteral("workspace_name"));
                    const QJsonValue plain = doc.object().value(QStringLiteral("name"));
                    if (workspace.isString())
                        name = workspace.toString();
                    else if (plain.isString())
                        name = plain.toString();
                }
                // The keyring replaces the item in place: when it refuses,
                // the secret stored before (if any) still works.
                self->m_keychain.save(trimmed, self->m_account, [self, name, finish](const std::optional<Keychain::Failure>& failure) {
                    if (!self)
                        return;
                    if (failure) {
                        self->setMessage(keyringFailureText(*failure));
                        finish();
                        return;
                    }
                    if (self->m_workspaceUser != name) {
                        self->m_workspaceUser = name;
                        Q_EMIT self->stateChanged();
                    }
                    self->setConnected(true);
                    self->setMessage(name ? QStringLiteral("Verbunden mit «%1».").arg(*name) : QStringLiteral("Verbunden."));
                    self->loadDatabases(finish);
                });
            });
}

void NotionService::loadDatabases(Callback done)
{
    const QJsonObject body{{QStringLiteral("filter"), QJsonObject{{QStringLiteral("property"), QStringLiteral("object")},
                                                                  {QStringLiteral("value"), QStringLiteral("database")}}},
                           {QStringLiteral("page_size"), pageSize}};
    QPointer<NotionService> self(this);
    request(QStringLiteral("POST"), QStringLiteral("search"), body, std::nullopt, [self, done](const Outcome& outcome) {
        if (!self)
            return;
        if (!outcome.ok) {
            self->setMessage(outcome.notionError.value_or(QStringLiteral("Datenbanken liessen sich nicht laden.")));
        } else {
            QList<NotionKit::Database> list = NotionKit::parseDatabases(outcome.data);
            std::stable_sort(list.begin(), list.end(), [](const NotionKit::Database& a, const NotionKit::Database& b) {
                return QString::localeAwareCompare(a.title.toLower(), b.title.toLower()) < 0;
            });
            if (self->m_databases != list) {
                self->m_databases = list;
                Q_EMIT self->stateChanged();
            }
            if (list.isEmpty())
                self->setMessage(QStringLiteral(
                    "Keine Datenbank sichtbar. Teile eine Datenbank in Notion mit der Integration (••• › Verbindungen)."));
        }
        if (done)
            done();
    });
}

void NotionService::choose(const std::optional<NotionKit::Database>& database, Kind kind, Callback done)
{
    if (!database) {
        setTarget(kind, std::nullopt);
        if (done)
            QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
        return;
    }
    QPointer<NotionService> self(this);
    const NotionKit::Database chosen = *database;
    request(QStringLiteral("GET"), QStringLiteral("databases/") + chosen.id, std::nullopt, std::nullopt,
            [self, chosen, kind, done](const Outcome& outcome) {
                if (!self)
                    return;
                const auto finish = [done] {
                    if (done)
                        done();
                };
                if (!outcome.ok) {
                    self->setMessage(outcome.notionError.value_or(QStringLiteral("Datenbank liess sich nicht lesen.")));
                    return finish();
                }
                const std::optional<NotionKit::Mapping> mapping = NotionKit::mapping(outcome.data);
                if (!mapping) {
                    self->setMessage(QStringLiteral("Diese Datenbank hat keine Titel-Eigenschaft."));
                    return finish();
                }
                self->setTarget(kind, Target{chosen, *mapping});
                if (kind == Kind::events && !mapping->date) {
                    self->setMessage(QStringLiteral("«%1» hat keine Datums-Eigenschaft: Termine bekommen dort kein Datum.")
                                         .arg(chosen.title));
                    return finish();
                }
                if (kind == Kind::tasks)
                    self->startPulling();
                self->setMessage(std::nullopt);
                finish();
            });
}

void NotionService::disconnect(Callback done)
{
    QPointer<NotionService> self(this);
    m_keychain.remove(m_account, [self, done](const std::optional<Keychain::Failure>& failure) {
        if (!self)
            return;
        self->setMessage(failure ? QStringLiteral("Getrennt, aber der Schlüssel liess sich nicht aus dem Schlüsselbund "
                                                  "entfernen. Lösche «%1» dort von Hand.")
                                       .arg(QString::fromLatin1(keychainService))
                                 : QStringLiteral("Getrennt. Der Schlüssel wurde aus dem Schlüsselbund entfernt."));
        if (done)
            done();
    });
    setConnected(false);
    if (!m_databases.isEmpty()) {
        m_databases.clear();
        Q_EMIT stateChanged();
    }
    setTarget(Kind::tasks, std::nullopt);
    setTarget(Kind::events, std::nullopt);
    delete m_pullTimer;
    m_pullTimer = nullptr;
    if (m_workspaceUser) {
        m_workspaceUser.reset();
        Q_EMIT stateChanged();
    }
    m_unsent = {};
}

void NotionService::testCleanup(Callback done)
{
    m_store.remove(settingsKey(Kind::tasks));
    m_store.remove(settingsKey(Kind::events));
    m_keychain.remove(m_account, [done](const std::optional<Keychain::Failure>&) {
        if (done)
            done();
    });
}

// ---- Task sync ----------------------------------------------------------------

void NotionService::startPulling()
{
    if (m_pullTimer)
        return;
    QPointer<NotionService> self(this);
    m_pullTimer = RepeatingTimer::every(pullSeconds, this, [self] {
        if (self)
            self->pull();
    });
    QMetaObject::invokeMethod(this, [self] { if (self) self->pull(); }, Qt::QueuedConnection);
}

void NotionService::pull(std::function<void(std::optional<qint64>)> done)
{
    if (!syncTasks()) {
        if (done)
            QMetaObject::invokeMethod(this, [done] { done(0); }, Qt::QueuedConnection);
        return;
    }
    const Target target = *m_tasksTarget;
    QPointer<NotionService> self(this);
    request(QStringLiteral("POST"), QStringLiteral("databases/%1/query").arg(target.database.id),
            NotionSync::queryBody(pageSize), std::nullopt, [self, target, done](const Outcome& outcome) {
                if (!self)
                    return;
                if (!outcome.ok) {
                    self->setLastError(outcome.notionError.value_or(unreachable));
                    if (done)
                        done(std::nullopt);
                    return;
                }
                const QList<RemoteTask> pages =
                    NotionSync::parseQuery(outcome.data, target.mapping, QTimeZone::systemTimeZone());
                self->m_lastPull = self->now();
                self->m_lastError.reset();
                Q_EMIT self->stateChanged();
                qint64 count = 0;
                if (self->applyPulled) {
                    const NotionSync::Result result = self->applyPulled(pages, target.mapping, self->m_unsent);
                    count = result.changed + result.added;
                    for (const QUuid& id : result.linked)
                        self->m_unsent.creating.remove(id);
                    self->resendUnsent(result.tasks);
                }
                if (done)
                    done(count);
            });
}

void NotionService::resendUnsent(const QList<TaskItem>& tasks)
{
    const auto find = [&tasks](const QString& page) -> const TaskItem* {
        for (const TaskItem& t : tasks) {
            if (t.notionPageID == page)
                return &t;
        }
        return nullptr;
    };
    const QSet<QString> done = m_unsent.done;
    for (const QString& page : done) {
        if (const TaskItem* task = find(page))
            setDone(page, task->isDone());
        else
            m_unsent.done.remove(page);
    }
    const QSet<QString> dates = m_unsent.date;
    for (const QString& page : dates) {
        if (const TaskItem* task = find(page))
            setDate(page, task->remindAt);
        else
            m_unsent.date.remove(page);
    }
    const QSet<QString> archived = m_unsent.archived;
    for (const QString& page : archived)
        archive(page);
}

void NotionService::createTask(const TaskItem& task, std::function<void(std::optional<QString>)> done)
{
    if (!m_tasksTarget || !m_connected) {
        QMetaObject::invokeMethod(this, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    const QJsonObject body =
        NotionKit::createPageBody(m_tasksTarget->database.id, m_tasksTarget->mapping, task.title, task.remindAt,
                                  std::nullopt, false, task.isDone(), QTimeZone::systemTimeZone());
    // Until the answer comes, a pulled page of the same title is this task's.
    m_unsent.creating.insert(task.id);
    QPointer<NotionService> self(this);
    const QUuid id = task.id;
    write(QStringLiteral("POST"), QStringLiteral("pages"), body, [self, id, done](const std::optional<QByteArray>& data) {
        std::optional<QString> page = data ? NotionKit::pageID(*data) : std::nullopt;
        if (page && !NotionKit::isSafeId(*page))
            page.reset();
        if (self && page)
            self->m_unsent.creating.remove(id);
        done(page);
    });
}

void NotionService::setDone(const QString& pageID, bool done)
{
    if (!m_tasksTarget || !m_connected)
        return;
    m_unsent.done.insert(pageID);
    const std::optional<QJsonObject> body = NotionKit::doneBody(m_tasksTarget->mapping, done);
    // A reopen that the status property cannot carry stays local (and is
    // kept by the merge) for this run.
    if (!body)
        return;
    QPointer<NotionService> self(this);
    write(QStringLiteral("PATCH"), QStringLiteral("pages/") + pageID, *body, [self, pageID](const std::optional<QByteArray>& data) {
        if (self && data)
            self->m_unsent.done.remove(pageID);
    });
}

void NotionService::setDate(const QString& pageID, const std::optional<QDateTime>& date)
{
    if (!m_tasksTarget || !m_connected)
        return;
    const std::optional<QJsonObject> body = NotionKit::dateBody(m_tasksTarget->mapping, date, QTimeZone::systemTimeZone());
    if (!body)
        return;
    m_unsent.date.insert(pageID);
    QPointer<NotionService> self(this);
    write(QStringLiteral("PATCH"), QStringLiteral("pages/") + pageID, *body, [self, pageID](const std::optional<QByteArray>& data) {
        if (self && data)
            self->m_unsent.date.remove(pageID);
    });
}

void NotionService::archive(const QString& pageID)
{
    if (!m_connected)
        return;
    m_unsent.archived.insert(pageID);
    m_unsent.done.remove(pageID);
    m_unsent.date.remove(pageID);
    QPointer<NotionService> self(this);
    write(QStringLiteral("PATCH"), QStringLiteral("pages/") + pageID, QJsonObject{{QStringLiteral("archived"), true}},
          [self, pageID](const std::optional<QByteArray>& data) {
              if (self && data)
                  self->m_unsent.archived.remove(pageID);
          });
}

void NotionService::createEvent(const QString& title, const QDateTime& start, const std::optional<QDateTime>& end,
                                bool allDay, std::function<void(std::optional<QString>)> done)
{
    if (!m_eventsTarget || !m_connected) {
        QMetaObject::invokeMethod(this, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    const QJsonObject body = NotionKit::createPageBody(m_eventsTarget->database.id, m_eventsTarget->mapping, title, start,
                                                       end, allDay, false, QTimeZone::systemTimeZone());
    write(QStringLiteral("POST"), QStringLiteral("pages"), body, [done](const std::optional<QByteArray>& data) {
        done(data ? NotionKit::pageID(*data) : std::nullopt);
    });
}
