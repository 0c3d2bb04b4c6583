#include "features/capture/views/image_editor_view.h"

#include "core/memory_return.h"
#include "features/capture/image_edit_engine.h"
#include "ui/form_text.h"
#include "ui/symbols.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

/// The shown image, scaled to fit and centred, with the boxes drawn so far;
/// takes drags while it shows the unedited image.
class ImageCanvas final : public QWidget {
public:
    std::function<void(const UnitRectangle&)> onDrawn;
    QImage image;
    QList<UnitRectangle> boxes;
    bool drawing = true;

    explicit ImageCanvas(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("imageCanvas"));
        setMinimumSize(200, 150);
        setCursor(Qt::CrossCursor);
    }

    /// Room for a picture: the image at most this big, shrunk to its shape.
    QSize sizeHint() const override
    {
        const QSize room(720, 480);
        if (image.isNull())
            return room;
        return image.size().scaled(room, Qt::KeepAspectRatio).expandedTo(minimumSize());
    }

    /// Where the image shows: its size times the smaller of the two factors
    /// that fit it into the widget, centred.
    QRectF shown() const
    {
        const QSizeF s = image.size();
        const double fx = s.width() >= 1 ? width() / s.width() : width();
        const double fy = s.height() >= 1 ? height() / s.height() : height();
        const QSizeF d = s * qMin(fx, fy);
        return {QPointF((width() - d.width()) / 2, (height() - d.height()) / 2), d};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF at = shown();
        p.drawImage(at, image);
        if (!drawing)
            return;
        for (const UnitRectangle& r : boxes)
            p.fillRect(QRectF(at.x() + r.x * at.width(), at.y() + r.y * at.height(), r.width * at.width(),
                              r.height * at.height()),
                       Qt::black);
        if (m_from)
            p.fillRect(QRectF(*m_from, m_to).normalized(), QColor(0, 0, 0, 140));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (drawing && e->button() == Qt::LeftButton) {
            m_from = e->position();
            m_to = e->position();
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_from) {
            m_to = e->position();
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_from || e->button() != Qt::LeftButton)
            return;
        const QPointF s = *m_from;
        const QPointF end = e->position();
        m_from.reset();
        update();
        // A click is no drag.
        if (QLineF(s, end).length() < 2)
            return;
        const QRectF at = shown();
        if (at.width() <= 0 || at.height() <= 0)
            return;
        const UnitRectangle r = UnitRectangle::make((qMin(s.x(), end.x()) - at.x()) / at.width(),
                                                    (qMin(s.y(), end.y()) - at.y()) / at.height(),
                                                    qAbs(end.x() - s.x()) / at.width(), qAbs(end.y() - s.y()) / at.height());
        if (onDrawn)
            onDrawn(r);
    }

private:
    std::optional<QPointF> m_from;
    QPointF m_to;
};

namespace {

/// The desktop's file dialogs.
class FileDialogs final : public ImageEditorView::Dialogs {
public:
    QString openImage(QWidget* parent) override
    {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Bild öffnen"), QString(),
                                            QStringLiteral("Bilder (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff)"));
    }
    QString savePng(QWidget* parent, const QString& proposed) override
    {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("PNG sichern"), proposed, QStringLiteral("PNG (*.png)"));
    }
};

FileDialogs& fileDialogs()
{
    static FileDialogs dialogs;
    return dialogs;
}

using Rendered = std::variant<QImage, ImageEditEngine::Error>;

} // namespace

ImageEditorView::ImageEditorView(QWidget* parent) : ImageEditorView(fileDialogs(), parent) {}

ImageEditorView::ImageEditorView(Dialogs& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("imageEditorView"));
    resize(760, 600);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addLayout(buildToolbar());
    column->addLayout(buildMarkRow());
    column->addWidget(buildArea(), 1);
    m_messageLabel = FormText::caption(QString());
    column->addWidget(m_messageLabel);
    column->addWidget(FormText::caption(
        QStringLiteral("Schwärzen exportiert schwarze Pixel. Das Original bleibt bestehen. Prüfe die Vorschau, bevor du das Bild weitergibst.")));
    refresh();
}

