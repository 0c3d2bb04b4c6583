#include "features/downloads/download_settings.h"

#include "platform/clipboard_access.h"
#include "core/prefs.h"
#include "core/run.h"
#include "features/downloads/downloads.h"
#include "features/downloads/instagram_login.h"
#include "ui/control_action.h"
#include "ui/form_text.h"
#include "ui/symbols.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const installYtDlp = "pipx install yt-dlp";
const char* const installFFmpeg = "sudo apt install ffmpeg";

QLabel* secondary(const QString& text = QString())
{
    auto* label = FormText::plain(text);
    label->setEnabled(false); // the secondary style
    return label;
}

} // namespace

DownloadSettings::DownloadSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    setObjectName(QStringLiteral("downloadSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makePlaceBox());
    layout->addWidget(makeToolsBox());
    layout->addWidget(makeLoginBox());
    layout->addWidget(makeFairBox());
    layout->addStretch(1);

    for (QLabel* label : findChildren<QLabel*>())
        label->setWordWrap(true);
    connect(&m_prefs, &Prefs::downloadFolderChanged, this, &DownloadSettings::refresh);
    connect(&m_prefs, &Prefs::downloadQualityChanged, this, &DownloadSettings::refresh);
    connect(&m_prefs, &Prefs::downloadAudioChanged, this, &DownloadSettings::refresh);
    connect(&Downloads::shared(), &Downloads::toolsChanged, this, &DownloadSettings::refresh);
    connect(&InstagramLogin::shared(), &InstagramLogin::changed, this, &DownloadSettings::refresh);
    refresh();
}

QGroupBox* DownloadSettings::makePlaceBox()
{
    auto* place = new QGroupBox(QStringLiteral("Ablage"));
    auto* placeForm = new QFormLayout(place);
    {
        auto* value = new QWidget;
        auto* row = new QHBoxLayout(value);
        row->setContentsMargins(0, 0, 0, 0);
        m_folder = secondary();
        m_folder->setObjectName(QStringLiteral("folder"));
        row->addWidget(m_folder, 1);
        auto* change = new QPushButton(QStringLiteral("Ändern…"));
        change->setObjectName(QStringLiteral("change"));
        ControlAction::onClick(change, [this] { chooseFolder(); });
        row->addWidget(change);
        m_reset = new QPushButton(QStringLiteral("Downloads"));
        m_reset->setObjectName(QStringLiteral("reset"));
        ControlAction::onClick(m_reset, [this] { m_prefs.setDownloadFolder(QString()); });
        row->addWidget(m_reset);
        placeForm->addRow(QStringLiteral("Ordner"), value);
    }
    m_quality = new QComboBox;
    m_quality->setObjectName(QStringLiteral("quality"));
    for (const auto& [quality, label] :
         {std::pair{VideoQuality::standard, "Beste in H.264 (meist bis 1080p)"},
          std::pair{VideoQuality::uhd, "4K, wenn vorhanden (wird umgewandelt, dauert)"}, std::pair{VideoQuality::hd720, "720p"},
          std::pair{VideoQuality::small, "Klein (480p)"}})
        m_quality->addItem(QString::fromUtf8(label), RawEnum::rawValue(quality));
    connect(m_quality, &QComboBox::activated, this, [this](int index) {
        if (const auto q = RawEnum::fromRawValue<VideoQuality>(m_quality->itemData(index).toString()))
            m_prefs.setDownloadQuality(*q);
    });
    placeForm->addRow(QStringLiteral("Video-Qualität"), m_quality);
    m_audio = new QComboBox;
    m_audio->setObjectName(QStringLiteral("audio"));
    m_audio->addItem(QStringLiteral("M4A (beste Qualität)"), RawEnum::rawValue(AudioFormat::m4a));
    m_audio->addItem(QStringLiteral("MP3 (überall abspielbar, braucht ffmpeg)"), RawEnum::rawValue(AudioFormat::mp3));
    connect(m_audio, &QComboBox::activated, this, [this](int index) {
        if (const auto a = RawEnum::fromRawValue<AudioFormat>(m_audio->itemData(index).toString()))
            m_prefs.setDownloadAudio(*a);
    });
    placeForm->addRow(QStringLiteral("Nur Ton als"), m_audio);

    return place;
}

QGroupBox* DownloadSettings::makeToolsBox()
{
    auto* tools = new QGroupBox(QStringLiteral("Links von Plattformen"));
    auto* toolsForm = new QFormLayout(tools);
    const auto toolRow = [&](const QString& name, QLabel** nameLabel, QLabel** mark, QLabel** path) {
        auto* label = new QWidget;
        auto* l = new QVBoxLayout(label);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        *nameLabel = FormText::plain(name);
        l->addWidget(*nameLabel);
        auto* value = new QWidget;
        auto* v = new QHBoxLayout(value);
        v->setContentsMargins(0, 0, 0, 0);
        *mark = new QLabel;
        v->addWidget(*mark);
        *path = secondary();
        (*path)->setObjectName(name);
        v->addWidget(*path, 1);
        toolsForm->addRow(label, value);
    };
    toolRow(QStringLiteral("yt-dlp"), &m_ytDlpName, &m_ytDlpMark, &m_ytDlp);
    QLabel* ffmpegName = nullptr;
    toolRow(QStringLiteral("ffmpeg"), &ffmpegName, &m_ffmpegMark, &m_ffmpeg);
    m_install = new QWidget;
    m_install->setObjectName(QStringLiteral("install"));
    new QVBoxLayout(m_install);
    m_install->layout()->setContentsMargins(0, 0, 0, 0);
    toolsForm->addRow(m_install);
    auto* again = new QPushButton(QStringLiteral("Neu suchen"));
    again->setObjectName(QStringLiteral("search"));
    ControlAction::onClick(again, [this] {
        Downloads::shared().findTools();
        readVersion();
    });
    toolsForm->addRow(again);
    // The update command follows where yt-dlp was found (see refresh).
    m_toolsCaption = FormText::caption(QString());
    m_toolsCaption->setObjectName(QStringLiteral("toolsCaption"));
    toolsForm->addRow(m_toolsCaption);

    return tools;
}

QGroupBox* DownloadSettings::makeLoginBox()
{
    auto* login = new QGroupBox(QStringLiteral("Mit meinem Login laden"));
    login->setObjectName(QStringLiteral("login"));
    auto* loginForm = new QFormLayout(login);
    {
        auto* value = new QWidget;
        auto* row = new QHBoxLayout(value);
        row->setContentsMargins(0, 0, 0, 0);
        m_signInMark = new QLabel;
        row->addWidget(m_signInMark);
        m_signInState = secondary();
        m_signInState->setObjectName(QStringLiteral("signInState"));
        row->addWidget(m_signInState, 1);
        loginForm->addRow(QStringLiteral("Instagram"), value);
    }
    {
        auto* buttons = new QWidget;
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        m_signIn = new QPushButton;
        m_signIn->setObjectName(QStringLiteral("signIn"));
        ControlAction::onClick(m_signIn, [this] {
            InstagramLogin::shared().open();
            refresh();
        });
        row->addWidget(m_signIn);
        m_signOut = new QPushButton(QStringLiteral("Abmelden"));
        m_signOut->setObjectName(QStringLiteral("signOut"));
        ControlAction::onClick(m_signOut, [] { InstagramLogin::shared().signOut(); });
        row->addWidget(m_signOut);
        row->addStretch(1);
        loginForm->addRow(buttons);
    }
    m_signInMissing = FormText::plain(QString());
    m_signInMissing->setObjectName(QStringLiteral("signInMissing"));
    loginForm->addRow(m_signInMissing);
    loginForm->addRow(FormText::caption(QStringLiteral(
        "Die Anmeldung läuft auf der echten Instagram-Seite, dein Passwort bleibt bei Instagram. Beim Laden eines "
        "Instagram-Links gibt Quellix die Anmeldung an yt-dlp weiter und löscht die Kopie gleich danach. Du siehst nur, "
        "was dein Konto sieht. Storys zeigen dich als Betrachter. Viele Downloads in kurzer Zeit können zu einer Sperre "
        "deines Kontos führen.")));

    return login;
}

QGroupBox* DownloadSettings::makeFairBox()
{
    auto* fair = new QGroupBox(QStringLiteral("Fair laden"));
    auto* fairLayout = new QVBoxLayout(fair);
    fairLayout->addWidget(FormText::plain(
        QStringLiteral("Lade nur, was dir gehört, was frei lizenziert ist oder wofür du die Erlaubnis hast. Viele "
                       "Plattformen verbieten das Herunterladen in ihren Nutzungsbedingungen.")));
    m_fairRules = secondary();
    m_fairRules->setObjectName(QStringLiteral("fairRules"));
    fairLayout->addWidget(m_fairRules);

    return fair;
}

void DownloadSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    readVersion();
    InstagramLogin::shared().refresh();
}

