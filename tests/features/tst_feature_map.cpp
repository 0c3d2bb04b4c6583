// The map of the program as the sources draw it. Every file of src/ sits on
// a floor, and a floor includes only the floors below it: kit, the features'
// rules, core, the services, platform, ui, the features, settings,
// diagnostics, app, and the entry point on top. Among the features no two
// may need each other, even through others; the island, below every
// feature, includes none of them; and a feature reaches another through its
// store or service, never its views (the island's tile frame and panel
// pieces are there for every feature to build on).

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

/// One include of a file of src/ by another: both paths below src/.
struct Include {
    QString file; ///< the including file
    QString path; ///< the included file
};

QString sourceFolder()
{
    return QDir::cleanPath(QStringLiteral(QUELLIX_TEST_DATA "/../../src"));
}

/// Every file below src/ whose name matches one of the filters, below src/,
/// in name order.
QStringList sourceFiles(const QStringList& nameFilters = {QStringLiteral("*.h"), QStringLiteral("*.cpp")})
{
    const QDir root(sourceFolder());
    QStringList files;
    QDirIterator it(root.path(), nameFilters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    files.sort();
    return files;
}

/// The files of src/ one file's text includes, below src/, in text order,
/// found as the compiler finds them. The build gives the sources one include
/// folder of src/: src/ itself. A quoted name is looked for beside the
/// including file first, then there; a name in angle brackets there only.
/// A name found in neither is the system's, Qt's or made by the build (the
/// moc's files), and a path that leaves src/ names no file of it.
QStringList includedSourceFiles(const QString& file, const QString& text, const QSet<QString>& files)
{
    static const QRegularExpression line(QStringLiteral("^[ \\t]*#[ \\t]*include[ \\t]*(?:\"([^\"]+)\"|<([^>]+)>)"),
                                         QRegularExpression::MultilineOption);
    const QDir root(sourceFolder());
    // A name resolved against a folder below src/, as a path below src/;
    // empty where no file of src/ is there.
    const auto fileOfSource = [&](const QString& folder, const QString& name) {
        const QString path = root.relativeFilePath(QDir::cleanPath(root.filePath(folder) + QLatin1Char('/') + name));
        return !path.startsWith(QLatin1String("../")) && files.contains(path) ? path : QString();
    };
    QStringList out;
    for (auto match = line.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch include = match.next();
        const bool quoted = include.hasCaptured(1);
        const QString name = include.captured(quoted ? 1 : 2);
        QString path = quoted ? fileOfSource(QFileInfo(file).path(), name) : QString();
        if (path.isEmpty())
            path = fileOfSource(QStringLiteral("."), name);
        if (!path.isEmpty())
            out << path;
    }
    return out;
}

/// Every include of a file of src/ by a file of src/, in file order. The one
/// reading of the sources that every check below judges.
const QList<Include>& sourceIncludes()
{
    static const QList<Include> found = [] {
        const QDir root(sourceFolder());
        const QStringList all = sourceFiles({QStringLiteral("*")});
        const QSet<QString> files(all.cbegin(), all.cend());
        QList<Include> out;
        for (const QString& path : sourceFiles()) {
            QFile file(root.filePath(path));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QString& included : includedSourceFiles(path, QString::fromUtf8(file.readAll()), files))
                out.append({path, included});
        }
        return out;
    }();
    return found;
}

// ---- floors -----------------------------------------------------------------

/// The floors, each with the floors right below it, bottom up. A floor may
/// include itself and everything below it, through any number of steps.
struct Floor {
    const char* name;
    QStringList under;
};

const QList<Floor>& floors()
{
    static const QList<Floor> list{
        {"kit", {}},
        {"rules", {QStringLiteral("kit")}},
        {"core", {QStringLiteral("kit")}},
        {"services", {QStringLiteral("rules"), QStringLiteral("core")}},
        {"platform", {QStringLiteral("core")}},
        {"ui", {QStringLiteral("platform")}},
        {"features", {QStringLiteral("services"), QStringLiteral("ui")}},
        {"settings", {QStringLiteral("features")}},
        {"diagnostics", {QStringLiteral("settings")}},
        {"app", {QStringLiteral("diagnostics")}},
        {"entry", {QStringLiteral("app")}},
    };
    return list;
}

