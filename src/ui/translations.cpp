#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Translations {

bool install(QCoreApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale german(QLocale::German, QLocale::Switzerland);
    // qt is the catalogue that gathers the modules' (qtbase, which holds the
    // widgets' texts, among them) where a build installs it; qtbase alone
    // where it does not. Both would hold qtbase twice, searched twice for
    // every text.
    for (const char* catalogue : {"qt", "qtbase"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(german, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) {
            app.installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}

} // namespace Translations
