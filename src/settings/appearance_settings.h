#pragma once

#include "kit/export.h"

#include "kit/app_theme.h"

#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class DesktopSettings;
class Prefs;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;

/// The pane of the page "Darstellung": the theme of the program's windows
/// (and, where the desktop allows, its dark mode and wallpaper), the island's
/// style and the accent colour. Every control writes through at once. Main
/// thread only.
class AppearanceSettings final : public QWidget {
    Q_OBJECT
public:
    /// Asks for a picture file; none when cancelled.
    using ImageChooser = std::function<std::optional<QString>(QWidget* parent)>;

    explicit AppearanceSettings(Prefs& prefs, QWidget* parent = nullptr);
    AppearanceSettings(Prefs& prefs, ImageChooser choose, QWidget* parent = nullptr);

    /// "Keins" without a path, else the path's last component.
    static QString pictureName(const std::optional<QString>& path);

    /// The theme buttons: "Wie das System", "Nacht", "Papier".
    QAbstractButton* themeButton(AppTheme theme) const;
    QCheckBox* switchDesktop() const { return m_switchDesktop; }
    QPushButton* layNow() const { return m_layNow; }
    QComboBox* accent() const { return m_accent; }
    QPushButton* customColor() const { return m_customColor; }

private:
    struct Picture {
        QLabel* name = nullptr;
        QPushButton* remove = nullptr;
    };
    /// The theme, switching the desktop along, the pictures and what the desktop said.
    QGroupBox* buildThemeBox(DesktopSettings& desktop);
    /// A picture for "Nacht" and "Papier", and the button laying the chosen one now.
    void addWallpaperRows(QFormLayout* themeForm);
    /// "Schwarz" or "Glas".
    QGroupBox* buildIslandStyleBox();
    /// The accent colour and the button choosing one's own.
    QGroupBox* buildAccentBox();
    QWidget* pictureRow(const QString& objectName, const std::function<const std::optional<QString>&()>& get,
                        const std::function<void(const std::optional<QString>&)>& set, Picture& picture);
    void refresh();

    Prefs& m_prefs;
    ImageChooser m_choose;
    QButtonGroup* m_themes = nullptr;
    QCheckBox* m_switchDesktop = nullptr;
    Picture m_night;
    Picture m_paper;
    QList<std::pair<Picture*, std::function<const std::optional<QString>&()>>> m_pictureGetters;
    QPushButton* m_layNow = nullptr;
    QLabel* m_desktopMessage = nullptr;
    QButtonGroup* m_styles = nullptr;
    QComboBox* m_accent = nullptr;
    QPushButton* m_customColor = nullptr;
};

QUELLIX_EXPORT_END
