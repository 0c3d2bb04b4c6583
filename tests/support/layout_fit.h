#pragma once

// Whether a view fits its texts: no label cut short (by the layout or by the
// view's own shortening, TextFit), none reaching out of its parent, none
// drawn over another text. Each fault is a line a developer can act on.

#include "ui/text_fit.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTextDocument>

namespace LayoutFit {


/// A widget that shows a text of its own, and that text.
inline QString textOf(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->pixmap().isNull() ? label->text() : QString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    return QString();
}

inline QString nameOf(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    return name;
}

/// The layout faults of one view, each as a line a developer can act on.
class Fit {
public:
    explicit Fit(QWidget* root) : m_root(root) {}

    /// For views whose design keeps a text to its lines (an appointment's
    /// title on one): a text shortened there is read whole in its tooltip,
    /// and only a shortened text without it is a fault.
    Fit& wholeInToolTip()
    {
        m_tips = true;
        return *this;
    }

    QStringList faults()
    {
        // Painting runs the views' own shortening, which notes what it cut.
        (void)m_root->grab();
        QList<QWidget*> all{m_root};
        all << m_root->findChildren<QWidget*>();
        QList<QWidget*> texts;
        for (QWidget* w : all) {
            if (!w->isVisibleTo(m_root) && w != m_root)
                continue;
            for (const QString& cut : TextFit::shortened(w)) {
                if (m_tips && tipHolds(w, cut))
                    continue;
                m_out << QStringLiteral("%1 shortens «%2»").arg(nameOf(w), cut)
                             + (m_tips ? QStringLiteral(" (its tooltip: «%1»)").arg(w->toolTip()) : QString());
            }
            brokenInsideWords(w);
            if (const auto* edit = qobject_cast<const QLineEdit*>(w))
                placeholder(edit);
            const QString text = textOf(w);
            if (text.isEmpty() && !TextFit::fitsItself(w))
                continue;
            if (!TextFit::fitsItself(w))
                squeezed(w, text);
            else
                tooLow(w, text);
            clipped(w, text);
            texts << w;
        }
        overlapping(texts);
        return m_out;
    }

private:
    /// Whether the widget's tooltip, as it is shown, is the whole text.
    static bool tipHolds(const QWidget* w, const QString& text)
    {
        QTextDocument shown;
        if (Qt::mightBeRichText(w->toolTip()))
            shown.setHtml(w->toolTip());
        else
            shown.setPlainText(w->toolTip());
        return shown.toPlainText().simplified() == text.simplified();
    }

