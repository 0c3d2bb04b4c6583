#include "features/island/tiles/quit_apps_tile.h"
#include "features/utilities/confirm_alert.h"
#include "ui/confirm_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using Ask = std::function<bool()>;
Q_DECLARE_METATYPE(Ask)

class TestConfirmDialog final : public QObject {
    Q_OBJECT

    /// Once the question is up, hands it to `answer` (in the question's own
    /// modal loop) and then lets the dialog go on.
    static void whenAsked(std::function<void(QMessageBox&)> answer)
    {
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            answer(*box);
        });
        poll->start();
    }

private slots:
    void returnNeverActs_data()
    {
        QTest::addColumn<Ask>("ask");
        QTest::addColumn<QString>("accept");
        QTest::newRow("force quit") << Ask([] { return QuitAppsTile::askForceQuit(nullptr, QStringLiteral("Xephyr")); })
                                    << QStringLiteral("&Sofort beenden");
        QTest::newRow("alert") << Ask([] {
            return ConfirmAlert::ask(QStringLiteral("Server auf Port 8000 beenden?"), QString(),
                                     QStringLiteral("Beenden"));
        }) << QStringLiteral("Beenden");
        QTest::newRow("dialog") << Ask([] {
            return ConfirmDialog::askDestructive(nullptr, QStringLiteral("t"), QStringLiteral("Weg damit?"), QString(),
                                                 QStringLiteral("Löschen"));
        }) << QStringLiteral("Löschen");
    }

    /// Return and Escape on a fresh question both leave things as they are;
    /// only the acting button acts.
    void returnNeverActs()
    {
        QFETCH(Ask, ask);
        QFETCH(QString, accept);

        QString defaultText;
        whenAsked([&defaultText](QMessageBox& box) {
            defaultText = box.defaultButton() ? box.defaultButton()->text() : QString();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        QVERIFY(!ask());
        QCOMPARE(defaultText, QStringLiteral("Abbrechen"));

        whenAsked([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        QVERIFY(!ask());

        whenAsked([accept](QMessageBox& box) {
            // The acting button carries its key ("&Löschen").
            for (QAbstractButton* button : box.buttons())
                if (QString(button->text()).remove(QLatin1Char('&')) == QString(accept).remove(QLatin1Char('&'))
                    && button->text().contains(QLatin1Char('&')))
                    button->click();
        });
        QVERIFY(ask());
    }
};

QTEST_MAIN(TestConfirmDialog)
#include "tst_confirm_dialog.moc"
