#include "features/downloads/views/download_row.h"

#include "features/downloads/download_item.h"
#include "features/downloads/rules/download_plan.h"
#include "ui/content_style.h"
#include "ui/control_action.h"
#include "ui/island_icon_button.h"
#include "ui/island_theme.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

using ContentStyle::Role;
using Kind = DownloadItem::State::Kind;

namespace {

QString kindSymbol(DownloadFormat format)
{
    switch (format) {
    case DownloadFormat::video: return QStringLiteral("film");
    case DownloadFormat::audio: return QStringLiteral("music.note");
    case DownloadFormat::image: return QStringLiteral("photo");
    }
    return {};
}

} // namespace

DownloadRow::DownloadRow(DownloadItem* item, Actions actions, QWidget* parent)
    : QWidget(parent), m_item(item), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("row:") + item->id().toString(QUuid::WithoutBraces));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_symbol = ContentStyle::symbol(QString(), 11, Role::secondary, this);
    m_symbol->setObjectName(QStringLiteral("kind"));
    row->addWidget(m_symbol);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = ContentStyle::text(QString(), ContentStyle::weighted(TypeStyle::islandCaption(), QFont::Medium),
                                 Role::primary, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setMinimumWidth(1);
    column->addWidget(m_title);
    m_status = ContentStyle::text(QString(), TypeStyle::islandMicro(), Role::tertiary, this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("bar"));
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    column->addWidget(m_bar);
    row->addLayout(column, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(2);
    row->addLayout(m_buttons);
    connect(item, &DownloadItem::titleChanged, this, &DownloadRow::refresh);
    connect(item, &DownloadItem::stateChanged, this, &DownloadRow::refresh);
    connect(item, &DownloadItem::bytesChanged, this, &DownloadRow::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

QString DownloadRow::percentLabel(double fraction)
{
    return QStringLiteral("Lädt, ") + QString::number(int(std::trunc(fraction * 100))) + QStringLiteral(" Prozent");
}

QString DownloadRow::statusText(const DownloadItem& item)
{
    const auto state = item.state();
    switch (state.kind) {
    case Kind::loading:
        return state.fraction ? QString()
                              : QStringLiteral("Lädt … ") + QLocale().formattedDataSize(item.bytes(), 1,
                                                                                         QLocale::DataSizeSIFormat);
    case Kind::done: return QStringLiteral("Fertig");
    case Kind::failed: return state.text;
    case Kind::preparing: return QStringLiteral("Wird vorbereitet …");
    case Kind::cancelled: return QStringLiteral("Abgebrochen");
    }
    return {};
}

void DownloadRow::refresh()
{
    if (!m_item)
        return;
    DownloadItem* item = m_item;
    const auto state = item->state();
    // A picture fetched with the video format chosen shows as a picture.
    const QString kind = kindSymbol(
        DownloadPlan::shownFormat(item->format(), item->link(), state.kind == Kind::done ? state.text : QString()));
    if (m_symbol->property("shownKind").toString() != kind) {
        m_symbol->setProperty("shownKind", kind);
        ContentStyle::setSymbol(m_symbol, kind, 11, Role::secondary);
        m_symbol->setFixedWidth(16);
    }
    const QFontMetrics metrics(m_title->font());
    m_title->setText(TextFit::elided(m_title, item->title(), metrics, std::max(40, m_title->width()), Qt::ElideMiddle));
    m_title->setToolTip(ContentStyle::plainToolTip(item->title()));
    const bool bar = state.kind == Kind::loading && state.fraction;
    m_bar->setVisible(bar);
    m_status->setVisible(!bar);
    if (bar) {
        m_bar->setValue(int(std::lround(*state.fraction * 1000)));
        m_bar->setAccessibleName(percentLabel(*state.fraction));
        m_bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; border-radius: 2px; }"
                                            "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                                 .arg(islandPalette().cardHover.name(QColor::HexArgb),
                                      islandPalette().accent.name(QColor::HexArgb)));
    }
    m_status->setText(statusText(*item));
    m_status->setFont(state.kind == Kind::loading ? TypeStyle::islandMicroNumber() : TypeStyle::islandMicro());
    m_status->setMaximumHeight(QFontMetrics(m_status->font()).lineSpacing() * 2);
    m_status->setToolTip(state.kind == Kind::failed ? ContentStyle::plainToolTip(state.text) : QString());
    ContentStyle::tint(m_status, state.kind == Kind::failed ? Role::warm
                                 : state.kind == Kind::done ? Role::secondary
                                                            : Role::tertiary);

    while (QLayoutItem* old = m_buttons->takeAt(0)) {
        if (old->widget()) {
            old->widget()->hide();
            old->widget()->deleteLater();
        }
        delete old;
    }
    const auto button = [this](const QString& symbol, const QString& label, std::function<void()> action) {
        auto* b = new IslandIconButton(symbol, label, 20, false, this);
        b->setObjectName(label);
        b->setToolTip(label);
        ControlAction::onClick(b, std::move(action));
        m_buttons->addWidget(b);
    };
    QPointer<DownloadItem> weak(item);
    switch (state.kind) {
    case Kind::loading:
    case Kind::preparing:
        if (m_actions.cancel)
            button(QStringLiteral("xmark"), QStringLiteral("Abbrechen"), [this, weak] {
                if (weak)
                    m_actions.cancel(weak);
            });
        break;
    case Kind::done: {
        const QString file = state.text;
        if (m_actions.reveal)
            button(QStringLiteral("magnifyingglass"), QStringLiteral("Im Dateimanager zeigen"),
                   [this, file] { m_actions.reveal(file); });
        if (m_actions.shelve)
            button(QStringLiteral("tray.and.arrow.down"), QStringLiteral("In die Ablage"),
                   [this, file] { m_actions.shelve(file); });
        break;
    }
    case Kind::failed:
    case Kind::cancelled:
        if (m_actions.retry)
            button(QStringLiteral("arrow.clockwise"), QStringLiteral("Nochmals versuchen"), [this, weak] {
                if (weak)
                    m_actions.retry(weak);
            });
        break;
    }
}
