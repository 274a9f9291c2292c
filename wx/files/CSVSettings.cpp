#include "wx/CSVSettings.h"

#include "wx/TavorinStudio.h"

CSVSettings::CSVSettings(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "CSVSettings"), m_mainFrame(mainFrame)
{
}

CSVSettings::~CSVSettings() = default;
