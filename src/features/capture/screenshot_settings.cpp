#include "features/capture/screenshot_settings.h"

#include "core/hot_keys.h"
#include "core/prefs.h"
#include "features/capture/capture_services.h"
#include "features/capture/screen_capture.h"
#include "features/capture/screen_recorder.h"
#include "features/capture/scrolling_capture.h"
#include "features/capture/track_recorder.h"
#include "features/capture/track_recorder_settings.h"
#include "platform/file_manager.h"
#include "ui/control_action.h"
#include "ui/form_text.h"
#include "ui/symbols.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct Row {
    CaptureMode mode;
    const char* title;
    const char* symbol;
    HotKeyAction action;
};
const Row rows[] = {
    {CaptureMode::screen, "Ganzer Bildschirm", "display", HotKeyAction::captureScreen},
    {CaptureMode::window, "Fenster", "macwindow", HotKeyAction::captureWindow},
    {CaptureMode::area, "Ausschnitt", "rectangle.dashed", HotKeyAction::captureArea},
};

} // namespace

ScreenshotSettings::ScreenshotSettings(Prefs& prefs, QWidget* parent)
    : ScreenshotSettings(prefs, ScreenRecorder::shared(), parent)
{
}

ScreenshotSettings::ScreenshotSettings(Prefs& prefs, ScreenRecorder& recorder, QWidget* parent)
    : ScreenshotSettings(prefs, recorder, TrackRecorder::shared(), parent)
{
}

