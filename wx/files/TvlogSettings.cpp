#include "wx/files/TvlogSettings.h"

#include "wx/frame/TavorinStudio.h"

TvlogSettings::TvlogSettings(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "TvlogSettings"), m_mainFrame(mainFrame)
{
}

TvlogSettings::~TvlogSettings() = default;
