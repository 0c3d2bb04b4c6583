// Qt's own texts in German: the file dialog's and a text field's context
// menu speak the language of the rest of the interface.

#include "ui/translations.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

class TestTranslations final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(Translations::install(*qApp), "qt6-translations-l10n (scripts/install-deps.sh)"); }

    void aTextFieldsMenuIsGerman()
    {
        QLineEdit field;
        field.setText(QStringLiteral("Text"));
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        QVERIFY2(texts.contains(QStringLiteral("Kopieren")), qPrintable(texts.join(QStringLiteral(", "))));
        QVERIFY(texts.contains(QStringLiteral("Einfügen")));
        QVERIFY(!texts.contains(QStringLiteral("Copy")));
    }

    void theFileDialogIsGerman()
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList buttons;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            buttons << b->text().remove(QLatin1Char('&'));
        QVERIFY2(buttons.contains(QStringLiteral("Speichern")), qPrintable(buttons.join(QStringLiteral(", "))));
        QVERIFY(buttons.contains(QStringLiteral("Abbrechen")));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
