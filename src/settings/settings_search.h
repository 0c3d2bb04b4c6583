#pragma once

#include "kit/export.h"

#include "kit/settings_page.h"

#include <QHash>
#include <QString>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

class Prefs;
class SettingsShell;
class QWidget;

/// What the settings search looks through beyond a page's title and its
/// module: the texts of the page's own pane (section titles, switches,
/// buttons, row labels, notes, placeholders). A pane is built once, off
/// screen, to read them; the texts are kept for the rest of the run, as
/// panes do not change their wording. Main thread only.
class SettingsSearch final {
public:
    static SettingsSearch& shared();

    /// Whether the texts of the page's pane have been read.
    bool indexed(SettingsPage page) const { return m_texts.contains(page); }
    /// The first page whose pane has not been read yet, in catalogue order.
    std::optional<SettingsPage> nextToIndex() const;
    /// Builds the page's pane with `prefs` and `shell`, reads its texts and
    /// drops it.
    void index(SettingsPage page, Prefs& prefs, SettingsShell& shell);
    /// Whether the page's pane speaks of the query (false while unread).
    bool finds(SettingsPage page, const QString& query) const;

    /// The texts a user reads in the widget and its children.
    static QStringList textsOf(const QWidget* widget);
    /// Whether every word of the query occurs in the folded texts, whole or
    /// as a compound of two pieces that each occur: "Tastenklang" is found
    /// in a section "Tastengeräusche" with its row "Klang".
    static bool found(const QString& foldedTexts, const QString& query);

private:
    QHash<SettingsPage, QString> m_texts;
};

QUELLIX_EXPORT_END
