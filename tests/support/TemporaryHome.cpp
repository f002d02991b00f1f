/*
 * Saves both XDG variables, points them at folders inside the temporary directory, and restores
 * the saved values on destruction.
 */
#include "TemporaryHome.h"

TemporaryHome::TemporaryHome()
    : m_oldConfigHome(qgetenv("XDG_CONFIG_HOME")), m_oldStateHome(qgetenv("XDG_STATE_HOME"))
{
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_STATE_HOME", stateHome().toLocal8Bit());
}

TemporaryHome::~TemporaryHome()
{
    qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    qputenv("XDG_STATE_HOME", m_oldStateHome);
}
