#include "features/zeru/zeru_settings.h"

#include "features/zeru/service/zeru_engine.h"
#include "ui/form_text.h"

#include <QFormLayout>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

QString ZeruSettings::imageLine(const QList<ZeruEngine::ImageFormat>& formats)
{
    QStringList names;
    for (ZeruEngine::ImageFormat f : formats)
        names << ZeruEngine::rawValue(f);
    names << QStringLiteral("PDF");
    return names.join(QStringLiteral(", "));
}

ZeruSettings::ZeruSettings(Prefs&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("zeruSettings"));
    auto* layout = new QVBoxLayout(this);
    auto* section = new QGroupBox(QStringLiteral("Umwandeln"));
    auto* form = new QFormLayout(section);
    // The formats come from the converter's library, whose first loading
    // takes a good half second: it is asked off the main thread, so that the
    // page shows at once.
    m_images = FormText::plain(QStringLiteral("Wird ermittelt …"));
    m_images->setObjectName(QStringLiteral("zeruImages"));
    auto* formats = new QFutureWatcher<QList<ZeruEngine::ImageFormat>>(this);
    connect(formats, &QFutureWatcherBase::finished, this, [this, formats] {
        m_images->setText(imageLine(formats->result()));
        formats->deleteLater();
    });
    formats->setFuture(ZeruEngine::writableLater());
    form->addRow(QStringLiteral("Bilder"), m_images);
    form->addRow(QStringLiteral("Video und Audio"), FormText::plain(QStringLiteral("MP4, MOV, M4A")));
    form->addRow(FormText::note(QStringLiteral("Ziehe Dateien auf die Insel und wähle «Umwandeln». Alt kurz tippen zeigt die Werkzeuge, nochmals tippen blendet sie aus. "
                                               "Die Kopie liegt neben dem Original; nichts wird überschrieben.")));
    layout->addWidget(section);
    layout->addStretch(1);
}