void DownloadSettings::chooseFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Ordner für Downloads"),
                                                             Downloads::folder());
    if (!chosen.isEmpty())
        m_prefs.setDownloadFolder(chosen);
}

void DownloadSettings::readVersion()
{
    const auto tool = Downloads::shared().ytDlp();
    if (!tool) {
        m_version.reset();
        refresh();
        return;
    }
    QPointer<DownloadSettings> self(this);
    Run::async(*tool, {QStringLiteral("--version")}, 15, Run::Locale::c, this, [self](const Run::Result& result) {
        if (!self)
            return;
        const QString text = result.output.trimmed();
        self->m_version = result.status == 0 && !text.isEmpty() ? std::optional<QString>(text) : std::nullopt;
        self->refresh();
    });
}

void DownloadSettings::refresh()
{
    showPlace();
    const Downloads& downloads = Downloads::shared();
    markFound(m_ytDlpMark, downloads.ytDlp().has_value());
    markFound(m_ffmpegMark, downloads.ffmpeg().has_value());
    showSignIn();
    showTools(downloads);
    showInstallCommands(installCommands(downloads));
}

void DownloadSettings::showPlace()
{
    QString shown = QDir::toNativeSeparators(Downloads::folder());
    const QString home = QDir::homePath();
    if (shown.startsWith(home))
        shown.replace(0, home.size(), QStringLiteral("~"));
    m_folder->setText(shown);
    m_reset->setVisible(!m_prefs.downloadFolder().isEmpty());
    m_quality->setCurrentIndex(m_quality->findData(RawEnum::rawValue(m_prefs.downloadQuality())));
    m_audio->setCurrentIndex(m_audio->findData(RawEnum::rawValue(m_prefs.downloadAudio())));
}