/// The floor of a file below src/; empty for a file of no floor.
QString floorOf(const QString& path)
{
    const QString top = path.section(QLatin1Char('/'), 0, 0);
    if (top == QLatin1String("features")) {
        // As the build splits them: a feature's rules go into the kit's
        // library, its services into the core's.
        const QStringList inside = path.split(QLatin1Char('/')).mid(2);
        if (inside.contains(QStringLiteral("rules")))
            return QStringLiteral("rules");
        if (inside.contains(QStringLiteral("service")))
            return QStringLiteral("services");
        return top;
    }
    // The program's first step before the GUI library loads: in the core
    // library beside the features' services, which it starts.
    if (path.startsWith(QLatin1String("early_start.")))
        return QStringLiteral("services");
    if (path == QLatin1String("main.cpp") || path == QLatin1String("manual_page.cpp"))
        return QStringLiteral("entry");
    static const QStringList folders{QStringLiteral("kit"),      QStringLiteral("core"),        QStringLiteral("platform"),
                                     QStringLiteral("ui"),       QStringLiteral("settings"),    QStringLiteral("diagnostics"),
                                     QStringLiteral("app")};
    return path.contains(QLatin1Char('/')) && folders.contains(top) ? top : QString();
}

/// The floors a floor may include: itself and all below it.
QSet<QString> reach(const QString& floor)
{
    QHash<QString, QStringList> under;
    for (const Floor& f : floors())
        under.insert(QString::fromLatin1(f.name), f.under);
    QSet<QString> seen{floor};
    QStringList open{floor};
    while (!open.isEmpty()) {
        for (const QString& next : under.value(open.takeLast())) {
            if (!seen.contains(next)) {
                seen.insert(next);
                open << next;
            }
        }
    }
    return seen;
}

/// Each include that reaches a floor not below the including file's, as
/// "file includes header (floor reaches other floor)".
QStringList floorFaults(const QList<Include>& includes)
{
    QHash<QString, QSet<QString>> reaches;
    for (const Floor& f : floors())
        reaches.insert(QString::fromLatin1(f.name), reach(QString::fromLatin1(f.name)));
    QStringList faults;
    for (const Include& i : includes) {
        const QString from = floorOf(i.file);
        const QString to = floorOf(i.path);
        if (!from.isEmpty() && !to.isEmpty() && !reaches.value(from).contains(to))
            faults << QStringLiteral("%1 includes %2 (%3 reaches %4)").arg(i.file, i.path, from, to);
    }
    return faults;
}

// ---- the features among themselves ------------------------------------------

/// One include of a feature folder by another.
struct FeatureInclude {
    QString from; ///< the including feature
    QString to;   ///< the included feature
    Include include;
};

QString featureOf(const QString& path)
{
    return path.startsWith(QLatin1String("features/")) ? path.section(QLatin1Char('/'), 1, 1) : QString();
}

QList<FeatureInclude> featureIncludes()
{
    QList<FeatureInclude> out;
    for (const Include& i : sourceIncludes()) {
        const QString from = featureOf(i.file);
        const QString to = featureOf(i.path);
        if (!from.isEmpty() && !to.isEmpty() && from != to)
            out.append({from, to, i});
    }
    return out;
}

/// A cycle of features as a readable line, with the include behind each step.
QString describe(const QStringList& cycle, const QHash<QPair<QString, QString>, FeatureInclude>& example)
{
    QStringList steps;
    for (qsizetype i = 0; i + 1 < cycle.size(); ++i) {
        const FeatureInclude& e = example.value({cycle.at(i), cycle.at(i + 1)});
        steps << QStringLiteral("%1 → %2 (%3 includes %4)").arg(e.from, e.to, e.include.file, e.include.path);
    }
    return cycle.join(QStringLiteral(" → ")) + QStringLiteral(": ") + steps.join(QStringLiteral("; "));
}

