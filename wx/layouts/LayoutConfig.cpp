#include "wx/layouts/LayoutConfig.h"

#include "wx/frame/TavorinStudio.h"

LayoutConfigDialog::LayoutConfigDialog(wxWindow* parent, TavorinStudio* mainFrame)
    : wxDialog(parent, wxID_ANY, "Select Plot"), m_mainFrame(mainFrame)
{
}

LayoutConfigDialog::~LayoutConfigDialog() = default;

void LayoutConfigDialog::FillGraph() {}

void LayoutConfigDialog::SelectGraphItem(const GraphSpec&) {}
