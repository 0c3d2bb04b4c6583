#include "features/appupdate/about_settings.h"

#include "core/prefs.h"
#include "features/appupdate/app_updater.h"
#include "kit/plain_text.h"
#include "ui/form_text.h"
#include "ui/theme.h"
#include "ui/wordmark.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

QString AboutSettings::updateSourcesText(const QString& localFolder)
{
    QString text = QStringLiteral("Updates kommen von den Versionen des Projekts auf GitHub (Tarnwick/Quellix).");
    // Only where someone named a folder of releases of their own.
    if (!localFolder.isEmpty())
        text += QStringLiteral(" Zusätzlich sieht Quellix im Ordner «%1» nach.").arg(PlainText::visible(localFolder));
    return text
        + QStringLiteral(" Quellix installiert nur ein Update, das die Unterschrift des Projekts trägt. Es sucht von selbst "
                         "nur nach Updates und installiert nie, ohne dass du es willst.");
}

namespace {

using Kind = AppUpdater::Status::Kind;

const char* const dash = "\u2013";

} // namespace

AboutSettings::AboutSettings(Prefs& prefs, QWidget* parent) : AboutSettings(prefs, AppUpdater::shared(), parent) {}

AboutSettings::AboutSettings(Prefs& prefs, AppUpdater& updater, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_updater(updater)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* identity = new QGroupBox;
    auto* row = new QHBoxLayout(identity);
    row->setSpacing(16);
    auto* icon = new QLabel;
    icon->setPixmap(QApplication::windowIcon().pixmap(72, 72));
    icon->setFixedSize(72, 72);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(Wordmark::view(24, palette().color(QPalette::WindowText)));
    const AppInstall& install = m_updater.appInstall();
    column->addWidget(FormText::note(versionLine(install.version, install.build)));
    auto* licence = FormText::caption(QString::fromUtf8(licenceText));
    licence->setObjectName(QStringLiteral("licence"));
    licence->setWordWrap(true);
    column->addWidget(licence);
    row->addLayout(column, 1);
    outer->addWidget(identity);

    auto* updates = new QGroupBox(QStringLiteral("Updates"));
    auto* updatesLayout = new QVBoxLayout(updates);
    m_auto = new QCheckBox(QStringLiteral("Täglich nach Updates suchen"));
    m_auto->setChecked(m_prefs.appAutoUpdate());
    connect(m_auto, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setAppAutoUpdate(on); });
    connect(&m_prefs, &Prefs::appAutoUpdateChanged, this, [this] { m_auto->setChecked(m_prefs.appAutoUpdate()); });
    updatesLayout->addWidget(m_auto);
    m_check = new QPushButton(QStringLiteral("Auf Update prüfen"));
    connect(m_check, &QPushButton::clicked, this, [this] { m_updater.check(false); });
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(m_check);
    checkRow->addStretch(1);
    updatesLayout->addLayout(checkRow);
    auto* statusRow = new QHBoxLayout;
    m_status = FormText::plain(QString());
    m_install = new QPushButton(QStringLiteral("Jetzt laden und ersetzen"));
    connect(m_install, &QPushButton::clicked, this, [this] { m_updater.install(); });
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_install);
    updatesLayout->addLayout(statusRow);
    if (!install.notUpdatable.isEmpty())
        updatesLayout->addWidget(FormText::caption(install.notUpdatable));
    updatesLayout->addWidget(FormText::caption(updateSourcesText(qEnvironmentVariable("APP_RELEASES"))));
    outer->addWidget(updates);

    auto* left = new QGroupBox(QStringLiteral("Was Quellix bewusst nicht tut"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(FormText::note(QStringLiteral(
        "Keine Helligkeitsregler und kein Bluetooth-Schalter: dafür gibt es unter Linux keine "
        "gemeinsame Schnittstelle. Keine Konten, keine Analyse.")));
    outer->addWidget(left);
    outer->addStretch(1);

    connect(&m_updater, &AppUpdater::statusChanged, this, &AboutSettings::refresh);
    refresh();
}

QString AboutSettings::versionLine(const QString& version, const QString& build)
{
    // A copy without a build number (built here, or from the package
    // manager) names its version alone rather than an empty "(–)".
    const QString d = QString::fromUtf8(dash);
    const QString line = QStringLiteral("Version ") + (version.isEmpty() ? d : version);
    return build.isEmpty() ? line : line + QStringLiteral(" (") + build + QLatin1Char(')');
}

void AboutSettings::refresh()
{
    const AppUpdater::Status status = m_updater.status();
    m_check->setEnabled(status.kind != Kind::checking && status.kind != Kind::downloading);
    // A copy that cannot replace itself offers no download button.
    m_install->setVisible(status.kind == Kind::available && m_updater.appInstall().notUpdatable.isEmpty());
    QString text;
    switch (status.kind) {
    case Kind::idle:
        break;
    case Kind::checking:
        text = QStringLiteral("Suche…");
        break;
    case Kind::upToDate:
        text = QStringLiteral("Du hast die neueste Version.");
        break;
    case Kind::available:
        text = QStringLiteral("Quellix ") + status.payload + QStringLiteral(" ist bereit.");
        break;
    case Kind::downloading:
        text = QStringLiteral("Update wird geladen…");
        break;
    case Kind::failed:
        text = status.payload;
        break;
    }
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
    QPalette palette = this->palette();
    if (status.kind == Kind::failed)
        palette.setColor(QPalette::WindowText, Palette::danger());
    else if (status.kind == Kind::checking)
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    m_status->setPalette(palette);
}
