#include "wx/files/V3DSettings.h"

#include "wx/frame/TavorinStudio.h"

V3DSettings::V3DSettings(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "V3DSettings"), m_mainFrame(mainFrame)
{
}

V3DSettings::~V3DSettings() = default;
