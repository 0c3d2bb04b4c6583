#include "features/usage/views/usage_tile.h"

#include "features/usage/agent_liveness.h"

#include "features/island/tiles/tile_card.h"
#include "features/usage/rules/usage_tile_rules.h"
#include "features/usage/service/usage_store.h"
#include "features/usage/views/usage_ring.h"
#include "kit/plain_text.h"
#include "kit/token_usage.h"
#include "ui/card_header.h"
#include "ui/content_style.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

using Role = ContentStyle::Role;
using namespace UsageTileRules;

namespace {

/// The rank's dot in the accent colour.
class RankDot final : public QWidget {
public:
    explicit RankDot(int rank) : m_rank(rank) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(islandPalette().accent, rankOpacity(m_rank)));
        p.drawEllipse(rect());
    }

private:
    int m_rank;
};

QString shortTime(const QDateTime& time)
{
    return QLocale().toString(time.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace

UsageTile::UsageTile(UsageStore& store, AgentLiveness& agents, QWidget* parent)
    : QWidget(parent), m_store(store), m_agents(agents)
{
    setObjectName(QStringLiteral("usageTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new CardHeader(QStringLiteral("KI-Verbrauch"), QStringLiteral("chart.pie"), content));
    header->addStretch(1);
    header->addWidget(ContentStyle::text(QStringLiteral("7 Tage"), TypeStyle::islandMicroNumber(), Role::tertiary));
    column->addLayout(header);

    m_data = new QWidget(content);
    auto* row = new QHBoxLayout(m_data);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_ring = new UsageRing(m_data);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    auto* list = new QVBoxLayout;
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(4);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    list->addLayout(m_rows);
    list->addStretch(1);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(3);
    m_footerSymbol = ContentStyle::symbol(QStringLiteral("circle.fill"), 8, Role::accentText);
    m_footer = ContentStyle::text(QString(), TypeStyle::islandMicroNumber(), Role::tertiary);
    m_footer->setObjectName(QStringLiteral("footer"));
    footer->addWidget(m_footerSymbol);
    footer->addWidget(m_footer, 1);
    list->addLayout(footer);
    row->addLayout(list, 1);
    column->addWidget(m_data, 1);

    m_empty = new QWidget(content);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->addStretch(1);
    m_emptyText = ContentStyle::text(QString(), TypeStyle::islandCaption(), Role::secondary);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setWordWrap(true);
    emptyColumn->addWidget(m_emptyText);
    column->addWidget(m_empty, 1);

    connect(&m_store, &UsageStore::reportChanged, this, &UsageTile::refresh);
    connect(&m_store, &UsageStore::scanningChanged, this, &UsageTile::refresh);
    connect(&m_agents, &AgentLiveness::changed, this, &UsageTile::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

void UsageTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_store.refreshIfStale();
}

void UsageTile::refresh()
{
    const UsageReport& report = m_store.report();
    const bool hasData = report.total() >= 1;
    m_data->setVisible(hasData);
    m_empty->setVisible(!hasData);
    m_emptyText->setText(m_store.scanning() ? QStringLiteral("Zähle Token…")
                                            : QStringLiteral("Noch keine Daten. Claude Code, Codex oder OpenCode starten."));
    ContentStyle::tint(m_emptyText, Role::secondary);
    if (!hasData)
        return;
    const QString days = daysToolTip(report);
    m_data->setToolTip(days.isEmpty() ? QString() : ContentStyle::plainToolTip(days));
    m_ring->setReport(report);
    m_ring->update();
    TileCard::clear(m_rows);
    for (qsizetype i = 0; i < std::min<qsizetype>(3, report.models.size()); ++i) {
        const ModelUsage& model = report.models[i];
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(new RankDot(int(i)), 0, Qt::AlignVCenter);
        QLabel* label = ContentStyle::text(PlainText::visible(rowLabel(model)), TypeStyle::islandCaption(), Role::primary);
        label->setObjectName(QStringLiteral("model"));
        line->addWidget(label);
        line->addStretch(1);
        QLabel* tokens = ContentStyle::text(TokenUsage::format(model.tokens), TypeStyle::islandMicroNumber(), Role::tertiary);
        tokens->setObjectName(QStringLiteral("tokens"));
        line->addWidget(tokens);
        m_rows->addWidget(row);
    }
    const Footer f = footer(report, shortTime, m_agents.claudeWorking());
    m_footer->setVisible(f.kind != Footer::Kind::none);
    m_footerSymbol->setVisible(f.kind == Footer::Kind::live);
    m_footer->setText(PlainText::visible(f.text));
    m_footer->setToolTip(f.toolTip.isEmpty() ? QString() : ContentStyle::plainToolTip(f.toolTip));
    ContentStyle::tint(m_footer, f.kind == Footer::Kind::live ? Role::accentText : Role::tertiary);
}
