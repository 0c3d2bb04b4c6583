#include "settings/appearance_settings.h"

#include "core/prefs.h"
#include "platform/desktop_settings.h"
#include "ui/form_text.h"
#include "ui/island_theme.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString kCustom = QStringLiteral("custom");

/// A row of exclusive, checkable buttons, as a segmented control shows them.
QWidget* segments(QButtonGroup* group, const QList<std::pair<QString, int>>& options)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [text, id] : options) {
        auto* button = new QPushButton(text);
        button->setCheckable(true);
        group->addButton(button, id);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return row;
}

AppearanceSettings::ImageChooser desktopChooser()
{
    return [](QWidget* parent) -> std::optional<QString> {
        QStringList patterns;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                          QStringLiteral("Bilder (") + patterns.join(u' ') + u')');
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
}

} // namespace

QString AppearanceSettings::pictureName(const std::optional<QString>& path)
{
    if (!path || path->isEmpty())
        return QStringLiteral("Keins");
    return QFileInfo(*path).fileName();
}

AppearanceSettings::AppearanceSettings(Prefs& prefs, QWidget* parent)
    : AppearanceSettings(prefs, desktopChooser(), parent)
{
}

AppearanceSettings::AppearanceSettings(Prefs& prefs, ImageChooser choose, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_choose(std::move(choose))
{
    DesktopSettings& desktop = DesktopSettings::shared();
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(buildThemeBox(desktop));
    outer->addWidget(FormText::caption(QStringLiteral(
        "Gilt für die Fenster von Quellix. Die Insel hat ihren eigenen Stil (unten); geschlossen bleibt sie schwarz. "
        "«Gewähltes Bild jetzt auf alle Schreibtische legen» setzt das Bild des aktuellen Themas auf jeden "
        "Bildschirm.")));
    outer->addWidget(buildIslandStyleBox());
    outer->addWidget(FormText::caption(QStringLiteral(
        "«Schwarz» zeigt die Insel tiefschwarz. «Glas» zeigt sie durchscheinend und folgt Hell/Dunkel des Desktops; "
        "bei erhöhtem Kontrast wird das Glas zu einer festen Fläche. Geschlossen bleibt die Insel immer schwarz.")));
    outer->addWidget(buildAccentBox());
    refresh();
}

QGroupBox* AppearanceSettings::buildThemeBox(DesktopSettings& desktop)
{
    auto* theme = new QGroupBox(QStringLiteral("Thema"));
    auto* themeForm = new QFormLayout(theme);
    m_themes = new QButtonGroup(this);
    themeForm->addRow(QStringLiteral("Thema"), segments(m_themes, {{QStringLiteral("Wie das System"), int(AppTheme::system)},
                                                                   {QStringLiteral("Nacht"), int(AppTheme::night)},
                                                                   {QStringLiteral("Papier"), int(AppTheme::paper)}}));
    connect(m_themes, &QButtonGroup::idClicked, this, [this](int id) {
        const auto chosen = AppTheme(id);
        m_prefs.setTheme(chosen);
        ThemeController().apply(chosen, m_prefs.themeSwitchesMac() && DesktopSettings::shared().canSwitch());
        refresh();
    });
    m_switchDesktop = new QCheckBox(QStringLiteral("Auch den Desktop umstellen (Dunkelmodus, Hintergrundbild)"));
    connect(m_switchDesktop, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setThemeSwitchesMac(on); });
    themeForm->addRow(m_switchDesktop);
    addWallpaperRows(themeForm);
    if (!desktop.canSwitch())
        themeForm->addRow(FormText::caption(DesktopSettings::notAvailableText()));
    m_desktopMessage = FormText::failure(QString());
    m_desktopMessage->setObjectName(QStringLiteral("desktopMessage"));
    themeForm->addRow(m_desktopMessage);
    connect(&desktop, &DesktopSettings::messageChanged, this, &AppearanceSettings::refresh);
    // The pictures and the theme may change from elsewhere (a backup, the tray).
    connect(&m_prefs, &Prefs::nightWallpaperChanged, this, &AppearanceSettings::refresh);
    connect(&m_prefs, &Prefs::paperWallpaperChanged, this, &AppearanceSettings::refresh);
    connect(&m_prefs, &Prefs::themeChanged, this, &AppearanceSettings::refresh);
    return theme;
}

void AppearanceSettings::addWallpaperRows(QFormLayout* themeForm)
{
    themeForm->addRow(QStringLiteral("Bild für «Nacht»"),
                      pictureRow(QStringLiteral("night"), [this]() -> const std::optional<QString>& { return m_prefs.nightWallpaper(); },
                                 [this](const std::optional<QString>& v) { m_prefs.setNightWallpaper(v); }, m_night));
    themeForm->addRow(QStringLiteral("Bild für «Papier»"),
                      pictureRow(QStringLiteral("paper"), [this]() -> const std::optional<QString>& { return m_prefs.paperWallpaper(); },
                                 [this](const std::optional<QString>& v) { m_prefs.setPaperWallpaper(v); }, m_paper));
    m_layNow = new QPushButton(QStringLiteral("Gewähltes Bild jetzt auf alle Schreibtische legen"));
    connect(m_layNow, &QPushButton::clicked, this, [this] {
        switch (m_prefs.theme()) {
        case AppTheme::night: ThemeController().applyWallpaper(m_prefs.nightWallpaper()); break;
        case AppTheme::paper: ThemeController().applyWallpaper(m_prefs.paperWallpaper()); break;
        case AppTheme::system: ThemeController().applyWallpaper(std::nullopt); break;
        }
    });
    themeForm->addRow(m_layNow);
}

