// The map of features as the sources draw it: which feature folder includes
// which. No two features may need each other, even through others; the
// island, below every feature, includes none of them; and a feature reaches
// another through its store or service, never its views (the island's tile
// frame and panel pieces are there for every feature to build on).

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

/// One include of another feature: who includes what, and where.
struct Include {
    QString from;  ///< the including feature
    QString to;    ///< the included feature
    QString file;  ///< the including file, below src/features/
    QString path;  ///< the included header, below src/
};

QString sourceFolder()
{
    return QDir::cleanPath(QStringLiteral(QUELLIX_TEST_DATA "/../../src"));
}

QString featuresFolder()
{
    return sourceFolder() + QStringLiteral("/features");
}

/// Every include below `folder` (a folder of src/) of a header whose path
/// starts with one of `rooms`: "file includes header", in file order.
QStringList includesOf(const QString& folder, const QStringList& rooms)
{
    const QRegularExpression line(QStringLiteral("^\\s*#\\s*include\\s+\"((%1)/[^\"]*)\"").arg(rooms.join(QLatin1Char('|'))),
                                  QRegularExpression::MultilineOption);
    const QDir root(sourceFolder());
    QStringList files;
    QDirIterator it(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QStringList found;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = line.globalMatch(text); match.hasNext();)
            found << root.relativeFilePath(path) + QStringLiteral(" includes ") + match.next().captured(1);
    }
    return found;
}

/// Every include of one feature folder by another, in file order.
QList<Include> featureIncludes()
{
    static const QRegularExpression line(QStringLiteral("^\\s*#\\s*include\\s+\"((features/([^/\"]+)/)[^\"]*)\""),
                                         QRegularExpression::MultilineOption);
    const QDir root(featuresFolder());
    QList<Include> out;
    QDirIterator it(root.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString& path : files) {
        const QString relative = root.relativeFilePath(path);
        const QString from = relative.section(QLatin1Char('/'), 0, 0);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = line.globalMatch(text); match.hasNext();) {
            const auto m = match.next();
            if (m.captured(3) != from)
                out.append({from, m.captured(3), relative, m.captured(1)});
        }
    }
    return out;
}

/// A cycle of features as a readable line, with the include behind each step.
QString describe(const QStringList& cycle, const QHash<QPair<QString, QString>, Include>& example)
{
    QStringList steps;
    for (qsizetype i = 0; i + 1 < cycle.size(); ++i) {
        const Include& e = example.value({cycle.at(i), cycle.at(i + 1)});
        steps << QStringLiteral("%1 → %2 (%3 includes %4)").arg(e.from, e.to, e.file, e.path);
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
    void theSourcesAreThere()
    {
        // A wrong folder would find no include and pass everything below.
        QVERIFY2(QDir(featuresFolder()).exists(QStringLiteral("island")), qPrintable(featuresFolder()));
        QVERIFY(featureIncludes().size() > 20);
    }

    void noFeatureNeedsItselfThroughOthers()
    {
        QMap<QString, QStringList> edges;
        QHash<QPair<QString, QString>, Include> example;
        for (const Include& e : featureIncludes()) {
            if (!example.contains({e.from, e.to})) {
                example.insert({e.from, e.to}, e);
                edges[e.from] << e.to;
            }
        }
        for (QStringList& targets : edges)
            targets.sort();
        const QStringList cycle = firstCycle(edges);
        QVERIFY2(cycle.isEmpty(), qPrintable(QStringLiteral("include cycle ") + describe(cycle, example)));
    }

    void theIslandIncludesNoFeature()
    {
        QStringList found;
        for (const Include& e : featureIncludes()) {
            if (e.from == QLatin1String("island"))
                found << e.file + QStringLiteral(" includes ") + e.path;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // Nor the composition root or the settings window above the features.
        static const QRegularExpression upward(QStringLiteral("^\\s*#\\s*include\\s+\"((app|settings)/[^\"]*)\""),
                                               QRegularExpression::MultilineOption);
        QDirIterator it(featuresFolder() + QStringLiteral("/island"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const auto m = upward.match(QString::fromUtf8(file.readAll()));
            QVERIFY2(!m.hasMatch(), qPrintable(file.fileName() + QStringLiteral(" includes ") + m.captured(1)));
        }
    }

    void everyRoomReachesOnlyDown()
    {
        // The features never reach up into the settings window, the self
        // test's driver or the composition root: what they need of those is
        // handed to them.
        const QStringList up = includesOf(QStringLiteral("features"), {QStringLiteral("settings"), QStringLiteral("app"),
                                                                        QStringLiteral("diagnostics")});
        QVERIFY2(up.isEmpty(), qPrintable(up.join(QLatin1Char('\n'))));
        // The floors below the features know none of them.
        QStringList below;
        for (const char* floor : {"kit", "core", "platform", "ui"})
            below << includesOf(QString::fromLatin1(floor), {QStringLiteral("features")});
        QVERIFY2(below.isEmpty(), qPrintable(below.join(QLatin1Char('\n'))));
        // A wrong folder would find nothing and pass: the kit includes itself.
        QVERIFY(!includesOf(QStringLiteral("kit"), {QStringLiteral("kit")}).isEmpty());
    }

    void noFeatureUsesAnothersViews()
    {
        QStringList found;
        for (const Include& e : featureIncludes()) {
            if (e.to != QLatin1String("island") && e.path.contains(QLatin1String("/views/")))
                found << e.file + QStringLiteral(" includes ") + e.path;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestFeatureMap)
#include "tst_feature_map.moc"