ScreenshotSettings::ScreenshotSettings(Prefs& prefs, ScreenRecorder& recorder, TrackRecorder& tracks, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_recorder(recorder)
{
    setObjectName(QStringLiteral("screenshotSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildCaptureSection());
    layout->addWidget(buildEditSection());
    layout->addWidget(buildScrollingSection());
    layout->addWidget(new TrackRecorderSettings(tracks, true));
    layout->addWidget(buildLastRecordingSection());
    layout->addWidget(buildRegionSection());
    layout->addWidget(buildHowItWorksSection());
    layout->addStretch(1);
    refreshOnChanges();
    refresh();
    askScreen();
}

void ScreenshotSettings::askScreen()
{
    // The pane may stay built for the whole session: it asks again whenever
    // the user comes back to the program.
    QPointer<ScreenshotSettings> self(this);
    ScreenCapture::shared().recheck([self](bool readable) {
        if (!self)
            return;
        self->m_screenReadable = readable;
        self->refresh();
    });
}

QGroupBox* ScreenshotSettings::buildCaptureSection()
{
    auto* take = new QGroupBox(QStringLiteral("Aufnehmen"));
    auto* form = new QFormLayout(take);
    for (const Row& r : rows)
        buildCaptureRow(form, r.mode, QString::fromUtf8(r.title), QLatin1String(r.symbol));
    m_status = new QLabel;
    form->addRow(QStringLiteral("Bildschirmaufnahme"), m_status);
    m_footer = FormText::caption(QString());
    form->addRow(m_footer);
    return take;
}

void ScreenshotSettings::buildCaptureRow(QFormLayout* form, CaptureMode mode, const QString& title, const QString& symbol)
{
    auto* label = new QWidget;
    auto* l = new QHBoxLayout(label);
    l->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    Symbols::setPixmap(icon, symbol, 16, Symbols::Ink::role(QPalette::WindowText));
    l->addWidget(icon);
    l->addWidget(FormText::plain(title));
    auto* trailing = new QWidget;
    auto* t = new QHBoxLayout(trailing);
    t->setContentsMargins(0, 0, 0, 0);
    auto* shortcut = new QLabel;
    shortcut->setTextFormat(Qt::PlainText);
    shortcut->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    shortcut->setEnabled(false); // the secondary style
    t->addWidget(shortcut);
    auto* button = new QPushButton(QStringLiteral("Aufnehmen"));
    button->setObjectName(CaptureModes::rawValue(mode));
    // The capture reports its own failures; the pane shows nothing of it.
    connect(button, &QPushButton::clicked, this, [mode] {
        QTimer::singleShot(0, &ScreenCapture::shared(), [mode] { ScreenCapture::shared().capture(mode); });
    });
    t->addWidget(button);
    form->addRow(label, trailing);
    m_shortcuts.append(shortcut);
    m_buttons.append(button);
}

QGroupBox* ScreenshotSettings::buildEditSection()
{
    auto* edit = new QGroupBox(QStringLiteral("Bild bearbeiten"));
    auto* editLayout = new QVBoxLayout(edit);
    m_editor = new QPushButton(QStringLiteral("Bildeditor öffnen…"));
    connect(m_editor, &QPushButton::clicked, this, [] { CaptureServices::shared().openImageEditor(); });
    editLayout->addWidget(m_editor, 0, Qt::AlignLeft);
    editLayout->addWidget(FormText::note(QStringLiteral("Zuschneiden, Bereiche vollständig schwärzen, Wasserzeichen und Rand. Das "
                                                        "Original bleibt erhalten; die bearbeitete Fassung wird als neue "
                                                        "PNG-Datei exportiert.")));
    return edit;
}

QGroupBox* ScreenshotSettings::buildScrollingSection()
{
    auto* scrolling = new QGroupBox(QStringLiteral("Scrollendes Fenster"));
    auto* scrollLayout = new QVBoxLayout(scrolling);
    m_scroll = new QPushButton(QStringLiteral("Aktives Fenster scrollend aufnehmen"));
    connect(m_scroll, &QPushButton::clicked, this, [] { ScrollingCapture::shared().capture(); });
    scrollLayout->addWidget(m_scroll, 0, Qt::AlignLeft);
    m_scrollBusy = FormText::note(QStringLiteral("Scrollt und fügt zusammen…"));
    scrollLayout->addWidget(m_scrollBusy);
    m_scrollMessage = FormText::caption(QString());
    m_scrollMessage->setObjectName(QStringLiteral("scrollMessage"));
    scrollLayout->addWidget(m_scrollMessage);
    scrollLayout->addWidget(FormText::caption(
        QStringLiteral("Nimmt das vordere Fenster mehrfach auf, blättert dazwischen per Bild-ab und setzt die Streifen "
                       "überlappend zusammen. Höchstens acht Schritte. Braucht eine X11-Sitzung; wer hier startet, wechselt "
                       "danach in das Fenster.")));
    return scrolling;
}

QGroupBox* ScreenshotSettings::buildLastRecordingSection()
{
    auto* last = new QGroupBox(QStringLiteral("Letzte Aufnahme"));
    last->setObjectName(QStringLiteral("lastRecording"));
    auto* lastLayout = new QVBoxLayout(last);
    m_noRecording = FormText::note(QStringLiteral("Noch keine Bildschirmaufnahme in dieser Sitzung."));
    lastLayout->addWidget(m_noRecording);
    m_lastRecording = FormText::note(QString());
    m_lastRecording->setObjectName(QStringLiteral("lastRecordingName"));
    lastLayout->addWidget(m_lastRecording);
    auto* lastButtons = new QHBoxLayout;
    m_gif = new QPushButton(QStringLiteral("Als GIF sichern"));
    ControlAction::onClick(m_gif, [this] { m_recorder.exportLastGIF(); });
    lastButtons->addWidget(m_gif);
    m_revealRecording = new QPushButton(QStringLiteral("Im Dateimanager zeigen"));
    ControlAction::onClick(m_revealRecording, [this] {
        const QString path = m_recorder.lastURL();
        if (!path.isEmpty())
            FileManager::showItems({QUrl::fromLocalFile(path)});
    });
    lastButtons->addWidget(m_revealRecording);
    lastButtons->addStretch(1);
    lastLayout->addLayout(lastButtons);
    lastLayout->addWidget(FormText::caption(QStringLiteral(
        "Das GIF bleibt lokal, höchstens 12 Sekunden, 10 Bilder/s und 480 px auf der langen Seite. Kein Upload, kein Teilen-Link.")));
    return last;
}

QGroupBox* ScreenshotSettings::buildRegionSection()
{
    auto* region = new QGroupBox(QStringLiteral("Aufnahme-Ausschnitt"));
    auto* regionLayout = new QVBoxLayout(region);
    m_zoom = new QCheckBox(QStringLiteral("Auf den Bereich um den Zeiger zoomen"));
    m_zoom->setChecked(m_prefs.recordZoomCursor());
    ControlAction::onToggle(m_zoom, [this](bool on) { m_prefs.setRecordZoomCursor(on); });
    regionLayout->addWidget(m_zoom);
    regionLayout->addWidget(FormText::caption(QStringLiteral(
        "Nimmt die Hälfte der Bildschirmfläche um den Mauszeiger auf. Der Zoom gilt für die nächste Aufnahme, nicht für eine laufende.")));
    return region;
}

QGroupBox* ScreenshotSettings::buildHowItWorksSection()
{
    auto* how = new QGroupBox(QStringLiteral("So funktioniert es"));
    auto* howLayout = new QVBoxLayout(how);
    howLayout->addWidget(FormText::plain(
        QStringLiteral("Sobald du ein Bildschirmfoto machst, mit Quellix oder dem Bildschirmfoto-Werkzeug des Desktops, "
                       "erscheint es 10 Sekunden in der Insel: kopieren, im Bildeditor beschriften, im Dateimanager zeigen oder in den Papierkorb legen.")));
    howLayout->addWidget(FormText::note(
        QStringLiteral("Quellix findet die Bilder im Bilder-Ordner und seinem Ordner «Screenshots», im Download-Ordner und "
                       "im persönlichen Ordner. Nichts wird verändert, solange du keine Aktion wählst. «Löschen» legt nur "
                       "in den Papierkorb.")));
    return how;
}

void ScreenshotSettings::refreshOnChanges()
{
    connect(&HotKeys::shared(), &HotKeys::shortcutsChanged, this, &ScreenshotSettings::refresh);
    connect(&m_prefs, &Prefs::downloadFolderChanged, this, &ScreenshotSettings::refresh);
    connect(&ScreenCapture::shared(), &ScreenCapture::runningChanged, this, &ScreenshotSettings::refresh);
    connect(&ScrollingCapture::shared(), &ScrollingCapture::runningChanged, this, &ScreenshotSettings::refresh);
    connect(&ScrollingCapture::shared(), &ScrollingCapture::messageChanged, this, &ScreenshotSettings::refresh);
    connect(&m_recorder, &ScreenRecorder::lastURLChanged, this, &ScreenshotSettings::refresh);
    connect(&m_recorder, &ScreenRecorder::exportingGIFChanged, this, &ScreenshotSettings::refresh);
    connect(&m_prefs, &Prefs::recordZoomCursorChanged, this, &ScreenshotSettings::refresh);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            askScreen();
    });
}

QPushButton* ScreenshotSettings::captureButton(const QString& mode) const
{
    for (QPushButton* b : m_buttons) {
        if (b->objectName() == mode)
            return b;
    }
    return nullptr;
}

void ScreenshotSettings::refresh()
{
    for (qsizetype i = 0; i < m_shortcuts.size(); ++i) {
        const std::optional<Shortcut> s = HotKeys::shared().shortcut(rows[i].action);
        m_shortcuts.at(i)->setText(s ? s->display() : QStringLiteral("–"));
    }
    const ScrollingCapture& scroll = ScrollingCapture::shared();
    // Where it cannot run the pane says so before anyone tries.
    const bool scrollable = scroll.available();
    m_scroll->setEnabled(scrollable && !ScreenCapture::shared().running() && !scroll.running());
    m_scrollBusy->setVisible(scroll.running());
    const QString scrollMessage = scrollable ? scroll.message() : ScrollingCapture::unavailableText();
    m_scrollMessage->setText(scrollMessage);
    m_scrollMessage->setVisible(!scrollMessage.isEmpty());
    const ScreenRecorder& recorder = m_recorder;
    const bool recorded = !recorder.lastURL().isEmpty();
    m_noRecording->setVisible(!recorded);
    m_lastRecording->setText(QFileInfo(recorder.lastURL()).fileName());
    m_lastRecording->setVisible(recorded);
    m_gif->setVisible(recorded);
    m_gif->setEnabled(!recorder.exportingGIF());
    m_revealRecording->setVisible(recorded);
    if (m_zoom->isChecked() != m_prefs.recordZoomCursor())
        m_zoom->setChecked(m_prefs.recordZoomCursor());
    // No mark until the session has said whether it gives the screen.
    m_status->setVisible(m_screenReadable.has_value());
    const bool allowed = m_screenReadable.value_or(false);
    Symbols::setPixmap(m_status, allowed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle"), 16,
                       allowed ? Symbols::Ink::accentText() : Symbols::Ink::role(QPalette::PlaceholderText));
    m_status->setAccessibleName(allowed ? QStringLiteral("Erlaubt") : QStringLiteral("Nicht erlaubt"));
    m_status->setToolTip(allowed ? QStringLiteral("Erlaubt") : QStringLiteral("Nicht erlaubt: ") + ScreenCapture::unavailableText());
    m_footer->setText(QStringLiteral("«Fenster»: das gewünschte Fenster anklicken. «Ausschnitt»: einen Rahmen aufziehen, die "
                                     "Leertaste wechselt zum Fenster. Esc bricht ab. Das Bild landet im Download-Ordner (")
                      + QFileInfo(QDir::cleanPath(CaptureServices::shared().saveFolder())).fileName()
                      + QStringLiteral("), in der Zwischenablage und in der Insel. Die Tasten änderst du unter Kurzbefehle."));
}
