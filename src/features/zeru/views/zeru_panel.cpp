#include "features/zeru/views/zeru_panel.h"

#include "core/hot_keys.h"
#include "platform/key_watch.h"
#include "ui/content_style.h"
#include "core/toasts.h"
#include "features/today/shelf.h"

#include <QPointer>
#include "kit/toast.h"
#include "features/zeru/views/zeru_parts.h"
#include "features/zeru/zeru_model.h"
#include "features/zeru/service/zeru_engine.h"
#include "ui/island_icon_button.h"
#include "ui/island_pill_button.h"
#include "ui/island_theme.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QSet>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

using ContentStyle::Role;
using namespace ZeruPanelRules;
using ZeruEngine::MediaTarget;

namespace {

IslandPillButton* pill(const QString& title, IslandPillButton::Kind kind, QWidget* parent, const std::function<void()>& action)
{
    auto* button = new IslandPillButton(title, kind, parent);
    button->setObjectName(QStringLiteral("zeru:") + title);
    QObject::connect(button, &QAbstractButton::clicked, button, action);
    return button;
}

QLabel* label(const QString& text, QWidget* parent)
{
    return ContentStyle::text(text, TypeStyle::islandLabel(), Role::tertiary, parent);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    return ContentStyle::text(text, TypeStyle::islandCaption(), Role::primary, parent);
}

QHBoxLayout* row(int spacing)
{
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

constexpr int sideInset = 4;

} // namespace

ZeruPanel::ZeruPanel(ZeruModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("zeruPanel"));
    m_body = new QVBoxLayout(this);
    // A little inside the island's column, whose outer points the
    // island's rounded outline cuts off.
    m_body->setContentsMargins(sideInset, 0, sideInset, 0);
    m_body->setSpacing(8);
    // Asked now, so that the answer is usually there when the row is built.
    ZeruEngine::writableLater();

    auto* header = row(8);
    header->addWidget(ContentStyle::symbol(QStringLiteral("wand.and.stars"), 16, Role::accentText, this));
    header->addWidget(ContentStyle::text(QStringLiteral("Zeru"), TypeStyle::islandTitle(), Role::primary, this));
    m_summary = ContentStyle::text(QString(), TypeStyle::islandCaption(), Role::secondary, this);
    m_summary->setObjectName(QStringLiteral("zeruSummary"));
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_summary, 1);
    m_hint = ContentStyle::text(QString(), TypeStyle::islandLabel(), Role::tertiary, this);
    m_hint->setObjectName(QStringLiteral("zeruHint"));
    header->addWidget(m_hint);
    auto* close = new IslandIconButton(QStringLiteral("xmark"), QStringLiteral("Schliessen"), 22, false, this);
    close->setObjectName(QStringLiteral("zeruClose"));
    connect(close, &QAbstractButton::clicked, this, [this] { m_model.clear(); });
    header->addWidget(close);
    m_body->addLayout(header);

    for (auto signal : {&ZeruModel::filesChanged, &ZeruModel::busyChanged, &ZeruModel::resultsChanged,
                        &ZeruModel::errorChanged, &ZeruModel::showToolsChanged})
        connect(&m_model, signal, this, &ZeruPanel::refresh);
    refresh();
}

ZeruPanel::~ZeruPanel() = default;

Mode ZeruPanel::mode() const
{
    return ZeruPanelRules::mode(m_model.busy(), !m_model.results().isEmpty(), !m_model.error().isEmpty(), m_model.showTools());
}

