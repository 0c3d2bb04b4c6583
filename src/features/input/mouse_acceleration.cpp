#include "features/input/mouse_acceleration.h"
#include "core/prefs_keys.h"

#include "core/defaults.h"
#include "core/paths.h"
#include "platform/pointer_acceleration.h"

#include <QVariantMap>

namespace {

const QString backupKey = QString::fromLatin1(SettingsKey::mouseAccelerationBackup);
const QString hadValueKey = QString::fromLatin1(SettingsKey::mouseAccelerationHadValue);

PointerAcceleration& sharedDevices()
{
    static PointerAcceleration* devices = PointerAcceleration::create().release();
    return *devices;
}

} // namespace

void MouseAcceleration::setDisabled(bool disabled)
{
    if (!Paths::isOverridden())
        setDisabled(disabled, Defaults::standard(), sharedDevices());
}

void MouseAcceleration::restore()
{
    if (!Paths::isOverridden())
        restore(Defaults::standard(), sharedDevices());
}

void MouseAcceleration::setDisabled(bool disabled, Defaults& store, PointerAcceleration& devices)
{
    if (!disabled) {
        restore(store, devices);
        return;
    }
    const QStringList present = devices.devices();
    QVariantMap backup = store.object(backupKey).toMap();
    bool added = false;
    for (const QString& device : present) {
        if (backup.contains(device))
            continue; // the value from before the first switch-off stays
        if (const auto value = devices.profile(device)) {
            backup.insert(device, QString::fromLatin1(value->toHex()));
            added = true;
        }
    }
    if (added || !store.contains(hadValueKey)) {
        if (!backup.isEmpty())
            store.set(backupKey, backup);
        store.set(hadValueKey, !backup.isEmpty());
    }
    for (const QString& device : present) {
        if (!backup.contains(device))
            continue;
        const QByteArray former = QByteArray::fromHex(backup.value(device).toString().toLatin1());
        devices.setProfile(device, PointerAcceleration::flat(former.size()));
    }
}

void MouseAcceleration::restore(Defaults& store, PointerAcceleration& devices)
{
    if (!store.contains(backupKey) && !store.contains(hadValueKey))
        return;
    if (store.boolValue(hadValueKey)) {
        const QVariantMap backup = store.object(backupKey).toMap();
        const QStringList present = devices.devices();
        for (auto it = backup.begin(); it != backup.end(); ++it) {
            if (present.contains(it.key()))
                devices.setProfile(it.key(), QByteArray::fromHex(it.value().toString().toLatin1()));
        }
    }
    store.remove(backupKey);
    store.remove(hadValueKey);
}
