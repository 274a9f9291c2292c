/*
 * Forwards each step to a settings object and a store held by reference, so both must outlive it;
 * build it before the first reset, since the constructor copies the portable flag.
 */
#include "wx/projects/ProjectSwitch.h"

#include "wx/settings/TavorinStudioConfig.h"

ProjectSwitch::ProjectSwitch(TavorinStudioConfig& settings, wxConfigBase& store)
    : m_settings(settings), m_store(store), m_portable(settings.portable)
{
}

void ProjectSwitch::Reset() { m_settings.ResetConfig(); }

void ProjectSwitch::Load(const wxString& project) { m_settings.LoadFromConfig(&m_store, project, false); }

void ProjectSwitch::Store(const wxString& project)
{
    m_settings.portable = m_portable;
    m_settings.StoreToConfig(&m_store, project);
}

void ProjectSwitch::Open(const wxString& project)
{
    Reset();
    Load(project);
    Store(project);
}