void ZeruPanel::showEvent(QShowEvent* event)
{
    // Alt shows the tools while the panel is on screen, whichever widget of
    // its window has the focus. The island moves its content into a new
    // window when it starts again: that one is watched then.
    if (window() != m_keysOf) {
        m_keysOf = window();
        m_keys.watch(window());
    }
    // A tap from an earlier showing does not count for this one.
    m_alt.reset(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
    followLatch();
    if (!m_modifiers) {
        m_modifiers = KeyWatch::create();
        connect(m_modifiers.get(), &KeyWatch::modifiersChanged, this, &ZeruPanel::followModifiers);
        // Keys outside the stored table (the modifiers among them) are told
        // by modifiersChanged.
        connect(m_modifiers.get(), &KeyWatch::key, this, [this](quint32 code, quint32, bool down, bool repeat) {
            if (down && !repeat && code != 0xFFFFFFFFu) {
                m_alt.other();
            }
        });
        // Alt+click is the window manager's: the raw button still tells
        // that this press of Alt was no tap.
        connect(m_modifiers.get(), &KeyWatch::buttonPressed, this, [this] { m_alt.other(); });
    }
    m_heldModifiers = m_alt.held() ? quint32(Shortcut::option) : 0;
    m_modifiers->start();
    // A phone may have come in reach since the results were made.
    askAirDropReach();
    QWidget::showEvent(event);
}

void ZeruPanel::hideEvent(QHideEvent* event)
{
    if (m_modifiers)
        m_modifiers->stop();
    // The panel closed: a tap's tools end with it.
    m_alt.reset(false);
    QWidget::hideEvent(event);
}

bool ZeruPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (m_keys.watchAdded(event))
        return false;
    if (!isVisible())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool press = event->type() == QEvent::KeyPress;
        if (key->key() == Qt::Key_Alt || key->key() == Qt::Key_AltGr) {
            if (press)
                m_alt.press();
            else
                m_alt.release();
        } else if (press && !key->isAutoRepeat()) {
            m_alt.other();
        }
        followLatch();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_alt.other();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ZeruPanel::followModifiers(quint32 held)
{
    // The island mostly has no keyboard (after a drop from a file manager it
    // never had it), so no key event tells of Alt: the window system's own
    // report of the keys does.
    const quint32 before = std::exchange(m_heldModifiers, held);
    const bool alt = (held & Shortcut::option) != 0;
    // Another modifier pressed with Alt makes a chord, no tap.
    if ((held & ~before & ~quint32(Shortcut::option)) != 0)
        m_alt.other();
    if (alt == ((before & Shortcut::option) != 0))
        return;
    if (alt) {
        // Alt pressed for another window (a window switcher) leaves the
        // panel as it is; let go, it always ends what it began.
        if (!rect().contains(mapFromGlobal(QCursor::pos())))
            return;
        m_alt.press();
    } else {
        m_alt.release();
    }
    followLatch();
}

void ZeruPanel::followLatch()
{
    m_model.setShowTools(m_alt.showsTools());
    // The hint tells also when only the latch changed (a tap while a result shows).
    m_hint->setText(hint(m_alt));
}

void ZeruPanel::refresh()
{
    const QList<QUrl> files = m_model.files();
    m_summary->setText(fileSummary(files));
    m_hint->setText(hint(m_alt));
    // The content is built anew only when what it shows changes, so that a
    // field being typed in keeps its focus.
    QStringList key{QString::number(int(mode()))};
    for (const QUrl& f : files)
        key << f.toString();
    key << QStringLiteral("|") << m_model.error();
    QStringList results;
    for (const QUrl& r : m_model.results())
        results << r.toString();
    key << results << (m_airDropReachable ? QStringLiteral("airdrop") : QString());
    // New results: whether a paired device is in reach is asked again.
    const QString resultKey = results.join(QLatin1Char('\n'));
    if (resultKey != m_askedReachFor) {
        m_askedReachFor = resultKey;
        askAirDropReach();
    }
    const QString joined = key.join(QLatin1Char('\n'));
    if (joined != m_contentKey) {
        m_contentKey = joined;
        rebuild();
    }
}

void ZeruPanel::askAirDropReach()
{
    if (m_model.results().isEmpty())
        return;
    QPointer<ZeruPanel> self(this);
    Shelf::airDropReachable(this, [self](bool reachable) {
        if (!self || self->m_airDropReachable == reachable)
            return;
        self->m_airDropReachable = reachable;
        self->refresh();
    });
}

int ZeruPanel::wrapWidth() const
{
    // A panel not yet placed in the island has a made-up size; the island's
    // column then is the best guess until the first resize says otherwise.
    return parentWidget() && width() > 100 ? width() : 504;
}

void ZeruPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The format row wraps for one width: a new width wraps it anew.
    if (mode() == Mode::targets && m_wrappedFor != wrapWidth())
        rebuild();
}

void ZeruPanel::rebuild()
{
    if (m_content) {
        m_body->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    switch (mode()) {
    case Mode::busy:
        m_content = busyRow();
        break;
    case Mode::result:
        m_content = resultView();
        break;
    case Mode::tools:
        m_content = tools();
        break;
    case Mode::targets:
        m_content = targets();
        break;
    }
    m_body->addWidget(m_content);
    // Shown now rather than on the next turn, so that the island measures
    // the new content when it next asks.
    if (isVisible())
        m_content->show();
    updateGeometry();
}

QWidget* ZeruPanel::busyRow()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("zeruBusy"));
    box->setMinimumHeight(80);
    auto* r = row(8);
    box->setLayout(r);
    r->addStretch(1);
    r->addWidget(new ZeruSpinner(box));
    r->addWidget(ContentStyle::text(QStringLiteral("Wird umgewandelt…"), TypeStyle::islandBody(), Role::primary, box));
    r->addStretch(1);
    return box;
}

