#pragma once

#include "kit/export.h"

#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

class Downloads;
class Prefs;
class QComboBox;
class QGroupBox;
class QLabel;
class QPixmap;
class QPushButton;

/// The "Herunterladen" page: where downloads are saved, in which quality and
/// audio format, whether yt-dlp and ffmpeg were found and how to install
/// them, the user's Instagram sign-in, and the rules of fair use. Main thread only.
class DownloadSettings final : public QWidget {
    Q_OBJECT
public:
    explicit DownloadSettings(Prefs& prefs, QWidget* parent = nullptr);

    /// Asks yt-dlp for its version (off the main thread) and shows it.
    void readVersion();
    std::optional<QString> version() const { return m_version; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The page's boxes, each with its rows; their labels wrap once all are on the page.
    QGroupBox* makePlaceBox();
    QGroupBox* makeToolsBox();
    QGroupBox* makeLoginBox();
    QGroupBox* makeFairBox();
    void chooseFolder();
    void refresh();
    /// The save folder (the home folder as "~"), quality and audio format.
    void showPlace();
    /// The check mark of something found, the cross of something missing.
    /// The found mark of a row, in the palette in force whenever it paints.
    static void showFound(QLabel* label, bool found);
    void markFound(QLabel* label, bool found);
    /// The sign-in's state and buttons, and the fair-use rules that depend on it.
    void showSignIn();
    /// Where yt-dlp and ffmpeg are, yt-dlp's version and how to upgrade it.
    void showTools(const Downloads& downloads);
    /// What to run in a terminal: a missing tool's install, an outdated yt-dlp's upgrade.
    QStringList installCommands(const Downloads& downloads) const;
    void showInstallCommands(const QStringList& commands);
    /// A command to copy, with its button.
    QWidget* commandRow(const QString& command);

    Prefs& m_prefs;
    std::optional<QString> m_version;
    QLabel* m_folder = nullptr;
    QPushButton* m_reset = nullptr;
    QComboBox* m_quality = nullptr;
    QComboBox* m_audio = nullptr;
    QLabel* m_ytDlpName = nullptr;
    QLabel* m_ytDlp = nullptr;
    QLabel* m_toolsCaption = nullptr;
    QLabel* m_ytDlpMark = nullptr;
    QLabel* m_ffmpeg = nullptr;
    QLabel* m_ffmpegMark = nullptr;
    QWidget* m_install = nullptr;
    QLabel* m_signInMark = nullptr;
    QLabel* m_signInState = nullptr;
    QPushButton* m_signIn = nullptr;
    QPushButton* m_signOut = nullptr;
    QLabel* m_signInMissing = nullptr;
    QLabel* m_fairRules = nullptr;
};

QUELLIX_EXPORT_END
