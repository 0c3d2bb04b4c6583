// The program's Notion service: the desktop keyring, the standard settings
// store, the API origin from the settings and the Today store's merge.

#include "core/defaults.h"
#include "core/prefs.h"
#include "features/notion/notion_task_mirror.h"
#include "features/notion/service/notion_service.h"
#include "platform/freedesktop/secret_service_keychain.h"

NotionService& NotionService::shared()
{
    static SecretServiceKeychain* keychain = new SecretServiceKeychain(QString::fromLatin1(keychainService));
    static NotionService* service = [] {
        auto* s = new NotionService(defaultAccount(), *keychain, Defaults::standard());
        s->setOrigin(QUrl(Prefs::shared().notionAPIBase()));
        s->applyPulled = [](const QList<RemoteTask>& pages, const NotionKit::Mapping& mapping,
                            const NotionSync::Unsent& unsent) {
            return NotionTaskMirror::shared().applyNotion(pages, mapping, unsent);
        };
        return s;
    }();
    return *service;
}