QWidget* ZeruPanel::resultView()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("zeruResult"));
    box->setMinimumHeight(80);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* r = row(12);
    column->addLayout(r);
    const bool failed = !m_model.error().isEmpty();
    r->addWidget(ContentStyle::symbol(failed ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill"),
                                      26, failed ? Role::warm : Role::accentText, box));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    if (failed) {
        auto* message = ContentStyle::text(m_model.error(), TypeStyle::islandBody(), Role::primary, box);
        message->setObjectName(QStringLiteral("zeruMessage"));
        message->setWordWrap(true);
        texts->addWidget(message);
    } else {
        auto* title = ContentStyle::text(resultTitle(m_model.results()), TypeStyle::islandTitle(), Role::primary, box);
        title->setObjectName(QStringLiteral("zeruMessage"));
        texts->addWidget(title);
        auto* note = ContentStyle::text(QString::fromUtf8(resultNote), TypeStyle::islandCaption(), Role::secondary, box);
        note->setWordWrap(true);
        texts->addWidget(note);
    }
    r->addLayout(texts, 1);
    // The buttons on their own line, so that a long name stays whole.
    auto* buttons = row(8);
    column->addLayout(buttons);
    buttons->addStretch(1);
    // Sending is offered only while KDE Connect reaches a paired device, as
    // the shelf does: a button that always fails is no button.
    if (!m_model.results().isEmpty() && m_airDropReachable) {
        buttons->addWidget(pill(QStringLiteral("An Gerät senden"), IslandPillButton::Kind::secondary, box, [this] {
            Shelf::airDrop(m_model.results(), this, [](bool sent) {
                if (!sent)
                    Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Kein Gerät über KDE Connect erreichbar"), true), 4);
            });
        }));
    }
    if (!m_model.results().isEmpty()) {
        buttons->addWidget(pill(QStringLiteral("Im Dateimanager zeigen"), IslandPillButton::Kind::primary, box,
                                [this] { m_model.revealResults(); }));
    }
    buttons->addWidget(pill(QStringLiteral("Fertig"), IslandPillButton::Kind::secondary, box, [this] { m_model.clear(); }));
    return box;
}

QWidget* ZeruPanel::targets()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("zeruTargets"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QList<QUrl> files = m_model.files();
    const auto kinds = m_model.kinds();
    if (showsJoinRow(files.size(), kinds))
        column->addWidget(joinRow());
    column->addWidget(targetCards(files, kinds, box));
    addFormatRow(column, files, kinds, box);
    return box;
}

QWidget* ZeruPanel::targetCards(const QList<QUrl>& files, const Kinds& kinds, QWidget* box)
{
    auto* cardsBox = new QWidget(box);
    cardsBox->setFixedHeight(96);
    auto* cardRow = row(8);
    cardsBox->setLayout(cardRow);
    cardRow->addWidget(zeruThumbnail(files, cardsBox));
    for (Card card : cards(files.size(), kinds)) {
        const CardText t = cardText(card);
        auto* button = new ZeruCard(t.symbol, t.title, t.subtitle, cardsBox);
        connect(button, &QAbstractButton::clicked, this, [this, card] { runCard(card); });
        cardRow->addWidget(button, 1);
    }
    if (cards(files.size(), kinds).isEmpty())
        cardRow->addStretch(1);
    return cardsBox;
}

void ZeruPanel::addFormatRow(QVBoxLayout* column, const QList<QUrl>& files, const Kinds& kinds, QWidget* box)
{
    // The format row: "Format" and its buttons, on a second line where
    // they do not fit beside each other.
    QList<QWidget*> items{label(QStringLiteral("Format"), box)};
    // "4×" belongs to "Hochskalieren 2×" before it: the two share a line.
    QSet<QWidget*> glued;
    const QFuture<QList<ZeruEngine::ImageFormat>>& formats = ZeruEngine::writableLater();
    const bool formatsKnown = formats.isFinished();
    if (!formatsKnown && offersImageFormats(files.size(), kinds)) {
        items << label(QStringLiteral("Formate werden ermittelt …"), box);
        items.constLast()->setObjectName(QStringLiteral("zeruFormatsPending"));
        auto* watcher = new QFutureWatcher<QList<ZeruEngine::ImageFormat>>(box);
        connect(watcher, &QFutureWatcherBase::finished, this, [this] {
            if (mode() == Mode::targets)
                rebuild();
        });
        watcher->setFuture(formats);
    }
    const QList<ZeruEngine::ImageFormat> known = formatsKnown ? formats.result() : QList<ZeruEngine::ImageFormat>();
    for (const FormatButton& b : formatButtons(files.size(), kinds, known)) {
        items << pill(b.title, IslandPillButton::Kind::secondary, box, [this, b] { runFormat(b); });
        if (b.action == FormatButton::Action::upscale4)
            glued.insert(items.constLast());
    }
    wrapFormatRow(column, items, glued);
}

