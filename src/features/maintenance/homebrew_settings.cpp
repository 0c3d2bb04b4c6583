#include "features/maintenance/homebrew_settings.h"

#include "core/prefs.h"
#include "features/maintenance/homebrew_store.h"
#include "features/maintenance/maintenance_rows.h"
#include "ui/form_text.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QStringList idsOf(const QList<BrewPackage>& list)
{
    QStringList out;
    for (const BrewPackage& p : list)
        out << p.id() + QLatin1Char('|') + p.name + QLatin1Char('|') + p.installed;
    return out;
}

void clearRows(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

BrewLogView::BrewLogView(QWidget* parent) : QGroupBox(QStringLiteral("Protokoll"), parent)
{
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel;
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF() * 0.85);
    m_text->setFont(mono);
    layout->addWidget(m_text);
    hide();
}

void BrewLogView::setLog(const QString& log)
{
    m_text->setText(log);
    setVisible(!log.isEmpty());
}

QString BrewLogView::text() const
{
    return m_text->text();
}

HomebrewSettings::HomebrewSettings(Prefs& prefs, QWidget* parent) : HomebrewSettings(prefs, HomebrewStore::shared(), parent)
{
}

HomebrewSettings::HomebrewSettings(Prefs& prefs, HomebrewStore& store, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_store(store)
{
    auto* page = new QVBoxLayout(this);

    m_missing = new QGroupBox;
    auto* missing = new QVBoxLayout(m_missing);
    missing->addWidget(FormText::plain(QStringLiteral(
        "Homebrew ist auf diesem Computer nicht installiert. Quellix installiert keinen Paketmanager automatisch.")));
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">Offizielle Homebrew-Website</a>").arg(HomebrewStore::website()));
    link->setObjectName(QStringLiteral("homebrewLink"));
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);
    missing->addWidget(link);
    page->addWidget(m_missing);

    m_packages = new QGroupBox(QStringLiteral("Pakete"));
    auto* packages = new QVBoxLayout(m_packages);
    m_query = new QLineEdit;
    m_query->setPlaceholderText(QStringLiteral("Paket suchen"));
    m_query->setText(m_store.query());
    connect(m_query, &QLineEdit::textEdited, this, [this](const QString& text) { m_store.setQuery(text); });
    connect(m_query, &QLineEdit::returnPressed, this, [this] {
        if (m_prefs.modules().contains(Module::homebrew))
            m_store.search();
    });
    packages->addWidget(m_query);
    auto* buttons = new QHBoxLayout;
    m_search = new QPushButton(QStringLiteral("Suchen"));
    connect(m_search, &QPushButton::clicked, this, [this] { m_store.search(); });
    m_load = new QPushButton(QStringLiteral("Installierte laden"));
    connect(m_load, &QPushButton::clicked, this, [this] { m_store.loadInstalled(); });
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_store.cancel(); });
    buttons->addWidget(m_search);
    buttons->addWidget(m_load);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    packages->addLayout(buttons);
    m_progress = MaintenanceRows::progress(QStringLiteral("Homebrew arbeitet…"));
    packages->addWidget(m_progress);
    m_message = FormText::caption({});
    m_message->setObjectName(QStringLiteral("message"));
    packages->addWidget(m_message);
    page->addWidget(m_packages);

    m_results = new QGroupBox(QStringLiteral("Suchergebnisse"));
    m_resultRows = new QVBoxLayout(m_results);
    page->addWidget(m_results);
    m_installed = new QGroupBox(QStringLiteral("Installiert"));
    m_installedRows = new QVBoxLayout(m_installed);
    page->addWidget(m_installed);
    m_log = new BrewLogView;
    page->addWidget(m_log);
    page->addStretch(1);

    connect(&m_store, &HomebrewStore::changed, this, &HomebrewSettings::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &HomebrewSettings::refresh);
    refresh();
}

void HomebrewSettings::rebuildLists()
{
    const QStringList results = idsOf(m_store.searchResults());
    if (results != m_shownResults) {
        clearRows(m_resultRows);
        for (const BrewPackage& p : m_store.searchResults()) {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            QLabel* token = FormText::plain(p.token);
            token->setWordWrap(false);
            token->setTextInteractionFlags(Qt::TextSelectableByMouse);
            line->addWidget(token, 0, Qt::AlignVCenter);
            line->addWidget(FormText::caption(p.kind == BrewPackage::Kind::cask ? QStringLiteral("App")
                                                                                : QStringLiteral("Formel")),
                            0, Qt::AlignVCenter);
            line->addStretch(1);
            auto* info = new QPushButton(QStringLiteral("Info"));
            connect(info, &QPushButton::clicked, this, [this, p] { m_store.info(p); });
            auto* install = new QPushButton(QStringLiteral("Installieren…"));
            install->setAccessibleName(QStringLiteral("Installieren… ") + p.token);
            connect(install, &QPushButton::clicked, this, [this, p] { m_store.change(p, QStringLiteral("install")); });
            line->addWidget(info);
            line->addWidget(install);
            m_resultRows->addWidget(row);
        }
        m_shownResults = results;
    }
    const QStringList installed = idsOf(m_store.installed());
    if (installed != m_shownInstalled) {
        clearRows(m_installedRows);
        for (const BrewPackage& p : m_store.installed()) {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* column = new QVBoxLayout;
            column->setSpacing(4);
            column->addWidget(FormText::plain(p.name));
            column->addWidget(FormText::caption(p.installed));
            line->addLayout(column);
            line->addStretch(1);
            auto* info = new QPushButton(QStringLiteral("Info"));
            connect(info, &QPushButton::clicked, this, [this, p] { m_store.info(p); });
            auto* remove = new QPushButton(QStringLiteral("Entfernen…"));
            remove->setAccessibleName(QStringLiteral("Entfernen… ") + p.token);
            connect(remove, &QPushButton::clicked, this, [this, p] { m_store.change(p, QStringLiteral("uninstall")); });
            line->addWidget(info, 0, Qt::AlignVCenter);
            line->addWidget(remove, 0, Qt::AlignVCenter);
            m_installedRows->addWidget(row);
        }
        m_shownInstalled = installed;
    }
}

void HomebrewSettings::refresh()
{
    const bool present = HomebrewStore::executable().has_value();
    const bool on = m_prefs.modules().contains(Module::homebrew);
    const bool busy = m_store.busy();
    m_missing->setVisible(!present);
    m_packages->setVisible(present);
    m_packages->setEnabled(on);
    m_search->setEnabled(!busy);
    m_load->setEnabled(!busy);
    m_cancel->setVisible(busy);
    m_progress->setVisible(busy);
    m_message->setVisible(m_store.message().has_value());
    m_message->setText(m_store.message().value_or(QString()));
    rebuildLists();
    m_results->setVisible(present && !m_store.searchResults().isEmpty());
    m_results->setEnabled(on && !busy);
    m_installed->setVisible(present && !m_store.installed().isEmpty());
    m_installed->setEnabled(on && !busy);
    m_log->setLog(present ? m_store.log() : QString());
}
