#include "settings/settings_search.h"

#include "kit/module.h"
#include "settings/settings_panes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocumentFragment>

#include <memory>

namespace {

/// The shortest piece of a compound that counts: shorter ones ("ein", "ab")
/// occur in almost every pane.
constexpr int compoundPiece = 4;

QString shown(const QString& text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

/// A button's text as read: its mnemonic marks dropped, a doubled "&" kept.
QString withoutMarks(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

} // namespace

SettingsSearch& SettingsSearch::shared()
{
    static SettingsSearch search;
    return search;
}

std::optional<SettingsPage> SettingsSearch::nextToIndex() const
{
    for (SettingsPage page : SettingsPage::allCases())
        if (!indexed(page) && paneFactories().contains(page))
            return page;
    return std::nullopt;
}

void SettingsSearch::index(SettingsPage page, Prefs& prefs, SettingsShell& shell)
{
    QString texts;
    if (const PaneFactory factory = paneFactories().value(page)) {
        PaneContext context{prefs, shell};
        const std::unique_ptr<QWidget> pane(factory(context));
        texts = SearchFold::fold(textsOf(pane.get()).join(QLatin1Char('\n')));
    }
    m_texts.insert(page, texts);
}

bool SettingsSearch::finds(SettingsPage page, const QString& query) const
{
    const auto it = m_texts.constFind(page);
    return it != m_texts.cend() && found(*it, query);
}

QStringList SettingsSearch::textsOf(const QWidget* widget)
{
    QStringList out;
    if (!widget)
        return out;
    QList<const QWidget*> all{widget};
    for (const QWidget* child : widget->findChildren<QWidget*>())
        all << child;
    for (const QWidget* w : all) {
        if (const auto* label = qobject_cast<const QLabel*>(w))
            out << shown(label->text(), label->textFormat());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            out << withoutMarks(button->text());
        else if (const auto* box = qobject_cast<const QGroupBox*>(w))
            out << withoutMarks(box->title());
        else if (const auto* field = qobject_cast<const QLineEdit*>(w))
            out << field->placeholderText();
        else if (const auto* choice = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < choice->count(); ++i)
                out << choice->itemText(i);
    }
    out.removeAll(QString());
    return out;
}

bool SettingsSearch::found(const QString& foldedTexts, const QString& query)
{
    const QStringList words = SearchFold::words(query);
    if (words.isEmpty())
        return false;
    for (const QString& word : words) {
        if (foldedTexts.contains(word))
            continue;
        bool compound = false;
        for (qsizetype cut = compoundPiece; !compound && cut <= word.size() - compoundPiece; ++cut)
            compound = foldedTexts.contains(QStringView(word).left(cut))
                && foldedTexts.contains(QStringView(word).mid(cut));
        if (!compound)
            return false;
    }
    return true;
}
