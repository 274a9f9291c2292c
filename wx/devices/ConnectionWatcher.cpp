#include "wx/devices/ConnectionWatcher.h"

ConnectionWatcher::ConnectionWatcher(TavorinStudio* mainFrame) : m_mainFrame(mainFrame) {}

ConnectionWatcher::~ConnectionWatcher() = default;

bool ConnectionWatcher::IsWatching() const
{
    return watching;
}
