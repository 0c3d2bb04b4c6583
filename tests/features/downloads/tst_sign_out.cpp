// Signing out of Instagram on a stand-in for the web engine that, like the
// real one, still holds a file of the profile after it let the profile go
// and closes it a little later on its own: the profile is removed only once
// nothing points into it, and nothing of it is written back afterwards.

#include "features/downloads/instagram_login.h"
#include "features/downloads/service/sign_in_files.h"
#include "features/downloads/sign_in_module_api.h"
#include "support/patience.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

namespace {

/// The engine's side: its cookie store open in the profile folder.
namespace Engine {

/// How long after the release the engine's threads take to close the store.
constexpr int letGoMs = 400;

QFile* store = nullptr;
bool released = false;
/// Whether the profile folder was still there when the store was closed.
std::optional<bool> folderAtLetGo;

void open(const QString&, const QUrl&, SignInEvents) {}
void close() {}
QList<SignInChange> changes() { return {}; }
void release(std::function<void()> done)
{
    released = true;
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
    QTimer::singleShot(letGoMs, QCoreApplication::instance(), [] {
        folderAtLetGo = QFileInfo::exists(SignInFiles::profileFolder());
        // What it still had goes out as it closes.
        store->write("sessionid");
        store->close();
    });
}

const SignInModuleApi api{signInModuleVersion, &open, &close, &changes, &release};

} // namespace Engine

} // namespace

class TestSignOut final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theProfileGoesOnceTheEngineClosedItsFiles()
    {
        const QString profile = SignInFiles::profileFolder();
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/Default")));
        QFile store(profile + QStringLiteral("/Default/Cookies"));
        QVERIFY(store.open(QIODevice::WriteOnly));
        Engine::store = &store;
        QVERIFY(SignInFiles::heldOpen(profile));

        InstagramLogin login(Engine::api);
        bool out = false;
        bool heldAtEnd = true;
        login.signOut([&] {
            out = true;
            heldAtEnd = SignInFiles::heldOpen(profile) || store.isOpen();
        });
        QTRY_VERIFY_WITH_TIMEOUT(out, patience);
        QVERIFY(Engine::released);
        // The engine closed its store before the folder went, not after.
        QVERIFY(Engine::folderAtLetGo.has_value());
        QVERIFY(*Engine::folderAtLetGo);
        QVERIFY(!heldAtEnd);
        QVERIFY(!QFileInfo::exists(profile));
        QVERIFY(!login.signedIn());
    }
};

QTEST_MAIN(TestSignOut)
#include "tst_sign_out.moc"