QHBoxLayout* ImageEditorView::buildToolbar()
{
    auto* tools = new QHBoxLayout;
    auto* openButton = new QPushButton(QStringLiteral("Bild öffnen…"));
    tools->addWidget(openButton);
    tools->addWidget(new QLabel(QStringLiteral("Ziehen")));
    m_modes = new QButtonGroup(this);
    int id = 0;
    for (const QString& title : {QStringLiteral("Schwärzen"), QStringLiteral("Zuschneiden")}) {
        auto* b = new QPushButton(title);
        b->setCheckable(true);
        m_modes->addButton(b, id++);
        tools->addWidget(b);
    }
    m_modes->button(0)->setChecked(true);
    m_undo = new QPushButton(QStringLiteral("Rückgängig"));
    m_render = new QPushButton(QStringLiteral("Vorschau"));
    m_save = new QPushButton(QStringLiteral("PNG sichern…"));
    tools->addWidget(m_undo);
    tools->addWidget(m_render);
    tools->addWidget(m_save);
    tools->addStretch(1);
    connect(openButton, &QPushButton::clicked, this, &ImageEditorView::choose);
    connect(m_undo, &QPushButton::clicked, this, &ImageEditorView::undo);
    connect(m_render, &QPushButton::clicked, this, &ImageEditorView::render);
    connect(m_save, &QPushButton::clicked, this, &ImageEditorView::save);
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int which) { setMode(which == 1 ? Mode::crop : Mode::redact); });
    return tools;
}

QHBoxLayout* ImageEditorView::buildMarkRow()
{
    auto* second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("Wasserzeichen")));
    m_watermark = new QLineEdit;
    second->addWidget(m_watermark, 1);
    m_padding = new QSpinBox;
    m_padding->setRange(0, 256);
    m_padding->setSingleStep(8);
    m_padding->setPrefix(QStringLiteral("Rand "));
    m_padding->setSuffix(QStringLiteral(" px"));
    second->addWidget(m_padding);
    connect(m_watermark, &QLineEdit::textEdited, this, [this](const QString& text) { m_plan.watermark = text; });
    connect(m_padding, &QSpinBox::valueChanged, this, [this](int value) { m_plan.padding = value; });
    return second;
}

QStackedWidget* ImageEditorView::buildArea()
{
    m_area = new QStackedWidget;
    m_area->addWidget(buildEmptyPage());
    m_area->addWidget(buildEditingPage());
    return m_area;
}

QWidget* ImageEditorView::buildEmptyPage()
{
    auto* empty = new QWidget;
    auto* e = new QVBoxLayout(empty);
    e->addStretch(1);
    auto* icon = new QLabel;
    Symbols::setPixmap(icon, QStringLiteral("photo"), 40, Symbols::Ink::role(QPalette::PlaceholderText));
    e->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = FormText::weighted(QStringLiteral("Bild bearbeiten"), QFont::DemiBold, 1.3);
    title->setAlignment(Qt::AlignHCenter);
    e->addWidget(title);
    auto* description = FormText::note(QStringLiteral("Öffne ein Bild. Ziehen schwärzt einen Bereich oder schneidet ihn zu. "
                                                      "Gesichert wird eine neue PNG-Datei."));
    description->setAlignment(Qt::AlignHCenter);
    e->addWidget(description);
    e->addStretch(1);
    return empty;
}

QWidget* ImageEditorView::buildEditingPage()
{
    auto* editing = new QWidget;
    auto* ed = new QVBoxLayout(editing);
    ed->setContentsMargins(0, 0, 0, 0);
    m_canvas = new ImageCanvas(editing);
    m_canvas->onDrawn = [this](const UnitRectangle& r) { drawn(r); };
    ed->addWidget(m_canvas, 1);
    m_backToOriginal = new QPushButton(QStringLiteral("Original weiter bearbeiten"));
    ed->addWidget(m_backToOriginal, 0, Qt::AlignHCenter);
    connect(m_backToOriginal, &QPushButton::clicked, this, [this] {
        m_preview = QImage();
        refresh();
    });
    return editing;
}

QString ImageEditorView::proposedName(const QString& source)
{
    const QString name = QFileInfo(source).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral("_Quellix.png");
}

void ImageEditorView::setMode(Mode mode)
{
    m_mode = mode;
    m_modes->button(mode == Mode::crop ? 1 : 0)->setChecked(true);
}

void ImageEditorView::setMessage(const QString& message)
{
    m_message = message;
    refresh();
}

