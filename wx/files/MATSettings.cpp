#include "wx/files/MATSettings.h"

#include "wx/frame/TavorinStudio.h"

MATSettings::MATSettings(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "MATSettings"), m_mainFrame(mainFrame)
{
}

MATSettings::~MATSettings() = default;
