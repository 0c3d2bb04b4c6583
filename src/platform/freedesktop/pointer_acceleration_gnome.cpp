#include "platform/pointer_acceleration.h"

#include "platform/freedesktop/gio_module_api.h"

namespace {

const char* const schemaId = "org.gnome.desktop.peripherals.mouse";
const char* const profileKey = "accel-profile";

/// GNOME keeps the mouse's acceleration profile in its settings and gives
/// it to every mouse itself: one device, its value as the two-byte form of
/// the device property ("default" none chosen, "adaptive", "flat").
class GnomePointerAcceleration final : public PointerAcceleration {
public:
    explicit GnomePointerAcceleration(GSettings* settings) : m_settings(settings) {}
    ~GnomePointerAcceleration() override { gio().g_object_unref(m_settings); }

    QStringList devices() override { return {QStringLiteral("GNOME")}; }

    std::optional<QByteArray> profile(const QString& device) override
    {
        if (device != QLatin1String("GNOME"))
            return std::nullopt;
        gchar* value = gio().g_settings_get_string(m_settings, profileKey);
        const QByteArray name(value);
        g_free(value);
        if (name == "default")
            return QByteArray(2, '\0');
        if (name == "adaptive")
            return QByteArray("\x01\x00", 2);
        if (name == "flat")
            return QByteArray("\x00\x01", 2);
        return std::nullopt;
    }

    bool setProfile(const QString& device, const QByteArray& value) override
    {
        if (device != QLatin1String("GNOME") || value.size() != 2)
            return false;
        const char* name = value.at(1) ? "flat" : value.at(0) ? "adaptive" : "default";
        const bool ok = gio().g_settings_set_string(m_settings, profileKey, name);
        gio().g_settings_sync();
        return ok;
    }

private:
    GSettings* m_settings;
};

} // namespace

std::unique_ptr<PointerAcceleration> PointerAcceleration::gnome()
{
    if (!gioLibrary())
        return nullptr;
    GSettingsSchemaSource* source = gio().g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? gio().g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (!schema)
        return nullptr;
    const bool hasKey = gio().g_settings_schema_has_key(schema, profileKey);
    gio().g_settings_schema_unref(schema);
    if (!hasKey)
        return nullptr;
    return std::make_unique<GnomePointerAcceleration>(gio().g_settings_new(schemaId));
}
