#include "kit/safe_calculator.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <functional>

using SafeCalculator::evaluate;

class TstSafeCalculator final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void table_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<double>("value");
        const auto yes = [](const char* name, const QString& in, double v) { QTest::newRow(name) << in << true << v; };
        const auto no = [](const char* name, const QString& in) { QTest::newRow(name) << in << false << 0.0; };
        yes("precedence", QStringLiteral("2 + 3 * 4"), 14);
        yes("parentheses", QStringLiteral("((1+2)*3)"), 9);
        no("code", QStringLiteral("system('ls')"));
        yes("power groups right", QStringLiteral("2^3^2"), 512);
        yes("sign over power", QStringLiteral("-2^2"), -4);
        yes("signed exponent", QStringLiteral("2^-1"), 0.5);
        yes("sign after operator", QStringLiteral("2*-3"), -6);
        yes("double sign", QStringLiteral("--3"), 3);
        yes("largest exponent", QStringLiteral("2^1000"), std::pow(2.0, 1000));
        no("exponent too large", QStringLiteral("2^1001"));
        no("negative root", QStringLiteral("(-8)^0.5"));
        no("zero to negative power", QStringLiteral("0^-1"));
        yes("remainder", QStringLiteral("10 % 3"), 1);
        yes("remainder keeps dividend sign", QStringLiteral("-7 % 3"), -1);
        yes("remainder of negative divisor", QStringLiteral("7 % -3"), 1);
        no("divide by zero", QStringLiteral("1/0"));
        no("zero by zero", QStringLiteral("0/0"));
        no("remainder by zero", QStringLiteral("5 % 0"));
        yes("times sign", QStringLiteral("3 × 4"), 12);
        yes("division sign", QStringLiteral("8 ÷ 2"), 4);
        yes("minus sign", QStringLiteral("5 \u2212 7"), -2);
        yes("decimal comma", QStringLiteral("1,5 + 1"), 2.5);
        yes("comma is no thousands separator", QStringLiteral("1,000"), 1);
        no("mixed separators", QStringLiteral("1.000,5"));
        no("two points", QStringLiteral("1.2.3"));
        yes("leading point", QStringLiteral(".5"), 0.5);
        yes("trailing point", QStringLiteral("5."), 5);
        yes("exponent", QStringLiteral("2e3"), 2000);
        yes("signed exponent number", QStringLiteral("1.5E-2"), 0.015);
        no("empty exponent", QStringLiteral("2e"));
        no("signed empty exponent", QStringLiteral("2e+"));
        no("overflowing number", QStringLiteral("1e999"));
        no("overflowing product", QStringLiteral("1e300*1e300"));
        no("no implicit product", QStringLiteral("1 2"));
        no("no implicit product before parenthesis", QStringLiteral("2(3)"));
        no("unclosed parenthesis", QStringLiteral("(1+2"));
        no("stray parenthesis", QStringLiteral("1+2)"));
        no("point alone", QStringLiteral("."));
        no("non-ASCII digits", QStringLiteral("\u0663+1"));
        no("empty", QString());
        no("blanks", QStringLiteral(" \n\t "));
        yes("surrounding whitespace", QStringLiteral("\n  7 \t"), 7);
        yes("newline inside", QStringLiteral("1+\n2"), 3);
    }
    void table()
    {
        QFETCH(QString, input);
        QFETCH(bool, hasValue);
        QFETCH(double, value);
        const auto result = evaluate(input);
        QCOMPARE(result.has_value(), hasValue);
        if (hasValue)
            QCOMPARE(*result, value);
    }

    void calledFunction_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("name");
        QTest::newRow("among arithmetic") << QStringLiteral("2^10+sqrt(16)") << QStringLiteral("sqrt");
        QTest::newRow("blank before the parenthesis") << QStringLiteral("sin (30)") << QStringLiteral("sin");
        QTest::newRow("digits in the name") << QStringLiteral("log10(5)") << QStringLiteral("log10");
        QTest::newRow("plain arithmetic") << QStringLiteral("2*(3+4)") << QString();
        QTest::newRow("a word without a call") << QStringLiteral("rechnung") << QString();
        QTest::newRow("a unit") << QStringLiteral("5 km in mi") << QString();
    }
    void calledFunction()
    {
        QFETCH(QString, input);
        QFETCH(QString, name);
        QCOMPARE(SafeCalculator::calledFunction(input), name);
    }

    void limits_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("hasValue");
        QTest::newRow("256 characters") << QStringLiteral("1") + QStringLiteral("+1").repeated(127) + QStringLiteral("0") << true;
        QTest::newRow("257 characters") << QStringLiteral("1") + QStringLiteral("+1").repeated(128) << false;
        QTest::newRow("256 characters inside whitespace")
            << QStringLiteral("   ") + QStringLiteral("1") + QStringLiteral("+1").repeated(127) + QStringLiteral("0   ") << true;
        QTest::newRow("5 parentheses") << QStringLiteral("(").repeated(5) + QStringLiteral("7") + QStringLiteral(")").repeated(5) << true;
        QTest::newRow("6 parentheses") << QStringLiteral("(").repeated(6) + QStringLiteral("7") + QStringLiteral(")").repeated(6) << false;
        QTest::newRow("27 signs") << QStringLiteral("-").repeated(27) + QStringLiteral("7") << true;
        QTest::newRow("28 signs") << QStringLiteral("-").repeated(28) + QStringLiteral("7") << false;
        // A deep nest far past the limit ends without exhausting the stack.
        QTest::newRow("deep nest") << QStringLiteral("(").repeated(120) + QStringLiteral("1") + QStringLiteral(")").repeated(120) << false;
    }
    void limits()
    {
        QFETCH(QString, input);
        QFETCH(bool, hasValue);
        QCOMPARE(evaluate(input).has_value(), hasValue);
    }

    // The four operations and parentheses agree with bc on random expressions.
    void agreesWithBc()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("bc")).isEmpty())
            QSKIP("needs bc (scripts/install-deps.sh)");
        QRandomGenerator random(21);
        const QStringList ops{QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/")};
        std::function<QString(int)> make = [&](int depth) -> QString {
            if (depth == 0 || random.bounded(3) == 0)
                return QString::number(random.bounded(1, 100)) + (random.bounded(2) ? QStringLiteral(".%1").arg(random.bounded(10)) : QString());
            const QString a = make(depth - 1);
            const QString b = make(depth - 1);
            const QString e = a + ops.at(random.bounded(4)) + b;
            return random.bounded(2) ? QStringLiteral("(") + e + QStringLiteral(")") : e;
        };
        QStringList expressions;
        QList<double> ours;
        while (expressions.size() < 200) {
            const QString e = make(4);
            const auto v = evaluate(e);
            if (!v)
                continue;
            expressions << e;
            ours << *v;
        }
        QProcess bc;
        bc.start(QStringLiteral("bc"), {QStringLiteral("-l")});
        QVERIFY(bc.waitForStarted());
        bc.write((expressions.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
        bc.closeWriteChannel();
        QVERIFY(bc.waitForFinished(10000));
        // bc breaks long numbers over lines with a backslash.
        const QStringList lines = QString::fromLatin1(bc.readAllStandardOutput()).replace(QStringLiteral("\\\n"), QString()).split(
            QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), expressions.size());
        for (int i = 0; i < lines.size(); ++i) {
            const double theirs = lines.at(i).toDouble();
            QVERIFY2(std::abs(ours.at(i) - theirs) <= 1e-9 * std::max(1.0, std::abs(theirs)),
                     qPrintable(expressions.at(i) + QStringLiteral(" = ") + QString::number(ours.at(i), 'g', 17) + QStringLiteral(", bc: ") + lines.at(i)));
        }
    }

    // Random text never crashes and only ever gives finite values.
    void fuzz()
    {
        QRandomGenerator random(112);
        const QString alphabet = QStringLiteral("0123456789.,+-*/%^()eE ×÷\u2212a'_\n");
        for (int round = 0; round < 20000; ++round) {
            QString text;
            const int length = random.bounded(40);
            for (int i = 0; i < length; ++i)
                text += alphabet.at(random.bounded(alphabet.size()));
            if (const auto v = evaluate(text))
                QVERIFY2(std::isfinite(*v), qPrintable(text));
        }
    }
};

QTEST_APPLESS_MAIN(TstSafeCalculator)
#include "tst_safe_calculator.moc"
