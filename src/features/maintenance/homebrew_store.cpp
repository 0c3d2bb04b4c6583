#include "features/maintenance/homebrew_store.h"

#include "kit/count_text.h"
#include "features/maintenance/rules/maintenance_rules.h"
#include "features/maintenance/service/maintenance_files.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace {

const QString notInstalledLong = QStringLiteral("Homebrew ist nicht installiert. Installation auf brew.sh ist optional.");
const QString notInstalledShort = QStringLiteral("Homebrew ist nicht installiert.");

constexpr qsizetype singleLog = 64000;
constexpr qsizetype batchLog = 128000;

QString kindFlag(const BrewPackage& p)
{
    return p.kind == BrewPackage::Kind::cask ? QStringLiteral("--cask") : QStringLiteral("--formula");
}

} // namespace

HomebrewStore::HomebrewStore(MaintenanceConfirm confirm, QObject* parent) : QObject(parent), m_confirm(std::move(confirm)) {}

HomebrewStore& HomebrewStore::shared()
{
    static auto* instance = new HomebrewStore;
    return *instance;
}

QStringList HomebrewStore::candidates()
{
    return {QStringLiteral("/home/linuxbrew/.linuxbrew/bin/brew"), MaintenanceFiles::home() + QStringLiteral("/.linuxbrew/bin/brew")};
}

std::optional<QString> HomebrewStore::executable()
{
    for (const QString& c : candidates()) {
        const QFileInfo info(c);
        if (info.isFile() && info.isExecutable())
            return c;
    }
    return std::nullopt;
}

QHash<QString, QString> HomebrewStore::environment()
{
    const QString one = QStringLiteral("1");
    return {{QStringLiteral("HOMEBREW_NO_AUTO_UPDATE"), one},
            {QStringLiteral("HOMEBREW_NO_ANALYTICS"), one},
            {QStringLiteral("HOMEBREW_NO_ENV_HINTS"), one},
            {QStringLiteral("NONINTERACTIVE"), one}};
}

QString HomebrewStore::website()
{
    return QStringLiteral("https://brew.sh");
}

QString HomebrewStore::tail(const QString& text, qsizetype characters)
{
    if (text.size() <= characters)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.toEnd();
    for (qsizetype n = 0; n < characters && graphemes.position() > 0; ++n)
        graphemes.toPreviousBoundary();
    return text.mid(graphemes.position());
}

std::optional<QString> HomebrewStore::gate(const QString& missing)
{
    if (m_busy)
        return std::nullopt;
    std::optional<QString> path = executable();
    if (!path && !missing.isEmpty()) {
        m_message = missing;
        Q_EMIT changed();
    }
    return path;
}

void HomebrewStore::start(const std::optional<QString>& message)
{
    m_busy = true;
    m_message = message;
    m_cancel = std::make_shared<std::atomic_bool>(false);
    Q_EMIT changed();
}

void HomebrewStore::cancel()
{
    if (m_busy && m_cancel)
        m_cancel->store(true);
}

void HomebrewStore::brew(const QString& path, const QStringList& arguments, Done done)
{
    MaintenanceCommand::Limits limits;
    limits.seconds = 3600;
    MaintenanceCommand::run(path, arguments, environment(), this, std::move(done), limits, m_cancel);
}

void HomebrewStore::finish(const MaintenanceCommand::Result& result)
{
    m_log = tail(result.output, singleLog);
    if (result.status == 0)
        m_message = QStringLiteral("Abgeschlossen.");
    else if (result.status == -3)
        m_message = QStringLiteral("Abgebrochen. Details stehen im Protokoll.");
    else if (result.status == -2)
        m_message = QStringLiteral("Homebrew hat das Zeitlimit überschritten und wurde beendet.");
    else
        m_message = QStringLiteral("Homebrew meldet Fehler ") + QString::number(result.status)
            + QStringLiteral(". Details stehen im Protokoll.");
    m_busy = false;
    Q_EMIT changed();
}

void HomebrewStore::performRead(const QStringList& arguments, const QString& missing,
                                std::function<void(const QString&)> consume)
{
    const std::optional<QString> path = gate(missing);
    if (!path)
        return;
    start(std::nullopt);
    brew(*path, arguments, [this, consume](const MaintenanceCommand::Result& r) {
        if (r.status == 0)
            consume(r.output);
        finish(r);
    });
}

void HomebrewStore::loadInstalled()
{
    performRead({QStringLiteral("info"), QStringLiteral("--json=v2"), QStringLiteral("--installed")}, notInstalledLong,
                [this](const QString& out) { m_installed = BrewParsing::parseInfo(out); });
}

void HomebrewStore::info(const BrewPackage& package)
{
    if (!MaintenanceRules::validBrewToken(package.token))
        return;
    performRead({QStringLiteral("info"), kindFlag(package), package.token}, notInstalledLong, [](const QString&) {});
}

void HomebrewStore::checkUpdates()
{
    const std::optional<QString> path = gate(notInstalledShort);
    if (!path)
        return;
    start(QStringLiteral("Homebrew-Metadaten werden aktualisiert…"));
    const QString brewPath = *path;
    brew(brewPath, {QStringLiteral("update")}, [this, brewPath](const MaintenanceCommand::Result& updated) {
        if (updated.status != 0) {
            finish(updated);
            return;
        }
        brew(brewPath, {QStringLiteral("outdated"), QStringLiteral("--json=v2")}, [this](const MaintenanceCommand::Result& r) {
            m_outdated = BrewParsing::parseOutdated(r.output);
            finish(r);
            if (r.status == 0) {
                m_message = CountText::of(m_outdated.size(), QStringLiteral("Homebrew-Update"), QStringLiteral("Homebrew-Updates")) + QStringLiteral(" verfügbar.");
                Q_EMIT changed();
            }
        });
    });
}

