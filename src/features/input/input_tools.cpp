#include "features/input/input_tools.h"

#include "core/prefs.h"
#include "features/input/mouse_acceleration.h"
#include "platform/synthetic_keys.h"

InputTools::InputTools() = default;
InputTools::~InputTools() = default;

void InputTools::update()
{
    const Prefs& prefs = Prefs::shared();
    const bool mouse = prefs.onboarded() && prefs.modules().contains(Module::mouse);
    MouseAcceleration::setDisabled(mouse && prefs.inputRules().disableMouseAcceleration);
}

void InputTools::stop()
{
    MouseAcceleration::restore();
}

SyntheticKeys& InputTools::keys()
{
    if (!m_keys)
        m_keys = SyntheticKeys::create();
    return *m_keys;
}

void InputTools::postKey(Qt::Key key, Qt::KeyboardModifiers flags) { keys().post(key, flags); }

bool InputTools::canPostKeys() { return keys().available(); }

void InputTools::setKeysForTesting(std::unique_ptr<SyntheticKeys> keys) { m_keys = std::move(keys); }