void DownloadSettings::showFound(QLabel* label, bool found)
{
    Symbols::setPixmap(label, found ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle"), 14,
                       Symbols::Ink::role(found ? QPalette::Highlight : QPalette::PlaceholderText));
}

void DownloadSettings::markFound(QLabel* label, bool found)
{
    showFound(label, found);
    label->setAccessibleName(found ? QStringLiteral("Gefunden") : QStringLiteral("Nicht gefunden"));
}

void DownloadSettings::showSignIn()
{
    const InstagramLogin& login = InstagramLogin::shared();
    const bool signedIn = login.signedIn();
    const bool offered = login.unavailable().isEmpty();
    showFound(m_signInMark, signedIn);
    m_signInState->setText(signedIn ? QStringLiteral("Angemeldet") : QStringLiteral("Nicht angemeldet"));
    m_signIn->setText(signedIn ? QStringLiteral("Neu anmelden…") : QStringLiteral("Bei Instagram anmelden…"));
    m_signIn->setVisible(offered);
    // Signing out needs no web engine: it removes the profile.
    m_signOut->setVisible(signedIn);
    m_signInMissing->setText(login.unavailable());
    m_signInMissing->setVisible(!offered);
    m_fairRules->setText(QStringLiteral("Quellix umgeht keinen Kopierschutz (DRM): Spotify, Netflix, Apple Music und "
                                        "ähnliche Dienste werden abgelehnt. ")
                         + (offered ? QStringLiteral("Inhalte hinter einer Anmeldung lädt Quellix nur mit deinem "
                                                     "eigenen Instagram-Login. ")
                                    : QStringLiteral("Inhalte hinter einer Anmeldung lädt Quellix nicht. "))
                         + QStringLiteral("Geladen wird direkt von der Quelle auf deinen Computer, ohne Umweg über "
                                          "einen Server."));
}

void DownloadSettings::showTools(const Downloads& downloads)
{
    m_ytDlp->setText(downloads.ytDlp().value_or(QStringLiteral("nicht gefunden")));
    m_toolsCaption->setText(
        QStringLiteral("Für YouTube, Instagram, TikTok, Vimeo, SoundCloud und viele mehr nutzt Quellix das freie Werkzeug "
                       "yt-dlp, wenn es auf deinem Computer installiert ist. Quellix liefert es nicht mit. Ändert eine "
                       "Plattform etwas, hilft oft «")
        + downloads.ytDlpUpgrade()
        + QStringLiteral("». Direkte Links auf Bild-, Video- und Musikdateien gehen ohne yt-dlp."));
    m_ffmpeg->setText(downloads.ffmpeg().value_or(QStringLiteral("nicht gefunden")));
    m_ytDlpName->setText(m_version ? QStringLiteral("yt-dlp\nVersion ") + *m_version : QStringLiteral("yt-dlp"));
}

QStringList DownloadSettings::installCommands(const Downloads& downloads) const
{
    QStringList commands;
    if (!downloads.ytDlp())
        commands << QString::fromLatin1(installYtDlp);
    else if (m_version && DownloadPlan::ytDlpOutdated(*m_version, QDate::currentDate()))
        commands << downloads.ytDlpUpgrade();
    if (!downloads.ffmpeg())
        commands << QString::fromLatin1(installFFmpeg);
    return commands;
}

void DownloadSettings::showInstallCommands(const QStringList& commands)
{
    QLayout* rows = m_install->layout();
    while (QLayoutItem* old = rows->takeAt(0)) {
        if (old->widget()) {
            old->widget()->hide();
            old->widget()->deleteLater();
        }
        delete old;
    }
    m_install->setVisible(!commands.isEmpty());
    if (commands.isEmpty())
        return;
    rows->addWidget(FormText::plain(QStringLiteral("Installieren: im Terminal ausführen, danach «Neu suchen».")));
    for (const QString& command : commands)
        rows->addWidget(commandRow(command));
}

QWidget* DownloadSettings::commandRow(const QString& command)
{
    auto* line = new QWidget;
    auto* l = new QHBoxLayout(line);
    l->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(command);
    text->setObjectName(QStringLiteral("command"));
    text->setTextFormat(Qt::PlainText);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(text, 1);
    auto* copy = new QPushButton(QStringLiteral("Kopieren"));
    ControlAction::onClick(copy, [command] { ClipboardAccess::shared().writeText(command, nullptr, ClipboardAccess::sayIfRefused()); });
    l->addWidget(copy);
    return line;
}