void ZeruPanel::wrapFormatRow(QVBoxLayout* column, const QList<QWidget*>& items, const QSet<QWidget*>& glued)
{
    m_wrappedFor = wrapWidth();
    const int available = m_wrappedFor - 2 * sideInset;
    QHBoxLayout* line = nullptr;
    int used = available;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QWidget* item = items.at(i);
        int w = item->sizeHint().width();
        // A pill and the ones glued to it move to a new line together.
        for (qsizetype next = i + 1; next < items.size() && glued.contains(items.at(next)); ++next)
            w += 4 + items.at(next)->sizeHint().width();
        if (!glued.contains(item) && used + 4 + w > available) {
            if (line)
                line->addStretch(1);
            line = row(4);
            column->addLayout(line);
            used = -4;
        }
        line->addWidget(item);
        used += 4 + item->sizeHint().width();
    }
    line->addStretch(1);
}

void ZeruPanel::runCard(Card card)
{
    switch (card) {
    case Card::webImage:
        m_model.preset(ZeruEngine::Preset::webImage);
        break;
    case Card::sendImage:
        m_model.preset(ZeruEngine::Preset::sendImage);
        break;
    case Card::print:
        m_model.preset(ZeruEngine::Preset::printPDF);
        break;
    case Card::webMedia:
        m_model.exportMedia(MediaTarget::web);
        break;
    case Card::sendMedia:
        m_model.exportMedia(MediaTarget::send);
        break;
    }
}

void ZeruPanel::runFormat(const FormatButton& button)
{
    using A = FormatButton::Action;
    switch (button.action) {
    case A::convert:
        m_model.convert(button.format);
        break;
    case A::upscale2:
        m_model.upscaleImages(2);
        break;
    case A::upscale4:
        m_model.upscaleImages(4);
        break;
    case A::upscaleVideo:
        m_model.upscaleVideos();
        break;
    case A::pdf:
        m_model.makePDF();
        break;
    case A::mp4:
        m_model.exportMedia(MediaTarget::mp4);
        break;
    case A::mov:
        m_model.exportMedia(MediaTarget::mov);
        break;
    case A::m4a:
        m_model.exportMedia(MediaTarget::m4a);
        break;
    }
}

QWidget* ZeruPanel::joinRow()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("zeruJoin"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = row(6);
    top->addWidget(label(QStringLiteral("Reihenfolge im Film"), box));
    top->addStretch(1);
    auto* sort = new ZeruPlainButton(QStringLiteral("Nach Namen sortieren"), QString(), box);
    sort->setObjectName(QStringLiteral("zeruSort"));
    connect(sort, &QAbstractButton::clicked, this, [this] { m_model.sortByName(); });
    top->addWidget(sort);
    column->addLayout(top);

    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    ContentStyle::scrollArea(scroll);
    auto* chips = new QWidget;
    auto* chipRow = row(4);
    chips->setLayout(chipRow);
    const QList<QUrl> files = m_model.files();
    for (qsizetype i = 0; i < files.size(); ++i) {
        auto* chip = new QWidget(chips);
        chip->setObjectName(QStringLiteral("zeruChip%1").arg(i + 1));
        chip->setAutoFillBackground(false);
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("#zeruChip%1 { background: %2; border-radius: 10px; }")
                                .arg(i + 1)
                                .arg(IslandTheme::shared().palette().cardHover.name(QColor::HexArgb)));
        auto* c = row(4);
        c->setContentsMargins(8, 4, 8, 4);
        chip->setLayout(c);
        QFont number = TypeStyle::islandLabel();
        c->addWidget(ContentStyle::text(QString::number(i + 1), number, Role::accentText, chip));
        auto* name = caption(QString(), chip);
        name->setText(TextFit::elided(name, files.at(i).fileName(), QFontMetrics(TypeStyle::islandCaption()), 140,
                                      Qt::ElideMiddle));
        c->addWidget(name);
        if (i > 0) {
            auto* earlier = new ZeruPlainButton(QStringLiteral("Früher"), QStringLiteral("chevron.left"), chip);
            connect(earlier, &QAbstractButton::clicked, this, [this, i] { m_model.move(i, i - 1); });
            c->addWidget(earlier);
        }
        if (i < files.size() - 1) {
            auto* later = new ZeruPlainButton(QStringLiteral("Später"), QStringLiteral("chevron.right"), chip);
            connect(later, &QAbstractButton::clicked, this, [this, i] { m_model.move(i, i + 1); });
            c->addWidget(later);
        }
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    scroll->setWidget(chips);
    scroll->setFixedHeight(chips->sizeHint().height());
    column->addWidget(scroll);
    column->addWidget(pill(joinTitle(files.size()), IslandPillButton::Kind::primary, box, [this] { m_model.joinVideos(); }), 0,
                      Qt::AlignLeft);
    return box;
}