/// The first cycle through the graph, as the features along it with the
/// first one repeated at the end; empty without a cycle.
QStringList firstCycle(const QMap<QString, QStringList>& edges)
{
    // Depth-first, in name order so the answer is the same each run.
    enum class Mark { none, open, done };
    QHash<QString, Mark> marks;
    QStringList path;
    QStringList found;
    std::function<bool(const QString&)> visit = [&](const QString& node) {
        marks[node] = Mark::open;
        path << node;
        for (const QString& next : edges.value(node)) {
            if (marks.value(next) == Mark::open) {
                found = path.mid(path.indexOf(next)) << next;
                return true;
            }
            if (marks.value(next) == Mark::none && visit(next))
                return true;
        }
        path.removeLast();
        marks[node] = Mark::done;
        return false;
    };
    for (auto it = edges.cbegin(); it != edges.cend(); ++it) {
        if (marks.value(it.key()) == Mark::none && visit(it.key()))
            return found;
    }
    return {};
}

} // namespace

class TestFeatureMap final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyFileSitsOnAFloor()
    {
        // A file of no floor would be judged by nothing; a floor that finds
        // no file, or includes nothing, points at a wrong folder or matcher.
        QStringList homeless;
        QHash<QString, int> files;
        for (const QString& file : sourceFiles()) {
            const QString floor = floorOf(file);
            if (floor.isEmpty())
                homeless << file;
            ++files[floor];
        }
        QVERIFY2(homeless.isEmpty(), qPrintable(homeless.join(QLatin1Char('\n'))));
        QSet<QString> including;
        for (const Include& i : sourceIncludes())
            including.insert(floorOf(i.file));
        for (const Floor& floor : floors()) {
            const QString name = QString::fromLatin1(floor.name);
            QVERIFY2(files.value(name) > 0, qPrintable(name));
            QVERIFY2(including.contains(name), qPrintable(name));
        }
    }

    void anIncludeIsFoundAsTheCompilerFindsIt_data()
    {
        // A file's text read against the files of src/ the row names, so
        // that a name beside the file and the same name in src/ can differ.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("found");
        const QString x = QStringLiteral("settings/x.cpp");
        const QStringList windows{QStringLiteral("app/windows.h")};
        QTest::newRow("from src/") << x << "#include \"app/windows.h\"\n" << windows << windows;
        QTest::newRow("up from its folder") << x << "#include \"../app/windows.h\"\n" << windows << windows;
        QTest::newRow("in angle brackets") << x << "#include <app/windows.h>\n" << windows << windows;
        QTest::newRow("spaced, unspaced") << x << "  #  include<app/windows.h> // the panels\n" << windows << windows;
        QTest::newRow("beside it before src/")
            << x << "#include \"foo.h\"\n" << QStringList{"foo.h", "settings/foo.h"} << QStringList{"settings/foo.h"};
        QTest::newRow("up within a feature") << "features/today/views/today_view.cpp" << "#include \"../today_store.h\"\n"
                                             << QStringList{"features/today/today_store.h"}
                                             << QStringList{"features/today/today_store.h"};
        QTest::newRow("angle brackets not beside it") << x << "#include <foo.h>\n" << QStringList{"settings/foo.h"} << QStringList();
        QTest::newRow("out of src/") << x << "#include \"../../app/windows.h\"\n" << windows << QStringList();
        QTest::newRow("Qt's header") << x << "#include <QString>\n" << windows << QStringList();
        QTest::newRow("the moc's file") << x << "#include \"x.moc\"\n#include \"moc_x.cpp\"\n" << windows << QStringList();
        QTest::newRow("in text order") << x << "#include <QString>\n#include \"../app/windows.h\"\n#include \"foo.h\"\n"
                                       << QStringList{"app/windows.h", "settings/foo.h"}
                                       << QStringList{"app/windows.h", "settings/foo.h"};
    }
    void anIncludeIsFoundAsTheCompilerFindsIt()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QStringList, files);
        QFETCH(QStringList, found);
        QCOMPARE(includedSourceFiles(file, text, QSet<QString>(files.cbegin(), files.cend())), found);
    }

    void everyFloorReachesOnlyDown()
    {
        const QStringList faults = floorFaults(sourceIncludes());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void aFloorFaultIsNamed_data()
    {
        // The judge on single includes, named as the sources would have them.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reaches"); ///< the floors of the fault; empty: no fault
        QTest::newRow("settings up to app") << "settings/general_settings.cpp" << "app/windows.h" << "settings reaches app";
        QTest::newRow("diagnostics up to app") << "diagnostics/self_test.cpp" << "app/coordinator.h" << "diagnostics reaches app";
        QTest::newRow("settings up to diagnostics")
            << "settings/backup_ui.cpp" << "diagnostics/self_test.h" << "settings reaches diagnostics";
        QTest::newRow("a feature up to settings")
            << "features/today/today_settings.cpp" << "settings/settings_panes.h" << "features reaches settings";
        QTest::newRow("ui up to a feature") << "ui/theme.cpp" << "features/island/island_model.h" << "ui reaches features";
        QTest::newRow("core up to a feature's rules")
            << "core/backup.cpp" << "features/today/rules/today_data.h" << "core reaches rules";
        QTest::newRow("a service up to platform")
            << "features/notion/service/notion_service.cpp" << "platform/desktop_open.h" << "services reaches platform";
        QTest::newRow("a rule up to core") << "features/today/rules/today_data.cpp" << "core/paths.h" << "rules reaches core";
        QTest::newRow("a rule up to its feature's store")
            << "features/today/rules/today_data.cpp" << "features/today/today_store.h" << "rules reaches features";
        QTest::newRow("kit up to a rule") << "kit/module.cpp" << "features/today/rules/today_data.h" << "kit reaches rules";
        QTest::newRow("app up to the entry") << "app/gui_main.cpp" << "main.cpp" << "app reaches entry";
        QTest::newRow("down: app to early start") << "app/gui_main.cpp" << "early_start.h" << "";
        QTest::newRow("down: app to diagnostics") << "app/app_delegate.cpp" << "diagnostics/self_test.h" << "";
        QTest::newRow("down: diagnostics to settings") << "diagnostics/self_test_backup.cpp" << "settings/backup_readers.h" << "";
        QTest::newRow("down: a feature to another's service")
            << "features/meeting/meeting.cpp" << "features/capture/service/capture_files.h" << "";
        QTest::newRow("down: the entry to a service") << "main.cpp" << "features/agent/service/hook_cli.h" << "";
    }
    void aFloorFaultIsNamed()
    {
        QFETCH(QString, file);
        QFETCH(QString, path);
        QFETCH(QString, reaches);
        const QStringList expected{file + QStringLiteral(" includes ") + path + QStringLiteral(" (") + reaches + QLatin1Char(')')};
        QCOMPARE(floorFaults({{file, path}}), reaches.isEmpty() ? QStringList() : expected);
    }

    void noFeatureNeedsItselfThroughOthers()
    {
        QMap<QString, QStringList> edges;
        QHash<QPair<QString, QString>, FeatureInclude> example;
        for (const FeatureInclude& e : featureIncludes()) {
            if (!example.contains({e.from, e.to})) {
                example.insert({e.from, e.to}, e);
                edges[e.from] << e.to;
            }
        }
        QVERIFY(edges.size() > 10);
        for (QStringList& targets : edges)
            targets.sort();
        const QStringList cycle = firstCycle(edges);
        QVERIFY2(cycle.isEmpty(), qPrintable(QStringLiteral("include cycle ") + describe(cycle, example)));
    }

    void theIslandIncludesNoFeature()
    {
        QStringList found;
        for (const FeatureInclude& e : featureIncludes()) {
            if (e.from == QLatin1String("island"))
                found << e.include.file + QStringLiteral(" includes ") + e.include.path;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void noFeatureUsesAnothersViews()
    {
        QStringList found;
        for (const FeatureInclude& e : featureIncludes()) {
            if (e.to != QLatin1String("island") && e.include.path.contains(QLatin1String("/views/")))
                found << e.include.file + QStringLiteral(" includes ") + e.include.path;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestFeatureMap)
#include "tst_feature_map.moc"
