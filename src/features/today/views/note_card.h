#pragma once

#include "kit/export.h"

#include "features/today/views/today_card.h"

QUELLIX_EXPORT_BEGIN

class QLabel;
class QPlainTextEdit;
class TodayStore;

/// The day note in a multi-line editor: every edit replaces the stored note
/// (the store debounces the file). A note changed elsewhere is taken over
/// whenever the editor has no edit in progress (it does not have the
/// keyboard), so the card never writes an old text over it. While the store
/// could not write the note, a line under it says so and why.
/// Main thread only.
class NoteCard final : public TodayCard {
    Q_OBJECT
public:
    explicit NoteCard(TodayStore& store, QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return m_editor; }
    QLabel* unsavedLine() const { return m_unsaved; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeStoreNote();

    TodayStore& m_store;
    QPlainTextEdit* m_editor;
    QLabel* m_unsaved;
    bool m_syncing = false;
};

QUELLIX_EXPORT_END
