#include "wx/files/CSVSettings.h"

#include "wx/frame/TavorinStudio.h"

CSVSettings::CSVSettings(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "CSVSettings"), m_mainFrame(mainFrame)
{
}

CSVSettings::~CSVSettings() = default;
