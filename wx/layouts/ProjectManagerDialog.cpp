#include "wx/layouts/ProjectManagerDialog.h"

#include "wx/frame/TavorinStudio.h"

ProjectManagerDialog::ProjectManagerDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "ProjectManagerDialog"), m_mainFrame(mainFrame)
{
}

ProjectManagerDialog::~ProjectManagerDialog() = default;

void ProjectManagerDialog::InitToolbar() {}
