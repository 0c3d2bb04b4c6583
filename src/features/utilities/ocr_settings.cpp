#include "features/utilities/ocr_settings.h"

#include "platform/clipboard_access.h"
#include "core/prefs.h"
#include "features/utilities/text_recognition.h"
#include "kit/plain_text.h"
#include "ui/form_text.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* selectable(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(PlainText::visible(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

OCRSettings::OCRSettings(Prefs& prefs, QWidget* parent) : OCRSettings(prefs, TextRecognition::shared(), parent) {}

OCRSettings::OCRSettings(Prefs& prefs, TextRecognition& recognition, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_recognition(recognition)
{
    auto* page = new QVBoxLayout(this);
    auto* local = new QGroupBox(QStringLiteral("Lokal erkennen"), this);
    auto* localLayout = new QVBoxLayout(local);
    auto* buttons = new QHBoxLayout;
    m_area = new QPushButton(QStringLiteral("Bildschirmbereich…"), local);
    m_file = new QPushButton(QStringLiteral("Bilddatei…"), local);
    buttons->addWidget(m_area);
    buttons->addWidget(m_file);
    buttons->addStretch(1);
    localLayout->addLayout(buttons);
    m_progress = new QProgressBar(local);
    m_progress->setRange(0, 0);
    m_progress->setAccessibleName(QStringLiteral("Text und QR-Codes erkennen…"));
    m_progressLabel = FormText::note(QStringLiteral("Text und QR-Codes erkennen…"));
    localLayout->addWidget(m_progressLabel);
    localLayout->addWidget(m_progress);
    m_message = FormText::note({});
    localLayout->addWidget(m_message);
    localLayout->addWidget(FormText::caption(QStringLiteral(
        "Tesseract liest Text und QR-Codes auf dem Computer. QR-Links werden nur angezeigt und nie automatisch "
        "geöffnet.")));
    page->addWidget(local);

    m_textBox = new QGroupBox(QStringLiteral("Erkannter Text"), this);
    auto* textLayout = new QVBoxLayout(m_textBox);
    m_text = selectable({}, m_textBox);
    textLayout->addWidget(m_text);
    m_copy = new QPushButton(QStringLiteral("Text kopieren"), m_textBox);
    textLayout->addWidget(m_copy, 0, Qt::AlignLeft);
    page->addWidget(m_textBox);

    m_codesBox = new QGroupBox(QStringLiteral("QR-Inhalte"), this);
    m_codeRows = new QVBoxLayout(m_codesBox);
    page->addWidget(m_codesBox);
    page->addStretch(1);

    connect(m_area, &QPushButton::clicked, &m_recognition, &TextRecognition::captureArea);
    connect(m_file, &QPushButton::clicked, &m_recognition, &TextRecognition::chooseImage);
    connect(m_copy, &QPushButton::clicked, this,
            [this] { ClipboardAccess::shared().writeText(m_recognition.text(), this, ClipboardAccess::sayIfRefused()); });
    for (auto signal : {&TextRecognition::textChanged, &TextRecognition::workingChanged, &TextRecognition::messageChanged})
        connect(&m_recognition, signal, this, &OCRSettings::follow);
    connect(&m_recognition, &TextRecognition::codesChanged, this, &OCRSettings::fillCodes);
    connect(&m_prefs, &Prefs::modulesChanged, this, &OCRSettings::follow);
    fillCodes();
    follow();
}

void OCRSettings::follow()
{
    const bool usable = !m_recognition.working() && m_prefs.modules().contains(Module::ocr);
    m_area->setEnabled(usable);
    m_file->setEnabled(usable);
    m_progress->setVisible(m_recognition.working());
    m_progressLabel->setVisible(m_recognition.working());
    m_message->setText(m_recognition.message().value_or(QString()));
    m_message->setVisible(m_recognition.message().has_value());
    m_text->setText(PlainText::visible(m_recognition.text()));
    m_textBox->setVisible(!m_recognition.text().isEmpty());
}

void OCRSettings::fillCodes()
{
    while (QLayoutItem* item = m_codeRows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const QString& code : m_recognition.codes())
        m_codeRows->addWidget(selectable(code, m_codesBox));
    m_codesBox->setVisible(!m_recognition.codes().isEmpty());
}

QStringList OCRSettings::shownCodes() const
{
    QStringList out;
    for (int i = 0; i < m_codeRows->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(m_codeRows->itemAt(i)->widget()))
            out.append(label->text());
    }
    return out;
}
