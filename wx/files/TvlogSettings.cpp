#include "wx/TvlogSettings.h"

#include "wx/TavorinStudio.h"

TvlogSettings::TvlogSettings(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "TvlogSettings"), m_mainFrame(mainFrame)
{
}

TvlogSettings::~TvlogSettings() = default;
