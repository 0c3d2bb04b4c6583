#include "features/island/tiles/mirror_tile.h"

#include "features/island/tiles/mirror_camera.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/empty_state.h"
#include "ui/form_text.h"
#include "ui/island_icon_button.h"
#include "ui/island_pill_button.h"
#include "ui/type_style.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

using Role = ContentStyle::Role;
constexpr double cornerRadius = 12;
constexpr int tileHeight = 128;

} // namespace

MirrorPreview::MirrorPreview(MirrorCamera& camera, QWidget* parent) : QWidget(parent), m_camera(camera)
{
    setObjectName(QStringLiteral("mirrorPreview"));
    connect(&m_camera, &MirrorCamera::pictureChanged, this, qOverload<>(&QWidget::update));
}

void MirrorPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    p.setClipPath(frame);
    p.fillRect(rect(), Qt::black);
    const QImage& picture = m_camera.picture();
    if (picture.isNull())
        return;
    // Fill the frame and crop what sticks out.
    const QSizeF scaled = QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    // A looking glass: the camera's left is drawn on the right.
    p.translate(width(), 0);
    p.scale(-1, 1);
    p.drawImage(target, picture);
}

MirrorTile::MirrorTile(MirrorCamera& camera, QWidget* parent) : QWidget(parent), m_camera(camera)
{
    setObjectName(QStringLiteral("mirrorTile"));
    setFixedSize(width, tileHeight);
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_live = new QWidget(this);
    m_live->setAccessibleName(QStringLiteral("Spiegel, Kamerabild"));
    auto* preview = new MirrorPreview(m_camera, m_live);
    preview->setGeometry(0, 0, width, tileHeight);
    auto* off = new IslandIconButton(QStringLiteral("xmark"), QStringLiteral("Spiegel ausschalten"), 24, false, m_live);
    off->setObjectName(QStringLiteral("mirrorOff"));
    off->move(width - 8 - 24, 8);
    ControlAction::onClick(off, [this] { m_camera.stop(); });
    m_pages->addWidget(m_live);

    m_card = new QWidget(this);
    QVBoxLayout* column = TileCard::make(m_card, width, 8);
    QWidget* content = column->parentWidget();
    column->addWidget(new CardHeader(QStringLiteral("Spiegel"), QStringLiteral("person.crop.square"), content));
    m_message = ContentStyle::elided(QString(), TypeStyle::islandCaption(), Role::secondary, 3, content);
    m_message->setObjectName(QStringLiteral("mirrorMessage"));
    column->addWidget(m_message);
    column->addStretch(1);
    m_button = new IslandPillButton(QStringLiteral("Einschalten"), IslandPillButton::Kind::primary, content);
    m_button->setObjectName(QStringLiteral("mirrorOn"));
    ControlAction::onClick(m_button, [this] { m_camera.start(); });
    column->addWidget(m_button, 0, Qt::AlignLeft);
    m_pages->addWidget(m_card);

    connect(&m_camera, &MirrorCamera::stateChanged, this, &MirrorTile::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

void MirrorTile::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_camera.stopIfUnused();
}

void MirrorTile::refresh()
{
    const MirrorCamera::State state = m_camera.state();
    if (state == MirrorCamera::State::on) {
        m_pages->setCurrentWidget(m_live);
        return;
    }
    m_pages->setCurrentWidget(m_card);
    ContentStyle::setElidedText(m_message, m_camera.message());
    ContentStyle::tint(m_message, state == MirrorCamera::State::off ? Role::secondary : Role::warm);
    // On this desktop there is no settings page that grants the camera: the
    // way out of a refusal is to look again once access is given.
    const bool denied = state == MirrorCamera::State::denied;
    m_button->setTitle(denied ? QStringLiteral("Erneut versuchen") : QStringLiteral("Einschalten"));
    m_button->setKind(denied ? IslandPillButton::Kind::secondary : IslandPillButton::Kind::primary);
}

CameraPreviewView::CameraPreviewView(MirrorCamera& camera, QWidget* parent) : QWidget(parent), m_camera(camera)
{
    setObjectName(QStringLiteral("cameraPreview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* pages = new QWidget(this);
    m_pages = new QStackedLayout(pages);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_preview = new MirrorPreview(m_camera, pages);
    m_preview->setMinimumSize(320, 200);
    m_pages->addWidget(m_preview);
    // Without a picture the window says why, as the tile does, and offers
    // to look again.
    auto* why = new QWidget(pages);
    auto* whyColumn = new QVBoxLayout(why);
    whyColumn->setContentsMargins(0, 0, 0, 0);
    m_empty = new EmptyState(QStringLiteral("video.fill"), QString(), QString(), why);
    whyColumn->addWidget(m_empty, 1);
    m_retry = new QPushButton(QStringLiteral("Erneut versuchen"), why);
    m_retry->setObjectName(QStringLiteral("cameraRetry"));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_camera.start(); });
    whyColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    whyColumn->addSpacing(8);
    m_pages->addWidget(why);
    column->addWidget(pages, 1);
    QLabel* note =
        FormText::caption(QStringLiteral("Die Kamera läuft nur, solange dieses Fenster offen ist. Nichts wird aufgezeichnet."));
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note);
    connect(&m_camera, &MirrorCamera::stateChanged, this, &CameraPreviewView::refresh);
    refresh();
}

void CameraPreviewView::refresh()
{
    const MirrorCamera::State state = m_camera.state();
    if (state == MirrorCamera::State::on) {
        m_pages->setCurrentWidget(m_preview);
        return;
    }
    m_pages->setCurrentIndex(1);
    m_empty->setTitle(state == MirrorCamera::State::off ? QStringLiteral("Die Kamera ist aus") : QStringLiteral("Kein Kamerabild"));
    m_empty->setText(state == MirrorCamera::State::off ? QString() : m_camera.message());
    m_retry->setText(state == MirrorCamera::State::off ? QStringLiteral("Einschalten") : QStringLiteral("Erneut versuchen"));
}

void CameraPreviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_camera.start();
}
