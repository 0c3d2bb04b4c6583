#pragma once

#include "kit/export.h"

#include "features/zeru/rules/zeru_panel_rules.h"
#include "ui/widget_tree.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>

QUELLIX_EXPORT_BEGIN

class KeyWatch;
class QLabel;
class QUrl;
class QVBoxLayout;
class ZeruModel;

/// The island content through which the user converts the loaded files:
/// a header, then by the model's state the busy row, the result, the tools
/// (while Alt is held, or after a tap of Alt) or the targets. Every button calls one model
/// operation and returns at once. Main thread only.
class ZeruPanel final : public QWidget {
    Q_OBJECT
public:
    explicit ZeruPanel(ZeruModel& model, QWidget* parent = nullptr);
    ~ZeruPanel() override;

    ZeruPanelRules::Mode mode() const;
    /// The typed fields; they keep their text across mode changes.
    QString shrinkMB() const { return m_shrinkMB; }
    QString trimStart() const { return m_trimStart; }
    QString trimEnd() const { return m_trimEnd; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void rebuild();
    /// Follows Alt also without the keyboard: `held` is the window system's
    /// word of the modifiers held now.
    void followModifiers(quint32 held);
    /// Hands the latch's answer to the model and the hint.
    void followLatch();
    /// Asks KDE Connect whether a paired device is in reach for the results.
    void askAirDropReach();
    int wrapWidth() const;
    QWidget* busyRow();
    QWidget* resultView();
    QWidget* targets();
    /// The thumbnail and the cards of the targets that suit the files.
    QWidget* targetCards(const QList<QUrl>& files, const ZeruPanelRules::Kinds& kinds, QWidget* box);
    /// "Format" and a button for each format the files can be made into.
    void addFormatRow(QVBoxLayout* column, const QList<QUrl>& files, const ZeruPanelRules::Kinds& kinds, QWidget* box);
    /// Lays the format row's items out in lines as wide as the panel.
    void wrapFormatRow(QVBoxLayout* column, const QList<QWidget*>& items, const QSet<QWidget*>& glued);
    void runCard(ZeruPanelRules::Card card);
    void runFormat(const ZeruPanelRules::FormatButton& button);
    QWidget* tools();
    QWidget* joinRow();
    void runShrink();
    void runTrim();

    ZeruModel& m_model;
    QString m_shrinkMB = QStringLiteral("2");
    QString m_trimStart;
    QString m_trimEnd;
    /// The session's modifier keys while the panel is shown (made at the
    /// first showing).
    std::unique_ptr<KeyWatch> m_modifiers;
    quint32 m_heldModifiers = 0;
    ZeruPanelRules::AltLatch m_alt;
    /// Every widget of the window the panel is in passes its keys to
    /// eventFilter (the focus may be anywhere in it).
    WidgetTreeWatch m_keys{this};
    QPointer<QWidget> m_keysOf;
    bool m_airDropReachable = false;
    QString m_askedReachFor;

    QLabel* m_summary = nullptr;
    QLabel* m_hint = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
    QString m_contentKey;
    int m_wrappedFor = 0;
};

QUELLIX_EXPORT_END
