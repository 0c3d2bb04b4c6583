#include "settings/shortcut_settings.h"

#include "core/prefs.h"
#include "platform/freedesktop/gnome_keybindings.h"
#include "settings/shortcut_recorder.h"
#include "ui/form_text.h"
#include "ui/symbols.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <utility>

#include <algorithm>

namespace {

HotKeySession::Facts thisSession()
{
    HotKeySession::Facts facts = HotKeySession::current();
    facts.gnomeKeybindings = facts.desktop == HotKeySession::Desktop::gnome && GnomeKeybindings::available();
    return facts;
}

std::unique_ptr<GnomeKeybindings> gnomeWriter(const HotKeySession::Facts& facts)
{
    if (!facts.gnomeKeybindings)
        return nullptr;
    return std::make_unique<GnomeKeybindings>(QCoreApplication::applicationFilePath());
}

QString gnomeStatusText(int written)
{
    if (written < 0)
        return QStringLiteral("Die GNOME-Tastenkürzel liessen sich nicht schreiben.");
    if (written == 0)
        return QStringLiteral("Noch keine Quellix-Kürzel in GNOME. «In GNOME eintragen» legt für jede eingeschaltete "
                              "Aktion ein eigenes Tastenkürzel an, das «quellix --action <Name>» aufruft; deine anderen "
                              "Kürzel bleiben, wie sie sind.");
    return QStringLiteral("%1 Quellix-Kürzel in GNOME eingetragen. Sie wirken, solange Quellix läuft, und folgen den "
                          "Änderungen hier.")
        .arg(written);
}

} // namespace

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
    : ShortcutSettings(prefs, keys, thisSession(), gnomeWriter(thisSession()), parent)
{
}

ShortcutSettings::ShortcutSettings(Prefs& prefs, HotKeys& keys, HotKeySession::Facts session,
                                   std::unique_ptr<GnomeKeybindings> gnome, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_keys(keys), m_session(session), m_gnome(std::move(gnome))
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
    m_hint = FormText::caption(QString());
    m_hint->setObjectName(QStringLiteral("desktopHint"));
    outer->addWidget(m_hint);
    buildGnomeBox(outer);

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
    if (m_gnomeBox) {
        // Keybindings already in GNOME follow the table.
        connect(&keys, &HotKeys::shortcutsChanged, this, &ShortcutSettings::syncGnome);
        connect(&prefs, &Prefs::modulesChanged, this, &ShortcutSettings::syncGnome);
    }
    refresh();
}

void ShortcutSettings::buildGnomeBox(QLayout* outer)
{
    if (!m_gnome || m_session.desktop != HotKeySession::Desktop::gnome || !m_session.wayland)
        return;
    m_gnomeBox = new QGroupBox(QStringLiteral("GNOME-Tastenkürzel"));
    m_gnomeBox->setObjectName(QStringLiteral("gnomeKeybindings"));
    auto* box = new QVBoxLayout(m_gnomeBox);
    m_gnomeStatus = FormText::plain(QString());
    m_gnomeStatus->setObjectName(QStringLiteral("gnomeStatus"));
    box->addWidget(m_gnomeStatus);
    auto* buttons = new QHBoxLayout;
    auto* write = new QPushButton(QStringLiteral("In GNOME eintragen"));
    write->setObjectName(QStringLiteral("gnomeWrite"));
    connect(write, &QPushButton::clicked, this, [this] { runGnome(true); });
    m_gnomeRemove = new QPushButton(QStringLiteral("Aus GNOME entfernen"));
    m_gnomeRemove->setObjectName(QStringLiteral("gnomeRemove"));
    m_gnomeRemove->setEnabled(false);
    connect(m_gnomeRemove, &QPushButton::clicked, this, [this] { runGnome(false); });
    buttons->addWidget(write);
    buttons->addWidget(m_gnomeRemove);
    buttons->addStretch(1);
    box->addLayout(buttons);
    outer->addWidget(m_gnomeBox);

    // What is there already, read off the main thread like every write.
    auto* watcher = new QFutureWatcher<int>(this);
    connect(watcher, &QFutureWatcher<int>::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A write or removal since knows better.
        if (m_gnomeTouched)
            return;
        m_gnomeWritten = watcher->result();
        m_gnomeStatus->setText(gnomeStatusText(m_gnomeWritten));
        m_gnomeRemove->setEnabled(m_gnomeWritten > 0);
    });
    const std::shared_ptr<GnomeKeybindings> gnome = m_gnome;
    watcher->setFuture(QtConcurrent::run([gnome] { return int(gnome->written().size()); }));
    m_gnomeStatus->setText(gnomeStatusText(0));
}

QList<HotKeyAction> ShortcutSettings::gnomeActions() const
{
    QList<HotKeyAction> actions;
    for (HotKeyAction action : HotKeyActions::allCases()) {
        if (HotKeyActions::isEnabled(action, m_prefs) && m_keys.shortcut(action))
            actions << action;
    }
    return actions;
}

void ShortcutSettings::runGnome(bool write)
{
    if (m_gnomeBusy) {
        // One at a time; the last wish runs once the running one is done.
        m_gnomeNext = write;
        return;
    }
    m_gnomeBusy = true;
    m_gnomeTouched = true;
    m_gnomeWriting = write;
    QList<GnomeKeybindings::Binding> bindings;
    if (write) {
        for (HotKeyAction action : gnomeActions())
            bindings << GnomeKeybindings::Binding{action, *m_keys.shortcut(action)};
    }
    auto* watcher = new QFutureWatcher<int>(this);
    connect(watcher, &QFutureWatcher<int>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_gnomeBusy = false;
        m_gnomeWritten = watcher->result();
        m_gnomeStatus->setText(gnomeStatusText(m_gnomeWritten));
        m_gnomeRemove->setEnabled(m_gnomeWritten > 0);
        if (const std::optional<bool> next = std::exchange(m_gnomeNext, std::nullopt))
            runGnome(*next);
        else
            Q_EMIT gnomeDone();
    });
    const std::shared_ptr<GnomeKeybindings> gnome = m_gnome;
    watcher->setFuture(QtConcurrent::run([gnome, bindings, write] {
        const bool ok = write ? gnome->write(bindings) : gnome->remove();
        return ok ? int(gnome->written().size()) : -1;
    }));
}

void ShortcutSettings::syncGnome()
{
    if (m_gnomeBusy) {
        // A removal under way stays a removal.
        if (m_gnomeWriting && !m_gnomeNext)
            m_gnomeNext = true;
        return;
    }
    if (m_gnomeWritten > 0)
        runGnome(true);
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
        // The session's reason stands once, in the footer; each row names
        // what to bind in the desktop's own shortcut settings.
        row.notice->setText(QStringLiteral("quellix --action ") + HotKeyActions::rawValue(action));
        row.notice->setVisible(!notice.isEmpty());
        static_cast<QGraphicsOpacityEffect*>(row.row->graphicsEffect())
            ->setOpacity(HotKeyActions::isEnabled(action, m_prefs) ? 1.0 : 0.5);
    }
    m_footer->setText(footer(m_keys.unavailable(), notice));
    HotKeySession::Facts session = m_session;
    session.portal = session.wayland && m_keys.registrar() && m_keys.registrar()->available();
    const QString hint = HotKeySession::hint(session);
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
    if (m_gnomeBox)
        m_gnomeBox->setVisible(HotKeySession::offersGnomeKeybindings(session));
}
