#pragma once

#include "kit/export.h"

#include "features/downloads/rules/download_plan.h"

#include <QWidget>

QUELLIX_EXPORT_BEGIN

class Downloads;
class Prefs;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class IslandCard;
class IslandPillButton;

/// The island's download page: the input card "Aus Link laden" (link field,
/// format chips, "Laden", the hint) and the list card "Zuletzt" with the
/// three newest downloads. Holds no download state of its own. Main thread.
class DownloadPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int inputWidth = 360;
    static constexpr int pageWidth = 632;
    static constexpr int cardHeight = 172;
    static constexpr int listRows = 3;

    DownloadPage(Downloads& downloads, Prefs& prefs, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    /// Starts the link in the field with the chosen format.
    void load();
    DownloadPlan::Hint hint() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// "Aus Link laden": the link row, the format chips, the hint and the note.
    IslandCard* buildInputCard();
    /// The link field and the paste button.
    QHBoxLayout* buildLinkRow(QWidget* content);
    /// "Zuletzt": the folder and clear buttons over the newest downloads.
    IslandCard* buildListCard();
    void rebuildChips();
    void refreshInput();
    void rebuildList();
    void refreshClear();

    Downloads& m_downloads;
    Prefs& m_prefs;
    DownloadFormat m_format = DownloadFormat::video;
    QLineEdit* m_field = nullptr;
    QHBoxLayout* m_chips = nullptr;
    IslandPillButton* m_load = nullptr;
    QLabel* m_hint = nullptr;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_listBody = nullptr;
    QPushButton* m_clear = nullptr;
};

QUELLIX_EXPORT_END