    void squeezed(QWidget* w, const QString& text)
    {
        if (w->width() <= 0 || w->height() <= 0)
            return;
        if (const auto* label = qobject_cast<QLabel*>(w)) {
            const QRect room = label->contentsRect();
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height())
                    m_out << QStringLiteral("%1 «%2» needs %3 px in height, has %4")
                                 .arg(nameOf(w), text)
                                 .arg(label->heightForWidth(label->width()))
                                 .arg(label->height());
            } else if (label->sizeHint().width() > room.width() + label->margin() * 2 + 1) {
                m_out << QStringLiteral("%1 «%2» needs %3 px, has %4")
                             .arg(nameOf(w), text)
                             .arg(label->sizeHint().width())
                             .arg(room.width());
            }
            return;
        }
        if (const auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->sizeHint().width() > button->width())
                m_out << QStringLiteral("%1 «%2» needs %3 px, has %4")
                             .arg(nameOf(w), text)
                             .arg(button->sizeHint().width())
                             .arg(button->width());
        }
    }

    /// A text on several lines breaks between words, and inside a word only
    /// where that word alone is wider than its line.
    void brokenInsideWords(const QWidget* w)
    {
        for (const TextFit::Wrapped& shown : TextFit::wrapped(w)) {
            const QFontMetricsF metrics(shown.font);
            qsizetype at = 0;
            for (qsizetype i = 0; i + 1 < shown.lines.size(); ++i) {
                at = shown.text.indexOf(shown.lines.at(i), at);
                if (at < 0)
                    break;
                at += shown.lines.at(i).size();
                if (at <= 0 || at >= shown.text.size() || shown.text.at(at - 1).isSpace() || shown.text.at(at).isSpace())
                    continue;
                qsizetype from = at, to = at;
                while (from > 0 && !shown.text.at(from - 1).isSpace())
                    --from;
                while (to < shown.text.size() && !shown.text.at(to).isSpace())
                    ++to;
                const QString word = shown.text.mid(from, to - from);
                if (metrics.horizontalAdvance(word) <= shown.width)
                    m_out << QStringLiteral("%1 breaks «%2» inside a word that fits its line: «%3»")
                                 .arg(nameOf(w), word, shown.lines.join(QStringLiteral(" / ")));
            }
        }
    }

    /// An empty field shows its placeholder whole: the room inside its
    /// frame, its padding and its own margins.
    void placeholder(const QLineEdit* edit)
    {
        if (!edit->text().isEmpty() || edit->placeholderText().isEmpty() || edit->width() <= 0)
            return;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        room = room.marginsRemoved(edit->textMargins());
        // QLineEdit keeps 2 pixels at either side and one for the cursor.
        const int has = room.width() - 2 * 2 - 1;
        const int needs = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
        if (needs > has)
            m_out << QStringLiteral("%1 placeholder «%2» needs %3 px, has %4")
                         .arg(nameOf(edit), edit->placeholderText())
                         .arg(needs)
                         .arg(has);
    }

    /// A view that shortens by itself still needs the height of the lines
    /// it lays out.
    void tooLow(QWidget* w, const QString& text)
    {
        if (w->hasHeightForWidth() && w->heightForWidth(w->width()) > w->height())
            m_out << QStringLiteral("%1 «%2» needs %3 px in height, has %4")
                         .arg(nameOf(w), text)
                         .arg(w->heightForWidth(w->width()))
                         .arg(w->height());
    }

    /// A text must lie inside every parent up to the view: across always,
    /// and downwards too unless a scroll area lets it scroll there.
    void clipped(QWidget* w, const QString& text)
    {
        const QRect own(w->mapTo(m_root, QPoint(0, 0)), w->size());
        bool scrolls = false;
        for (QWidget* p = w->parentWidget(); p && p != m_root->parentWidget(); p = p->parentWidget()) {
            const auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
            scrolls |= area && area->viewport() == p;
            const QRect room(p->mapTo(m_root, QPoint(0, 0)), p->size());
            const bool across = own.left() < room.left() || own.right() > room.right();
            const bool down = !scrolls && (own.top() < room.top() || own.bottom() > room.bottom());
            if (across || down) {
                m_out << QStringLiteral("%1 «%2» reaches out of %3").arg(nameOf(w), text, nameOf(p));
                return;
            }
        }
    }

    /// Where the widget is drawn in the view: a scroll area's viewport cuts
    /// off what has scrolled out of it.
    QRect shownRect(const QWidget* w) const
    {
        QRect shown(w->mapTo(m_root, QPoint(0, 0)), w->size());
        for (const QWidget* p = w->parentWidget(); p && p != m_root; p = p->parentWidget()) {
            const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            if (area && area->viewport() == p)
                shown &= QRect(p->mapTo(m_root, QPoint(0, 0)), p->size());
        }
        return shown;
    }

    void overlapping(const QList<QWidget*>& texts)
    {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            for (qsizetype j = i + 1; j < texts.size(); ++j) {
                QWidget* a = texts.at(i);
                QWidget* b = texts.at(j);
                if (a->isAncestorOf(b) || b->isAncestorOf(a))
                    continue;
                const QRect ra = shownRect(a);
                const QRect rb = shownRect(b);
                const QRect both = ra.intersected(rb);
                if (both.width() > 1 && both.height() > 1)
                    m_out << QStringLiteral("%1 «%2» lies over %3 «%4»")
                                 .arg(nameOf(a), textOf(a), nameOf(b), textOf(b));
            }
        }
    }

    QWidget* m_root;
    bool m_tips = false;
    QStringList m_out;
};

/// Rows of the settings sidebar whose text does not fit their row.
inline QStringList cutRows(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (item->isHidden())
            continue;
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualItemRect(item);
        option.decorationSize = list->iconSize();
        option.font = item->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.features = QStyleOptionViewItem::HasDisplay;
        if (!item->icon().isNull())
            option.features |= QStyleOptionViewItem::HasDecoration;
        if (list->wordWrap())
            option.features |= QStyleOptionViewItem::WrapText;
        const QSize needs = list->itemDelegate()->sizeHint(option, list->model()->index(i, 0));
        if (needs.width() > list->viewport()->width() || needs.height() > option.rect.height())
            out << QStringLiteral("sidebar row «%1» needs %2×%3 px, has %4×%5")
                       .arg(item->text())
                       .arg(needs.width())
                       .arg(needs.height())
                       .arg(list->viewport()->width())
                       .arg(option.rect.height());
    }
    return out;
}

inline QString report(const QStringList& faults) { return faults.join(QStringLiteral("\n  ")); }


/// The faults of a view as it is laid out now.
inline QStringList faults(QWidget* view) { return Fit(view).faults(); }

} // namespace LayoutFit