QGroupBox* AppearanceSettings::buildIslandStyleBox()
{
    auto* island = new QGroupBox(QStringLiteral("Insel, Heute und Rand-Regler"));
    auto* islandForm = new QFormLayout(island);
    m_styles = new QButtonGroup(this);
    islandForm->addRow(QStringLiteral("Insel-Stil"), segments(m_styles, {{QStringLiteral("Schwarz"), int(IslandStyle::notch)},
                                                                        {QStringLiteral("Glas"), int(IslandStyle::glass)}}));
    connect(m_styles, &QButtonGroup::idClicked, this, [](int id) { IslandTheme::shared().setStyle(IslandStyle(id)); });
    connect(&IslandTheme::shared(), &IslandTheme::styleChanged, this, &AppearanceSettings::refresh);
    return island;
}

QGroupBox* AppearanceSettings::buildAccentBox()
{
    auto* accent = new QGroupBox(QStringLiteral("Akzentfarbe"));
    auto* accentForm = new QFormLayout(accent);
    m_accent = new QComboBox;
    for (const Theme& t : Theme::all())
        m_accent->addItem(t.name, t.id);
    m_accent->addItem(QStringLiteral("Eigene Farbe"), kCustom);
    accentForm->addRow(QStringLiteral("Akzent"), m_accent);
    connect(m_accent, &QComboBox::activated, this, [this](int index) {
        ThemeStore::shared().setThemeID(m_accent->itemData(index).toString());
    });
    m_customColor = new QPushButton(QStringLiteral("Eigene Farbe"));
    connect(m_customColor, &QPushButton::clicked, this, [this] {
        const QColor picked = QColorDialog::getColor(colorFromHex(ThemeStore::shared().customHex()), window(),
                                                     QStringLiteral("Eigene Farbe"));
        if (picked.isValid())
            ThemeStore::shared().setCustomHex(colorHex(picked));
    });
    accentForm->addRow(m_customColor);
    accentForm->addRow(FormText::note(QStringLiteral(
        "«System» folgt der Akzentfarbe des Desktops. Ohne feste Akzentfarbe des Desktops erscheint der Quellix-Akzent "
        "Brisko.")));
    connect(&ThemeStore::shared(), &ThemeStore::themeChanged, this, &AppearanceSettings::refresh);
    return accent;
}

QWidget* AppearanceSettings::pictureRow(const QString& objectName,
                                        const std::function<const std::optional<QString>&()>& get,
                                        const std::function<void(const std::optional<QString>&)>& set, Picture& picture)
{
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    picture.name = FormText::note(QString());
    picture.name->setObjectName(QStringLiteral("name"));
    auto* choose = new QPushButton(QStringLiteral("Wählen…"));
    choose->setObjectName(QStringLiteral("choose"));
    picture.remove = new QPushButton(QStringLiteral("Entfernen"));
    picture.remove->setObjectName(QStringLiteral("remove"));
    connect(choose, &QPushButton::clicked, this, [this, set] {
        // Choosing stores the path only; laying it is the theme's or the button's.
        if (const std::optional<QString> path = m_choose(window())) {
            set(path);
            refresh();
        }
    });
    connect(picture.remove, &QPushButton::clicked, this, [this, set] {
        set(std::nullopt);
        refresh();
    });
    layout->addWidget(picture.name, 1);
    layout->addWidget(choose);
    layout->addWidget(picture.remove);
    m_pictureGetters.append({&picture, get});
    return row;
}

void AppearanceSettings::refresh()
{
    const bool canSwitch = DesktopSettings::shared().canSwitch();
    if (QAbstractButton* b = m_themes->button(int(m_prefs.theme())))
        b->setChecked(true);
    {
        const QSignalBlocker quiet(m_switchDesktop);
        m_switchDesktop->setChecked(m_prefs.themeSwitchesMac());
    }
    m_switchDesktop->setEnabled(canSwitch);
    for (const auto& [picture, get] : std::as_const(m_pictureGetters)) {
        picture->name->setText(pictureName(get()));
        picture->remove->setVisible(get().has_value());
    }
    // Only a picture chosen for the theme in force can be laid.
    const bool chosen = (m_prefs.theme() == AppTheme::night && m_prefs.nightWallpaper())
        || (m_prefs.theme() == AppTheme::paper && m_prefs.paperWallpaper());
    m_layNow->setEnabled(canSwitch && chosen);
    const QString message = DesktopSettings::shared().message();
    m_desktopMessage->setText(message);
    m_desktopMessage->setVisible(!message.isEmpty());
    if (QAbstractButton* b = m_styles->button(int(IslandTheme::shared().style())))
        b->setChecked(true);
    const QString id = ThemeStore::shared().themeID();
    const int index = m_accent->findData(id);
    m_accent->setCurrentIndex(index >= 0 ? index : 0);
    m_customColor->setVisible(id == kCustom);
}

QAbstractButton* AppearanceSettings::themeButton(AppTheme theme) const { return m_themes->button(int(theme)); }
