#include "wx/BVHSettings.h"

#include "wx/TavorinStudio.h"

BVHSettings::BVHSettings(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "BVHSettings"), m_mainFrame(mainFrame)
{
}

BVHSettings::~BVHSettings() = default;
