#pragma once

#include "kit/export.h"

#include "features/maintenance/maintenance_confirm.h"
#include "features/maintenance/rules/brew_package.h"
#include "features/maintenance/service/maintenance_command.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The front end to the user's own Homebrew (Linuxbrew): lists installed
/// and outdated packages, searches, describes, and installs, removes or
/// upgrades packages once confirmed. Never installs Homebrew itself. Every
/// run goes through the maintenance runner with a time limit and can be
/// cancelled; every name passes the token rule before it reaches brew. One
/// operation at a time. Main thread only.
class HomebrewStore final : public QObject {
    Q_OBJECT
public:
    explicit HomebrewStore(MaintenanceConfirm confirm = MaintenanceAlert::ask, QObject* parent = nullptr);
    static HomebrewStore& shared();

    /// Where brew is looked for, in order.
    static QStringList candidates();
    /// The first candidate that is an executable file, looked up afresh.
    static std::optional<QString> executable();
    /// The variables every brew run gets.
    static QHash<QString, QString> environment();
    /// The project's address, named in the not-installed notice.
    static QString website();

    const QList<BrewPackage>& installed() const { return m_installed; }
    const QList<BrewPackage>& outdated() const { return m_outdated; }
    const QList<BrewPackage>& searchResults() const { return m_searchResults; }
    bool busy() const { return m_busy; }
    const QString& log() const { return m_log; }
    const std::optional<QString>& message() const { return m_message; }
    const QString& query() const { return m_query; }
    void setQuery(const QString& query) { m_query = query; }

    void loadInstalled();
    void checkUpdates();
    void search();
    void info(const BrewPackage& package);
    /// "install", "uninstall" or "upgrade"; anything else does nothing.
    void change(const BrewPackage& package, const QString& action);
    void upgradeListed();
    /// Ends the running brew (its whole process group).
    void cancel();

    /// The end of `text`, at most `characters` user-perceived characters.
    static QString tail(const QString& text, qsizetype characters);

Q_SIGNALS:
    void changed();

private:
    using Done = std::function<void(const MaintenanceCommand::Result&)>;

    /// The start gate; the brew path, or nothing with the message set.
    std::optional<QString> gate(const QString& missing);
    void start(const std::optional<QString>& message);
    void brew(const QString& path, const QStringList& arguments, Done done);
    void finish(const MaintenanceCommand::Result& result);
    void performRead(const QStringList& arguments, const QString& missing, std::function<void(const QString&)> consume);
    void dropOutdated(const BrewPackage& package);
    void upgradeNext(const QString& path, QList<BrewPackage> rest, QStringList parts, QStringList failures);

    MaintenanceConfirm m_confirm;
    QList<BrewPackage> m_installed;
    QList<BrewPackage> m_outdated;
    QList<BrewPackage> m_searchResults;
    bool m_busy = false;
    QString m_log;
    std::optional<QString> m_message;
    QString m_query;
    MaintenanceCommand::Cancel m_cancel;
};

QUELLIX_EXPORT_END
