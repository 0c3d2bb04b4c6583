#include "features/input/input_tools.h"

#include "platform/synthetic_keys.h"

InputTools::InputTools() = default;
InputTools::~InputTools() = default;

SyntheticKeys& InputTools::keys()
{
    if (!m_keys)
        m_keys = SyntheticKeys::create();
    return *m_keys;
}

void InputTools::postKey(Qt::Key key, Qt::KeyboardModifiers flags) { keys().post(key, flags); }

bool InputTools::canPostKeys() { return keys().available(); }

void InputTools::setKeysForTesting(std::unique_ptr<SyntheticKeys> keys) { m_keys = std::move(keys); }