void HomebrewStore::search()
{
    const QString term = m_query.trimmed();
    if (!MaintenanceRules::validBrewToken(term) || term.contains(QLatin1Char('/'))) {
        m_message = QStringLiteral("Suche mit einem Paketnamen aus Buchstaben, Zahlen, -, _, +, . oder @.");
        Q_EMIT changed();
        return;
    }
    const std::optional<QString> path = gate(notInstalledShort);
    if (!path)
        return;
    start(std::nullopt);
    // Linuxbrew has formulae only.
    brew(*path, {QStringLiteral("search"), QStringLiteral("--formula"), term}, [this](const MaintenanceCommand::Result& r) {
        m_searchResults = r.status == 0 ? BrewParsing::parseSearch(r.output, BrewPackage::Kind::formula)
                                        : QList<BrewPackage>{};
        finish(r);
        m_message = QString::number(m_searchResults.size())
            + QStringLiteral(" Paketnamen gefunden. Vor der Installation die Herkunft prüfen.");
        Q_EMIT changed();
    });
}

void HomebrewStore::dropOutdated(const BrewPackage& package)
{
    const QString id = package.id();
    m_outdated.removeIf([&id](const BrewPackage& p) { return p.id() == id; });
}

void HomebrewStore::change(const BrewPackage& package, const QString& action)
{
    static const QHash<QString, QString> verbs{{QStringLiteral("install"), QStringLiteral("installieren")},
                                               {QStringLiteral("uninstall"), QStringLiteral("deinstallieren")},
                                               {QStringLiteral("upgrade"), QStringLiteral("aktualisieren")}};
    const QString verb = verbs.value(action);
    if (verb.isEmpty() || !MaintenanceRules::validBrewToken(package.token))
        return;
    const std::optional<QString> path = gate({});
    if (!path)
        return;
    QString button = verb;
    button[0] = button[0].toUpper();
    if (!m_confirm(QStringLiteral("«") + package.token + QStringLiteral("» ") + verb + QStringLiteral("?"),
                   QStringLiteral("Homebrew führt diese Aktion mit deinem Benutzerkonto aus. Pakete können eigene "
                                  "Installationsskripte ausführen und Abhängigkeiten mitbringen. Es wird kein "
                                  "sudo-Passwort entgegengenommen."),
                   button))
        return;
    // The answer may have come after another operation began.
    if (m_busy)
        return;
    start(QStringLiteral("Homebrew arbeitet. Bitte die App bis zum Abschluss geöffnet lassen."));
    const QString brewPath = *path;
    brew(brewPath, {action, kindFlag(package), package.token},
         [this, brewPath, package](const MaintenanceCommand::Result& done) {
             if (done.status != 0) {
                 finish(done);
                 return;
             }
             brew(brewPath, {QStringLiteral("info"), QStringLiteral("--json=v2"), QStringLiteral("--installed")},
                  [this, package, done](const MaintenanceCommand::Result& listed) {
                      m_installed = BrewParsing::parseInfo(listed.output);
                      dropOutdated(package);
                      finish(done);
                  });
         });
}

void HomebrewStore::upgradeListed()
{
    const QList<BrewPackage> list = m_outdated;
    if (m_busy || list.isEmpty())
        return;
    const std::optional<QString> path = executable();
    if (!path)
        return;
    QStringList tokens;
    for (const BrewPackage& p : list)
        tokens.append(p.token);
    if (!m_confirm(CountText::of(list.size(), QStringLiteral("angezeigtes Homebrew-Paket"), QStringLiteral("angezeigte Homebrew-Pakete")) + QStringLiteral(" aktualisieren?"),
                   tokens.join(QLatin1Char('\n'))
                       + QStringLiteral("\n\nPaket-Skripte können ausgeführt werden. Die Updates laufen nacheinander."),
                   QStringLiteral("Alle angezeigten aktualisieren")))
        return;
    if (m_busy)
        return;
    start(QStringLiteral("Homebrew aktualisiert die ausgewählten Pakete…"));
    upgradeNext(*path, list, {}, {});
}

void HomebrewStore::upgradeNext(const QString& path, QList<BrewPackage> rest, QStringList parts, QStringList failures)
{
    while (!rest.isEmpty() && !MaintenanceRules::validBrewToken(rest.first().token))
        failures.append(rest.takeFirst().token);
    if (rest.isEmpty()) {
        m_log = tail(parts.join(QStringLiteral("\n\n")), batchLog);
        m_message = failures.isEmpty() ? QStringLiteral("Alle angezeigten Updates abgeschlossen.")
                                       : QStringLiteral("Fehlgeschlagen: ") + failures.join(QStringLiteral(", "));
        m_busy = false;
        Q_EMIT changed();
        return;
    }
    const BrewPackage package = rest.takeFirst();
    brew(path, {QStringLiteral("upgrade"), kindFlag(package), package.token},
         [this, path, package, rest, parts, failures](const MaintenanceCommand::Result& r) mutable {
             parts.append(package.token + QLatin1Char('\n') + r.output);
             if (r.status != 0) {
                 failures.append(package.token);
             } else {
                 dropOutdated(package);
                 Q_EMIT changed();
             }
             upgradeNext(path, rest, parts, failures);
         });
}
