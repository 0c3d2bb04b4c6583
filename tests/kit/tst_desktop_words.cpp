// The texts of the program, read from its sources: no word or key glyph of
// another desktop may reach a user. Every string literal below src/ counts
// (comments do not), so a new text cannot slip past in a file nobody
// thought of; docs/linux.md names the Linux word to use instead.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Literal {
    QString file;
    int line = 0;
    QString text;
};

QString sourceFolder()
{
    return QDir::cleanPath(QStringLiteral(QUELLIX_TEST_DATA "/../../src"));
}

/// \uXXXX and \UXXXXXXXX spelled in a literal, as the compiler reads them.
QString unescaped(const QString& raw)
{
    static const QRegularExpression escape(QStringLiteral("\\\\(u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8})"));
    QString out;
    qsizetype from = 0;
    for (auto it = escape.globalMatch(raw); it.hasNext();) {
        const auto m = it.next();
        out += raw.mid(from, m.capturedStart() - from);
        const char32_t code = m.captured(1).mid(1).toUInt(nullptr, 16);
        out += QString::fromUcs4(&code, 1);
        from = m.capturedEnd();
    }
    return out + raw.mid(from);
}

/// The string literals of one C++ source, comments and character literals
/// left out; raw strings included.
QList<Literal> literalsOf(const QString& file, const QString& code)
{
    QList<Literal> out;
    int line = 1;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (code.mid(i, 2) == QLatin1String("//")) {
            while (i < n && code.at(i) != QLatin1Char('\n'))
                ++i;
            --i;
        } else if (code.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = code.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            line += int(code.mid(i, stop - i).count(QLatin1Char('\n')));
            i = stop - 1;
        } else if (c == QLatin1Char('\'')) {
            // A character literal, or a digit separator (1'000) that ends at once.
            if (i > 0 && i + 1 < n && code.at(i - 1).isDigit() && code.at(i + 1).isDigit())
                continue;
            for (++i; i < n && code.at(i) != QLatin1Char('\''); ++i)
                if (code.at(i) == QLatin1Char('\\'))
                    ++i;
        } else if (c == QLatin1Char('R') && code.mid(i + 1, 1) == QLatin1String("\"")
                   && (i == 0 || !(code.at(i - 1).isLetterOrNumber() || code.at(i - 1) == QLatin1Char('_'))
                       || code.mid(i - 2, 2) == QLatin1String("u8"))) {
            const qsizetype open = code.indexOf(QLatin1Char('('), i + 2);
            const QString end = QLatin1Char(')') + code.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype close = code.indexOf(end, open);
            const QString text = code.mid(open + 1, close - open - 1);
            out.append({file, line, text});
            line += int(text.count(QLatin1Char('\n')));
            i = close + end.size() - 1;
        } else if (c == QLatin1Char('"')) {
            QString text;
            for (++i; i < n && code.at(i) != QLatin1Char('"'); ++i) {
                if (code.at(i) == QLatin1Char('\\') && i + 1 < n) {
                    text += code.at(i);
                    ++i;
                }
                text += code.at(i);
            }
            out.append({file, line, unescaped(text)});
        }
    }
    return out;
}

QList<Literal> allLiterals()
{
    QList<Literal> out;
    const QDir root(sourceFolder());
    QDirIterator it(root.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            out << literalsOf(root.relativeFilePath(path), QString::fromUtf8(file.readAll()));
    }
    return out;
}

} // namespace

class TestDesktopWords final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theScannerReadsLiterals()
    {
        // What the scan of the sources relies on: literals across lines and
        // escapes are read, comments and identifiers are not.
        const QString code = QStringLiteral(
            "// \"Notch\" in a comment\n"
            "auto a = QStringLiteral(\"Neben dem Notch\"); /* \"Dock\" */\n"
            "char q = '\"'; int big = 1'000;\n"
            "auto b = u8\"\\u2318K\" \"zwei\";\n"
            "auto c = R\"x(roh \"Finder\")x\";\n"
            "Placement::besideNotch;\n");
        QStringList texts;
        for (const Literal& l : literalsOf(QStringLiteral("x.cpp"), code))
            texts << QString::number(l.line) + QLatin1Char(':') + l.text;
        QCOMPARE(texts, QStringList({QStringLiteral("2:Neben dem Notch"), QStringLiteral("4:⌘K"), QStringLiteral("4:zwei"),
                                     QStringLiteral("5:roh \"Finder\"")}));
    }

    void noWordsOfAnotherDesktop()
    {
        // Whole words, as a user reads them: "Notch-Schwarz" counts, the
        // identifier "besideNotch" and the module's raw value "finder" do not.
        // Its features and formats too: "Bundle-ID", "AirDrop", "QuickTime",
        // the island style "Liquid Glass" and the names of its system sounds.
        static const QRegularExpression foreign(QStringLiteral(
            "(?<![\\p{L}\\d_])(Notch|Dock|Finder|macOS|Mac|Menüleiste|Bundle|AirDrop|QuickTime|Liquid|Glass|Ping|Pop|Purr|"
            "Tink|Hero|Submarine)(?![\\p{L}\\d_])|[⌃⌥⌘]"));
        // Settings files of earlier versions hold a sound by such a name: the
        // stored names alone, where they are read, are no text for a user.
        static const QRegularExpression storedSound(QStringLiteral("^(Glass|Ping|Pop|Purr|Tink|Hero|Submarine)$"));
        const QStringList readsStoredSounds{QStringLiteral("core/system_sound.cpp"), QStringLiteral("core/prefs_keys.h")};
        const QList<Literal> literals = allLiterals();
        QVERIFY2(QFile::exists(sourceFolder() + QStringLiteral("/main.cpp")), qPrintable(sourceFolder()));
        QStringList found;
        for (const Literal& l : literals)
            if (l.text.contains(foreign) && !(readsStoredSounds.contains(l.file) && l.text.contains(storedSound)))
                found << QStringLiteral("%1:%2: %3").arg(l.file).arg(l.line).arg(l.text);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void swissQuotes()
    {
        // One kind of quotation marks, the Swiss «…», in every text.
        QStringList found;
        for (const Literal& l : allLiterals())
            if (l.text.contains(QRegularExpression(QStringLiteral("[„“”]"))))
                found << QStringLiteral("%1:%2: %3").arg(l.file).arg(l.line).arg(l.text);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestDesktopWords)
#include "tst_desktop_words.moc"
