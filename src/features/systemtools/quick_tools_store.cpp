#include "features/systemtools/quick_tools_store.h"

#include "core/paths.h"
#include "features/island/tiles/shortcut_runner.h"
#include "features/systemtools/quick_tools_controller.h"
#include "platform/desktop_entries.h"
#include "platform/desktop_open.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

std::optional<QString> chooseWithDialog(FavoriteToolAction::Kind kind)
{
    const bool app = kind == FavoriteToolAction::Kind::application;
    QString path;
    if (app) {
        path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("App hinzufügen"), QStringLiteral("/usr/share/applications"),
                                            QStringLiteral("Programme (*.desktop *.AppImage)"));
    } else {
        // Files and folders alike: the non-native dialog lets either be chosen.
        QFileDialog dialog(nullptr, QStringLiteral("Datei oder Ordner hinzufügen"), QDir::homePath());
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Hinzufügen"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
            && QFileInfo::exists(dialog.selectedFiles().constFirst()))
            path = dialog.selectedFiles().constFirst();
    }
    if (path.isEmpty())
        return std::nullopt;
    return QFileInfo(path).absoluteFilePath();
}

bool isAppImage(const QFileInfo& info)
{
    return info.isFile() && info.isExecutable() && info.suffix().compare(QLatin1String("AppImage"), Qt::CaseInsensitive) == 0;
}

/// The program's: the desktop's file dialogs, the one quick-tools panel and
/// the shortcuts tile's runner of the data folder's "Kurzbefehle" scripts.
class ProgramSurroundings final : public QuickToolsStore::Surroundings {
public:
    std::optional<QString> choose(FavoriteToolAction::Kind kind) override { return chooseWithDialog(kind); }
    void closePanel() override { QuickToolsController::shared().close(); }
    void runShortcut(const ShortcutButton& button) override { ShortcutRunner::run(button); }
};

} // namespace

QuickToolsStore& QuickToolsStore::shared()
{
    static ProgramSurroundings surroundings;
    static auto* instance =
        new QuickToolsStore(QDir(Paths::dataDirectory()).filePath(QStringLiteral("quick-tools.json")), surroundings);
    return *instance;
}

QuickToolsStore::QuickToolsStore(QString file, Surroundings& surroundings)
    : m_file(std::move(file)), m_surroundings(surroundings)
{
    // A file that fails to decode as a whole is set aside and reported by
    // the loader, so the first save cannot overwrite what the user had.
    m_favorites = m_file.load().value_or(QList<FavoriteToolAction>());
    m_saved.settle(m_favorites);
}

void QuickToolsStore::add(Kind kind)
{
    if (!FavoriteList::canAdd(m_favorites.size())) {
        setMessage(QStringLiteral("Bis zu 16 Favoriten sind möglich."));
        return;
    }
    if (const auto path = m_surroundings.choose(kind))
        addChosen(kind, *path);
}

void QuickToolsStore::addChosen(Kind kind, const QString& path)
{
    if (!FavoriteList::canAdd(m_favorites.size())) {
        setMessage(QStringLiteral("Bis zu 16 Favoriten sind möglich."));
        return;
    }
    QList<FavoriteToolAction> list = m_favorites;
    list << FavoriteToolAction{QUuid::createUuid(), displayName(path), kind, path};
    setFavorites(list);
    save();
}

void QuickToolsStore::addShortcut(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !FavoriteList::canAdd(m_favorites.size()))
        return;
    QList<FavoriteToolAction> list = m_favorites;
    list << FavoriteToolAction{QUuid::createUuid(), trimmed, Kind::shortcut, trimmed};
    setFavorites(list);
    save();
}

void QuickToolsStore::remove(const FavoriteToolAction& favorite)
{
    setFavorites(FavoriteList::removed(m_favorites, favorite.id));
    save();
}

void QuickToolsStore::move(const FavoriteToolAction& favorite, int offset)
{
    if (const auto list = FavoriteList::moved(m_favorites, favorite.id, offset)) {
        setFavorites(*list);
        save();
    }
}

void QuickToolsStore::perform(const FavoriteToolAction& favorite)
{
    m_surroundings.closePanel();
    switch (favorite.kind) {
    case Kind::application:
        if (!openApplication(favorite.target))
            setMessage(QStringLiteral("Die App ist nicht mehr vorhanden."));
        break;
    case Kind::file:
        if (QFileInfo::exists(favorite.target))
            DesktopOpen::open(QUrl::fromLocalFile(favorite.target));
        else
            setMessage(QStringLiteral("Die Datei ist nicht mehr vorhanden."));
        break;
    case Kind::shortcut:
        // The target names the script; the title may have been anything.
        m_surroundings.runShortcut(ShortcutButton::make(favorite.target, QStringLiteral("bolt.fill")));
        break;
    }
}

bool QuickToolsStore::openApplication(const QString& path)
{
    const QFileInfo info(path);
    if (isAppImage(info))
        return QProcess::startDetached(info.absoluteFilePath(), {}, QDir::homePath());
    // Only an installed entry starts, through its own Exec line.
    DesktopEntries& entries = DesktopEntries::shared();
    const auto entry = entries.byFilePath(path);
    return entry && entries.launch(entry->id);
}

QString QuickToolsStore::displayName(const QString& path)
{
    const QFileInfo info(path);
    if (info.suffix() == QLatin1String("desktop")) {
        if (const auto entry = DesktopEntries::shared().byFilePath(path); entry && !entry->name.isEmpty())
            return entry->name;
    }
    if (isAppImage(info))
        return info.completeBaseName();
    return info.fileName().isEmpty() ? path : info.fileName();
}

void QuickToolsStore::setFavorites(const QList<FavoriteToolAction>& list)
{
    if (m_favorites == list)
        return;
    m_favorites = list;
    emit favoritesChanged();
}

void QuickToolsStore::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

void QuickToolsStore::save()
{
    if (!m_saved
             .save(saveLabel(), m_favorites,
                   [this](const QList<FavoriteToolAction>& list, QString* error) { return m_file.put(list, error); },
                   SaveReport::Asked::byUser)
             .kept())
        setFavorites(m_saved.onDisk()); // what a restart would show
}