bool ImageEditorView::open(const QString& path)
{
    auto loaded = ImageEditEngine::load(path);
    if (!std::holds_alternative<QImage>(loaded))
        return false;
    m_source = path;
    m_original = std::get<QImage>(loaded);
    m_preview = QImage();
    m_plan = ImageEditPlan{};
    m_lastPlan.reset();
    m_message.clear();
    ++m_generation;
    refresh();
    m_canvas->updateGeometry();
    // A window laid out before there was a picture is as small as its empty
    // page: it grows, within its screen, so that the picture has its room.
    QWidget* top = window();
    if (top->layout())
        top->layout()->activate();
    QSize want = top->size().expandedTo(top->sizeHint());
    if (const QScreen* screen = top->screen())
        want = want.boundedTo(screen->availableGeometry().size());
    if (want != top->size())
        top->resize(want);
    return true;
}

void ImageEditorView::choose()
{
    const QString path = m_dialogs.openImage(this);
    if (!path.isEmpty())
        open(path);
}

void ImageEditorView::drawn(const UnitRectangle& rect)
{
    if (m_original.isNull() || !m_preview.isNull() || rect.width <= 0 || rect.height <= 0)
        return;
    m_lastPlan = m_plan;
    if (m_mode == Mode::redact) {
        m_plan.redactions.append(rect);
        refresh();
    } else {
        m_plan.crop = rect;
        render();
    }
}

void ImageEditorView::undo()
{
    if (!m_lastPlan)
        return;
    m_plan = *std::exchange(m_lastPlan, std::nullopt);
    m_preview = QImage();
    // A preview still under way shows a plan that is gone.
    ++m_generation;
    refresh();
}

void ImageEditorView::render()
{
    if (m_source.isEmpty())
        return;
    m_rendering = true;
    const ImageEditPlan plan = m_plan;
    const QImage original = m_original;
    const quint64 generation = m_generation;
    auto* watcher = new QFutureWatcher<Rendered>(this);
    connect(watcher, &QFutureWatcher<Rendered>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        m_rendering = false;
        const Rendered result = watcher->result();
        if (generation != m_generation) {
            refresh();
            return;
        }
        if (const auto* image = std::get_if<QImage>(&result)) {
            m_preview = *image;
            m_message.clear();
        } else {
            m_message = ImageEditEngine::description(std::get<ImageEditEngine::Error>(result));
        }
        refresh();
    });
    // The same upright decode the boxes were drawn on.
    watcher->setFuture(QtConcurrent::run([original, plan] {
        const MemoryReturn::PictureJob back;
        return ImageEditEngine::render(original, plan);
    }));
    refresh();
}

void ImageEditorView::save()
{
    if (m_source.isEmpty() || m_saving)
        return;
    const QString target = m_dialogs.savePng(this, QFileInfo(m_source).dir().filePath(proposedName(m_source)));
    if (target.isEmpty())
        return;
    m_saving = true;
    const ImageEditPlan plan = m_plan;
    const QImage original = m_original;
    // The sentence of a failure, nothing once the picture is on the disk.
    auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_saving = false;
        const std::optional<QString> failed = watcher->result();
        setMessage(failed ? *failed : QStringLiteral("PNG gesichert."));
    });
    watcher->setFuture(QtConcurrent::run([original, plan, target]() -> std::optional<QString> {
        const MemoryReturn::PictureJob back;
        Rendered r = ImageEditEngine::render(original, plan);
        if (const auto* error = std::get_if<ImageEditEngine::Error>(&r))
            return ImageEditEngine::description(*error);
        QString reason;
        if (const auto error = ImageEditEngine::save(std::get<QImage>(r), target, &reason))
            return ImageEditEngine::description(*error, reason);
        return std::nullopt;
    }));
    refresh();
}

void ImageEditorView::refresh()
{
    const bool hasSource = !m_source.isEmpty();
    m_undo->setEnabled(m_lastPlan.has_value());
    m_render->setEnabled(hasSource && !m_rendering);
    m_save->setEnabled(hasSource && !m_rendering && !m_saving);
    if (m_watermark->text() != m_plan.watermark)
        m_watermark->setText(m_plan.watermark);
    if (m_padding->value() != m_plan.padding) {
        const QSignalBlocker block(m_padding);
        m_padding->setValue(qBound(0, m_plan.padding, 256));
    }
    m_area->setCurrentIndex(m_original.isNull() ? 0 : 1);
    m_canvas->image = m_preview.isNull() ? m_original : m_preview;
    m_canvas->boxes = m_plan.redactions;
    m_canvas->drawing = m_preview.isNull();
    m_canvas->update();
    m_backToOriginal->setVisible(!m_preview.isNull());
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
    Q_EMIT changed();
}
