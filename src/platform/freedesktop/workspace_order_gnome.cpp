#include "platform/workspace_order.h"

#include "platform/freedesktop/gio_module_api.h"

namespace {

const char* const schemaId = "org.gnome.mutter";
const char* const dynamicKey = "dynamic-workspaces";

/// GNOME applies the key at once: no restart of the shell is needed.
class GnomeWorkspaceOrder final : public WorkspaceOrder {
public:
    explicit GnomeWorkspaceOrder(GSettings* settings) : m_settings(settings) {}
    ~GnomeWorkspaceOrder() override { gio().g_object_unref(m_settings); }

    bool available() const override { return true; }

    std::optional<bool> rearranges() const override
    {
        GVariant* value = gio().g_settings_get_user_value(m_settings, dynamicKey);
        if (!value)
            return std::nullopt;
        const bool on = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
        g_variant_unref(value);
        return on;
    }

    void setRearranges(std::optional<bool> value) override
    {
        if (value)
            gio().g_settings_set_boolean(m_settings, dynamicKey, *value);
        else
            gio().g_settings_reset(m_settings, dynamicKey);
        gio().g_settings_sync();
    }

private:
    GSettings* m_settings;
};

/// Desktops that never rearrange their workspaces.
class NoWorkspaceOrder final : public WorkspaceOrder {
public:
    bool available() const override { return false; }
    std::optional<bool> rearranges() const override { return std::nullopt; }
    void setRearranges(std::optional<bool>) override {}
};

} // namespace

std::unique_ptr<WorkspaceOrder> WorkspaceOrder::create()
{
    if (!gioLibrary())
        return std::make_unique<NoWorkspaceOrder>();
    GSettingsSchemaSource* source = gio().g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? gio().g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (!schema)
        return std::make_unique<NoWorkspaceOrder>();
    const bool hasKey = gio().g_settings_schema_has_key(schema, dynamicKey);
    gio().g_settings_schema_unref(schema);
    if (!hasKey)
        return std::make_unique<NoWorkspaceOrder>();
    return std::make_unique<GnomeWorkspaceOrder>(gio().g_settings_new(schemaId));
}
