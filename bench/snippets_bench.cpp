// Cost per typed key of the snippet matcher with 1,000 snippets, against one
// regular expression of all triggers anchored at the end of the same buffer
// (the usual way to watch for many words). Same keys, same matches. Prints
// medians and the ratio; never part of the tests.

#include "features/snippets/rules/snippet_matcher.h"

#include "bench_process.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianNs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    QList<Snippet> snippets;
    QStringList escaped;
    for (int i = 0; i < 1000; ++i) {
        const QString trigger = QStringLiteral(";s%1x").arg(i);
        snippets.append(Snippet{QUuid::createUuid(), trigger, QStringLiteral("Text %1").arg(i)});
        escaped << QRegularExpression::escape(trigger);
    }
    QString keys;
    QRandomGenerator rng(3);
    while (keys.size() < 20000) {
        keys += QStringLiteral("Hallo zusammen, wie geht es ");
        if (rng.bounded(4) == 0)
            keys += snippets.at(int(rng.bounded(1000))).trigger;
    }
    const QRegularExpression any(QStringLiteral("(?:%1)$").arg(escaped.join(QLatin1Char('|'))));

    int matched = 0;
    int regexMatched = 0;
    const double matcherNs = medianNs(5, [&] {
        SnippetMatcher m(snippets);
        matched = 0;
        for (const QChar c : keys)
            matched += m.feed(QString(c)) ? 1 : 0;
    });
    const double regexNs = medianNs(5, [&] {
        QString buffer;
        regexMatched = 0;
        for (const QChar c : keys) {
            buffer += c;
            if (buffer.size() > SnippetMatcher::bufferLength)
                buffer.remove(0, buffer.size() - SnippetMatcher::bufferLength);
            if (any.match(buffer).hasMatch()) {
                ++regexMatched;
                buffer.clear();
            }
        }
    });
    const double perKeyUs = matcherNs / keys.size() / 1000.0;
    std::printf("snippet matcher, 1000 snippets: %.2f µs per key (goal ≤ 50 µs), %d matches\n", perKeyUs, matched);
    std::printf("one anchored regular expression: %.2f µs per key, %d matches\n", regexNs / keys.size() / 1000.0, regexMatched);
    if (matched != regexMatched)
        Bench::sideFailed("the sides", "they found different matches");
    if (Bench::ratiosValid())
        std::printf("ratio matcher / regular expression: %.2f\n", matcherNs / regexNs);
    return Bench::exitStatus();
}
