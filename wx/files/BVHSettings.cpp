#include "wx/files/BVHSettings.h"

#include "wx/frame/TavorinStudio.h"

BVHSettings::BVHSettings(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "BVHSettings"), m_mainFrame(mainFrame)
{
}

BVHSettings::~BVHSettings() = default;
