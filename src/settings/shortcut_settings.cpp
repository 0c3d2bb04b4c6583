#include "settings/shortcut_settings.h"

#include "core/prefs.h"
#include "settings/shortcut_recorder.h"
#include "ui/form_text.h"
#include "ui/symbols.h"
#include "ui/theme.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

QString ShortcutSettings::buttonText(const std::optional<Shortcut>& shortcut, bool recording)
{
    if (recording)
        return QStringLiteral("Tasten drücken…");
    return shortcut ? shortcut->keyNames() : QStringLiteral("–");
}

QString ShortcutSettings::footer(const QSet<HotKeyAction>& unavailable, const QString& sessionNotice)
{
    // Without a way to grab keys every action is refused; that is the
    // session's doing, not another program's.
    if (!sessionNotice.isEmpty())
        return sessionNotice;
    if (unavailable.isEmpty())
        return QStringLiteral(
            "Klicke auf einen Kurzbefehl und drücke die neuen Tasten, mindestens mit Strg, Alt oder Super. Esc bricht ab.");
    QStringList titles;
    for (HotKeyAction action : unavailable)
        titles << HotKeyActions::title(action);
    std::sort(titles.begin(), titles.end());
    return QStringLiteral("Von einer anderen App belegt und darum ohne Wirkung: ") + titles.join(QStringLiteral(", "))
        + QStringLiteral(". Wähle dort eine andere Kombination.");
}

ShortcutSettings::ShortcutSettings(Prefs& prefs, QWidget* parent) : ShortcutSettings(prefs, HotKeys::shared(), parent) {}

ShortcutSettings::ShortcutSettings(Prefs& prefs, HotKeys& keys, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_keys(keys)
{
    m_recorder = new ShortcutRecorder(keys, this);
    auto* outer = new QVBoxLayout(this);
    auto* list = new QGroupBox;
    list->setObjectName(QStringLiteral("shortcuts"));
    auto* form = new QFormLayout(list);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (HotKeyAction action : HotKeyActions::allCases()) {
        Row row;
        row.row = new QWidget;
        row.row->setObjectName(HotKeyActions::rawValue(action));
        auto* line = new QHBoxLayout(row.row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* label = new QWidget;
        auto* lines = new QVBoxLayout(label);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        auto* title = FormText::plain(HotKeyActions::title(action));
        title->setWordWrap(false);
        lines->addWidget(title);
        row.notice = FormText::caption(QString());
        row.notice->setObjectName(QStringLiteral("notice"));
        lines->addWidget(row.notice);
        line->addWidget(label, 1);
        row.taken = new QLabel;
        row.taken->setObjectName(QStringLiteral("taken"));
        row.taken->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 14, Palette::caution(),
                                             devicePixelRatioF()));
        row.taken->setToolTip(QStringLiteral("Von einer anderen App belegt"));
        line->addWidget(row.taken);
        row.button = new QPushButton;
        row.button->setFont(mono);
        row.button->setMinimumWidth(200);
        row.button->setAccessibleName(HotKeyActions::title(action));
        connect(row.button, &QPushButton::clicked, this, [this, action] { m_recorder->record(action); });
        line->addWidget(row.button);
        row.row->setGraphicsEffect(new QGraphicsOpacityEffect(row.row));
        form->addRow(row.row);
        m_rows.insert(action, row);
    }
    outer->addWidget(list);
    m_footer = FormText::caption(QString());
    m_footer->setObjectName(QStringLiteral("footer"));
    outer->addWidget(m_footer);

    auto* resetBox = new QGroupBox;
    auto* resetLayout = new QHBoxLayout(resetBox);
    auto* reset = new QPushButton(QStringLiteral("Standard wiederherstellen"));
    reset->setObjectName(QStringLiteral("reset"));
    connect(reset, &QPushButton::clicked, this, [this] {
        m_recorder->stop();
        m_keys.reset();
    });
    resetLayout->addWidget(reset);
    resetLayout->addStretch(1);
    outer->addWidget(resetBox);

    connect(&keys, &HotKeys::shortcutsChanged, this, &ShortcutSettings::refresh);
    connect(&keys, &HotKeys::unavailableChanged, this, &ShortcutSettings::refresh);
    connect(m_recorder, &ShortcutRecorder::recordingChanged, this, &ShortcutSettings::refresh);
    connect(&prefs, &Prefs::modulesChanged, this, &ShortcutSettings::refresh);
    connect(&prefs, &Prefs::onboardedChanged, this, &ShortcutSettings::refresh);
    connect(&prefs, &Prefs::tilesOnChanged, this, &ShortcutSettings::refresh);
    refresh();
}

ShortcutSettings::~ShortcutSettings() { m_recorder->stop(); }

void ShortcutSettings::hideEvent(QHideEvent* event)
{
    m_recorder->stop();
    QWidget::hideEvent(event);
}

void ShortcutSettings::refresh()
{
    const QString notice = m_keys.notice();
    const QColor accent = ThemeStore::shared().theme().accentText().resolve(palette());
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const HotKeyAction action = it.key();
        const Row& row = it.value();
        const bool recording = m_recorder->recording() == action;
        row.button->setText(buttonText(m_keys.shortcut(action), recording));
        QPalette p = palette();
        if (recording)
            p.setColor(QPalette::ButtonText, accent);
        row.button->setPalette(p);
        row.taken->setVisible(notice.isEmpty() && m_keys.unavailable().contains(action));
        row.notice->setText(notice);
        row.notice->setVisible(!notice.isEmpty());
        static_cast<QGraphicsOpacityEffect*>(row.row->graphicsEffect())
            ->setOpacity(HotKeyActions::isEnabled(action, m_prefs) ? 1.0 : 0.5);
    }
    m_footer->setText(footer(m_keys.unavailable(), notice));
}
