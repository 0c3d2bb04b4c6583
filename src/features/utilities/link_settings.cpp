#include "features/utilities/link_settings.h"

#include "core/prefs.h"
#include "features/clipboard/clipboard_history.h"
#include "features/utilities/rules/clean_link.h"
#include "platform/clipboard_watch.h"
#include "ui/form_text.h"

#include "platform/clipboard_access.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

LinkSettings::LinkSettings(Prefs& prefs, QWidget* parent) : LinkSettings(prefs, ClipboardHistory::shared().watch(), parent)
{
}

LinkSettings::LinkSettings(Prefs& prefs, ClipboardWatch& watch, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_watch(watch)
{
    auto* page = new QVBoxLayout(this);
    auto* automatic = new QGroupBox(QStringLiteral("Automatik"), this);
    auto* autoLayout = new QVBoxLayout(automatic);
    m_auto = new QCheckBox(QStringLiteral("Neu kopierte Weblinks automatisch bereinigen"), automatic);
    autoLayout->addWidget(m_auto);
    autoLayout->addWidget(FormText::caption(QStringLiteral(
        "Nur vollständige Weblinks. Als vertraulich oder temporär markierte Zwischenablagen werden übersprungen.")));
    m_session = FormText::note(m_watch.notice());
    m_session->setVisible(!m_watch.available() && !m_watch.notice().isEmpty());
    autoLayout->addWidget(m_session);
    page->addWidget(automatic);

    auto* link = new QGroupBox(QStringLiteral("Weblink"), this);
    auto* linkLayout = new QVBoxLayout(link);
    m_input = new QPlainTextEdit(link);
    m_input->setObjectName(QLatin1String(linkField));
    m_input->setPlaceholderText(QStringLiteral("https://…"));
    m_input->setTabChangesFocus(true);
    const int line = QFontMetrics(m_input->font()).lineSpacing();
    m_input->setMinimumHeight(2 * line + 12);
    m_input->setMaximumHeight(5 * line + 12);
    linkLayout->addWidget(m_input);
    m_paste = new QPushButton(QStringLiteral("Aus Zwischenablage übernehmen"), link);
    linkLayout->addWidget(m_paste, 0, Qt::AlignLeft);
    m_result = new QLabel(link);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    linkLayout->addWidget(m_result);
    m_copy = new QPushButton(QStringLiteral("Bereinigten Link kopieren"), link);
    linkLayout->addWidget(m_copy, 0, Qt::AlignLeft);
    m_hint = FormText::note(QStringLiteral("Gib einen vollständigen HTTP- oder HTTPS-Link ohne Zugangsdaten ein."));
    linkLayout->addWidget(m_hint);
    m_message = FormText::caption({});
    linkLayout->addWidget(m_message);
    page->addWidget(link);

    auto* about = new QGroupBox(QStringLiteral("Lokal und auf Wunsch"), this);
    auto* aboutLayout = new QVBoxLayout(about);
    aboutLayout->addWidget(FormText::note(QStringLiteral(
        "Entfernt bekannte Tracking-Parameter wie utm_source, fbclid und gclid. Der Link wird nicht aufgerufen. "
        "Funktionale Parameter, Fragmente und signierte Links bleiben erhalten. Kurzlinks werden nicht aufgelöst.")));
    page->addWidget(about);
    page->addStretch(1);

    connect(m_auto, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setAutoCleanLinks(on); });
    connect(&m_prefs, &Prefs::autoCleanLinksChanged, this, &LinkSettings::follow);
    connect(&m_prefs, &Prefs::modulesChanged, this, &LinkSettings::follow);
    connect(m_input, &QPlainTextEdit::textChanged, this, &LinkSettings::follow);
    connect(m_paste, &QPushButton::clicked, this, [this] {
        ClipboardAccess::shared().readText(this, [this](const ClipboardRead& read) {
            if (read.text().isEmpty()) {
                setMessage(read.status == ClipboardRead::Status::refused ? read.notice()
                                                                         : QStringLiteral("Die Zwischenablage enthält keinen Text."));
                return;
            }
            m_input->setPlainText(read.text());
            setMessage(std::nullopt);
        });
    });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        const QString input = m_input->toPlainText();
        const auto cleaned = CleanLink::clean(input);
        if (!cleaned)
            return;
        auto* data = new QMimeData;
        data->setText(*cleaned);
        const bool unchanged = *cleaned == input.trimmed();
        m_watch.write(data, [this, guard = QPointer<LinkSettings>(this), unchanged](bool copied) {
            if (!guard)
                return;
            if (!copied)
                setMessage(ClipboardAccess::refusedWriteText());
            else
                setMessage(unchanged ? QString(ClipboardAccess::copiedText(QStringLiteral("Link"))
                                               + QStringLiteral("; keine entfernbaren Tracking-Parameter."))
                                     : QString(ClipboardAccess::copiedText(QStringLiteral("Bereinigter Link")) + u'.'));
        });
    });
    follow();
}

bool LinkSettings::moduleOn() const { return m_prefs.modules().contains(Module::links); }

void LinkSettings::setMessage(std::optional<QString> message)
{
    m_text = std::move(message);
    m_message->setText(m_text.value_or(QString()));
    m_message->setVisible(m_text.has_value());
}

void LinkSettings::follow()
{
    const bool on = moduleOn();
    {
        const QSignalBlocker block(m_auto);
        m_auto->setChecked(m_prefs.autoCleanLinks());
    }
    m_auto->setEnabled(on);
    m_paste->setEnabled(on);
    m_copy->setEnabled(on);
    const QString input = m_input->toPlainText();
    const auto cleaned = CleanLink::clean(input);
    m_result->setText(cleaned.value_or(QString()));
    m_result->setVisible(cleaned.has_value());
    m_copy->setVisible(cleaned.has_value());
    m_hint->setVisible(!cleaned && !input.isEmpty());
    m_message->setVisible(m_text.has_value());
}