QWidget* ZeruPanel::tools()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("zeruTools"));
    box->setMinimumHeight(96);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (Tool tool : ZeruPanelRules::tools(m_model.files().size(), m_model.kinds())) {
        switch (tool) {
        case Tool::imageTools: {
            auto* crop = row(4);
            crop->addWidget(label(QStringLiteral("Zuschneiden"), box));
            for (ZeruEngine::Ratio ratio : ZeruEngine::allRatios())
                crop->addWidget(pill(ZeruEngine::rawValue(ratio), IslandPillButton::Kind::secondary, box,
                                     [this, ratio] { m_model.crop(ratio); }));
            crop->addStretch(1);
            crop->addWidget(pill(QStringLiteral("Metadaten entfernen"), IslandPillButton::Kind::secondary, box,
                                 [this] { m_model.stripMetadata(); }));
            column->addLayout(crop);
            auto* shrink = row(4);
            shrink->addWidget(label(QStringLiteral("Verkleinern unter"), box));
            auto* size = zeruField(QStringLiteral("MB"), m_shrinkMB, box);
            size->setObjectName(QStringLiteral("zeruShrinkMB"));
            connect(size, &QLineEdit::textChanged, this, [this](const QString& t) { m_shrinkMB = t; });
            shrink->addWidget(size);
            shrink->addWidget(caption(QStringLiteral("MB"), box));
            shrink->addWidget(pill(QStringLiteral("Los"), IslandPillButton::Kind::primary, box, [this] { runShrink(); }));
            shrink->addStretch(1);
            column->addLayout(shrink);
            break;
        }
        case Tool::trim: {
            auto* trim = row(4);
            trim->addWidget(label(QStringLiteral("Video kürzen von"), box));
            auto* from = zeruField(QStringLiteral("0"), m_trimStart, box);
            from->setObjectName(QStringLiteral("zeruTrimStart"));
            connect(from, &QLineEdit::textChanged, this, [this](const QString& t) { m_trimStart = t; });
            trim->addWidget(from);
            trim->addWidget(caption(QStringLiteral("bis"), box));
            auto* to = zeruField(QStringLiteral("Ende"), m_trimEnd, box);
            to->setObjectName(QStringLiteral("zeruTrimEnd"));
            connect(to, &QLineEdit::textChanged, this, [this](const QString& t) { m_trimEnd = t; });
            trim->addWidget(to);
            trim->addWidget(caption(QStringLiteral("Sekunden"), box));
            trim->addWidget(pill(QStringLiteral("Kürzen"), IslandPillButton::Kind::primary, box, [this] { runTrim(); }));
            trim->addStretch(1);
            column->addLayout(trim);
            break;
        }
        case Tool::split:
            column->addWidget(pill(QStringLiteral("PDF in Seiten teilen"), IslandPillButton::Kind::secondary, box,
                                   [this] { m_model.splitPDF(); }),
                              0, Qt::AlignLeft);
            break;
        case Tool::none:
            column->addWidget(ContentStyle::text(QStringLiteral("Für diese Dateien gibt es keine Werkzeuge."),
                                                 TypeStyle::islandBody(), Role::secondary, box));
            break;
        }
    }
    column->addStretch(1);
    return box;
}

void ZeruPanel::runShrink()
{
    // Text that is no size does nothing and says nothing.
    if (const auto size = shrinkSize(m_shrinkMB))
        m_model.shrink(*size);
}

void ZeruPanel::runTrim()
{
    m_model.exportMedia(MediaTarget::mp4, trimValue(m_trimStart).value_or(0), trimValue(m_trimEnd));
}
