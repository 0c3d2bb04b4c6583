// A window with one line edit for typing tests: every change of its text is
// written to the file named by the first argument. At start it puts a copy
// of three formats on the clipboard, so tests can see it come back whole.

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("Tippziel"));
    edit.resize(480, 40);
    QObject::connect(&edit, &QLineEdit::textChanged, [path](const QString& text) {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(text.toUtf8());
    });
    edit.show();
    auto* copy = new QMimeData;
    copy->setText(QStringLiteral("Vorher kopiert"));
    copy->setHtml(QStringLiteral("<i>Vorher</i> kopiert"));
    copy->setData(QStringLiteral("application/x-quellix-probe"), QByteArray("\x01\x02probe\xff", 8));
    QGuiApplication::clipboard()->setMimeData(copy);
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}
