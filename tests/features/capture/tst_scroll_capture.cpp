#include "features/capture/rules/scroll_capture.h"

#include <QTest>

using ScrollCapture::Piece;

namespace {

/// What a window of `viewport` rows shows of `page` after being scrolled to
/// `top`, under a toolbar and above a status bar that stay put.
QList<quint64> strip(const QList<quint64>& toolbar, const QList<quint64>& page, const QList<quint64>& status, int top,
                     int viewport)
{
    return toolbar + page.mid(top, viewport) + status;
}

QList<quint64> assemble(const QList<QList<quint64>>& strips, const QList<Piece>& pieces)
{
    QList<quint64> rows;
    for (const Piece& p : pieces)
        rows += strips[p.strip].mid(p.from, p.count);
    return rows;
}

QList<quint64> numbered(int from, int count)
{
    QList<quint64> rows;
    for (int i = 0; i < count; ++i)
        rows.append(quint64(from + i));
    return rows;
}

} // namespace

class TstScrollCapture final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void overlap_data()
    {
        QTest::addColumn<QList<quint64>>("upper");
        QTest::addColumn<QList<quint64>>("lower");
        QTest::addColumn<int>("shared");
        QTest::newRow("two") << QList<quint64>{1, 2, 3} << QList<quint64>{2, 3, 4} << 2;
        QTest::newRow("none") << QList<quint64>{1, 2} << QList<quint64>{3, 4} << 0;
        QTest::newRow("empty") << QList<quint64>{} << QList<quint64>{1} << 0;
        QTest::newRow("largest wins") << QList<quint64>{5, 5, 5} << QList<quint64>{5, 5} << 2;
    }
    void overlap()
    {
        QFETCH(QList<quint64>, upper);
        QFETCH(QList<quint64>, lower);
        QFETCH(int, shared);
        QCOMPARE(ScrollCapture::overlap(upper, lower), shared);
    }

    void shouldStop()
    {
        QVERIFY(!ScrollCapture::shouldStop(std::nullopt, 7, 3, 8));
        QVERIFY(ScrollCapture::shouldStop(7, 7, 3, 8));
        QVERIFY(ScrollCapture::shouldStop(1, 2, 8, 8));
        QVERIFY(!ScrollCapture::shouldStop(1, 2, 0, 0));
        QVERIFY(ScrollCapture::shouldStop(2, 2, 0, 0));
        QVERIFY(ScrollCapture::shouldStop(std::nullopt, 2, 1, 0));
    }

    void pageComesBackExactly_data()
    {
        QTest::addColumn<int>("toolbar");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("pageRows");
        QTest::addColumn<int>("viewport");
        QTest::addColumn<int>("step");
        QTest::newRow("toolbar and status bar") << 6 << 3 << 200 << 50 << 45;
        QTest::newRow("toolbar only, partial last page") << 8 << 0 << 130 << 40 << 36;
        QTest::newRow("no fixed rows") << 0 << 0 << 120 << 30 << 25;
        QTest::newRow("page down by a whole viewport") << 4 << 2 << 90 << 30 << 30;
    }
    void pageComesBackExactly()
    {
        QFETCH(int, toolbar);
        QFETCH(int, status);
        QFETCH(int, pageRows);
        QFETCH(int, viewport);
        QFETCH(int, step);
        const QList<quint64> bar = numbered(100000, toolbar);
        const QList<quint64> foot = numbered(200000, status);
        const QList<quint64> page = numbered(1, pageRows);
        QList<QList<quint64>> strips;
        for (int top = 0;; top += step) {
            const int clamped = qMin(top, pageRows - viewport);
            strips.append(strip(bar, page, foot, clamped, viewport));
            if (clamped == pageRows - viewport)
                break;
        }
        QCOMPARE(assemble(strips, ScrollCapture::stitch(strips)), bar + page + foot);
        // The plain overlap of the strips' edges meets the toolbar and finds nothing.
        if (toolbar > 0)
            QCOMPARE(ScrollCapture::overlap(strips[0].mid(strips[0].size() - 40), strips[1].mid(0, 40)), 0);
    }

    // A pager in a terminal: text lines with blank rows between them, under
    // them its prompt line (inked edge to edge: reverse video, the cursor),
    // one on the first page (the file's name), another between (":", whose
    // rows above the colon show the cursor alone), a
    // third on the last ("(END)", or with the long prompt
    // "lines 162-201/201 (END)"). Every line of the text stands once and in
    // order, and no prompt at all: not between the pages, not the last one
    // (the end of the file, or ":" where the capture stopped); a
    // terminal's inner border (blank rows above and below) once at the top
    // and once at the bottom. The last step may be shorter than a page, the
    // text may end on a whole page, or the capture may stop at its limit
    // before the end: then no seam shows a row twice.
    void pagerEndsOnce_data()
    {
        QTest::addColumn<int>("viewport");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<quint64>>("end");
        // "(END)", a short word in reverse video, or the long prompt's
        // "lines 162-201/201 (END)": other rows than the prompts before.
        const QList<quint64> shortEnd{600, 601, 602, 603};
        const QList<quint64> longEnd{610, 611, 612, 613};
        for (const auto& [name, end] : {std::pair{"(END)", shortEnd}, std::pair{"lines (END)", longEnd}}) {
            const auto row = [&name](const char* what) -> QTestData& { return QTest::newRow(qPrintable(QString::fromLatin1(what) + QStringLiteral(", ") + QLatin1String(name))); };
            row("a page at a time") << 40 << 40 << 0 << 201 << 8 << end;
            row("pages that overlap") << 40 << 34 << 0 << 201 << 8 << end;
            row("a page at a time, inner border") << 40 << 40 << 2 << 201 << 8 << end;
            row("pages that overlap, inner border") << 40 << 34 << 2 << 201 << 8 << end;
            row("a page at a time, wide border") << 40 << 40 << 5 << 201 << 8 << end;
            row("ends on a whole page") << 40 << 40 << 0 << 200 << 8 << end;
            row("ends on a whole page, inner border") << 40 << 40 << 2 << 160 << 8 << end;
            row("stopped before the end") << 40 << 40 << 0 << 481 << 8 << end;
            row("stopped before the end, inner border") << 40 << 40 << 2 << 481 << 8 << end;
            row("stopped before the end, pages that overlap") << 40 << 34 << 0 << 481 << 8 << end;
        }
    }
    void pagerEndsOnce()
    {
        QFETCH(int, viewport);
        QFETCH(int, step);
        QFETCH(int, border);
        QFETCH(int, rows);
        QFETCH(int, limit);
        QFETCH(QList<quint64>, end);
        constexpr quint64 blank = 7;
        QList<quint64> page{blank};
        for (int line = 0; line < 120; ++line)
            page += {quint64(1000 + 3 * line), quint64(1001 + 3 * line), quint64(1002 + 3 * line), blank};
        page = page.mid(0, rows);
        const QList<quint64> name{400, 401, 402, 403};
        // The cursor's block beside the colon: rows alike.
        const QList<quint64> more{500, 500, 500, 501};
        QList<QList<quint64>> strips;
        int shown = 0;
        for (int top = 0; int(strips.size()) < limit; top += step) {
            const int clamped = qMin(top, int(page.size()) - viewport);
            const bool last = clamped == page.size() - viewport;
            strips.append(QList<quint64>(border, blank) + page.mid(clamped, viewport) + (last ? end : top == 0 ? name : more)
                          + QList<quint64>(border, blank));
            shown = clamped + viewport;
            if (last)
                break;
        }
        QCOMPARE(assemble(strips, ScrollCapture::stitch(strips)),
                 QList<quint64>(border, blank) + page.mid(0, shown) + QList<quint64>(border, blank));
    }

    void seamWithoutMatchIsStackedEdgeToEdge()
    {
        const QList<QList<quint64>> strips{numbered(1, 10), numbered(50, 10)};
        QCOMPARE(ScrollCapture::stitch(strips), (QList<Piece>{{0, 0, 10}, {1, 0, 10}}));
        QCOMPARE(ScrollCapture::stitch({numbered(1, 5)}), (QList<Piece>{{0, 0, 5}}));
        QVERIFY(ScrollCapture::stitch({}).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TstScrollCapture)
#include "tst_scroll_capture.moc"
