#pragma once

#include "kit/export.h"

#include "features/capture/rules/image_edit_plan.h"

#include <QImage>
#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class ImageCanvas;

/// The window "Bild bearbeiten": open an image, drag boxes to black out or a
/// part to keep, add a watermark and a white border, look at the rendered
/// preview and save a new PNG. The opened file is never changed. Main
/// thread only; previews and saving render off it.
class ImageEditorView final : public QWidget {
    Q_OBJECT
public:
    /// The file dialogs; tests answer them. Empty text = cancelled.
    class Dialogs {
    public:
        virtual ~Dialogs() = default;
        virtual QString openImage(QWidget* parent) = 0;
        virtual QString savePng(QWidget* parent, const QString& proposed) = 0;
    };
    enum class Mode { redact, crop };

    /// With the desktop's file dialogs.
    explicit ImageEditorView(QWidget* parent = nullptr);
    /// `dialogs` must outlive the view.
    explicit ImageEditorView(Dialogs& dialogs, QWidget* parent = nullptr);

    /// Starts editing the file; a file that is no image changes nothing.
    bool open(const QString& path);
    void choose();
    /// Renders the preview of the current plan in the background.
    void render();
    void save();
    void undo();
    /// The drag of a rectangle over the shown image, in fractions of it.
    void drawn(const UnitRectangle& rect);

    const ImageEditPlan& plan() const { return m_plan; }
    QString source() const { return m_source; }
    const QImage& preview() const { return m_preview; }
    QString message() const { return m_message; }
    bool rendering() const { return m_rendering; }
    bool canUndo() const { return m_lastPlan.has_value(); }
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    /// The name proposed for saving: the source's name without its
    /// extension, then "_Quellix.png".
    static QString proposedName(const QString& source);

Q_SIGNALS:
    void changed();

private:
    /// Open, the drag modes, undo, preview and save.
    QHBoxLayout* buildToolbar();
    /// The watermark's text and the border's width.
    QHBoxLayout* buildMarkRow();
    /// The empty page until an image is open, then the canvas.
    QStackedWidget* buildArea();
    QWidget* buildEmptyPage();
    /// The canvas and the way back from the preview to the original.
    QWidget* buildEditingPage();
    void refresh();
    void setMessage(const QString& message);

    Dialogs& m_dialogs;
    QString m_source;
    QImage m_original;
    QImage m_preview;
    ImageEditPlan m_plan;
    std::optional<ImageEditPlan> m_lastPlan;
    Mode m_mode = Mode::redact;
    QString m_message;
    bool m_rendering = false;
    bool m_saving = false;
    quint64 m_generation = 0;

    QPushButton* m_undo = nullptr;
    QPushButton* m_render = nullptr;
    QPushButton* m_save = nullptr;
    QButtonGroup* m_modes = nullptr;
    QLineEdit* m_watermark = nullptr;
    QSpinBox* m_padding = nullptr;
    QStackedWidget* m_area = nullptr;
    ImageCanvas* m_canvas = nullptr;
    QPushButton* m_backToOriginal = nullptr;
    QLabel* m_messageLabel = nullptr;
};

QUELLIX_EXPORT_END
