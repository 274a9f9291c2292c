/*
 * Creates the map dialog as a child window of the main frame. The layer, track and axis calls have
 * empty bodies, so their order does not matter.
 */
#include "wx/MapDialog.h"

#include "wx/TavorinStudio.h"

MapDialog::MapDialog(TavorinStudio* mainFrame) : wxDialog(mainFrame, wxID_ANY, "MapDialog"), m_mainFrame(mainFrame) {}

MapDialog::~MapDialog() = default;

void MapDialog::ClearLayers() {}

void MapDialog::RedrawTracks() {}

void MapDialog::StoreWindowParameters() {}

void MapDialog::UpdateShownNodes() {}

void MapDialog::FitPDRLayers() {}

void MapDialog::RenderTracks() {}

void MapDialog::AddLayer(unsigned, unsigned) {}

void MapDialog::ClearTracks() {}

void MapDialog::PlotSamples(const std::map<unsigned, std::vector<tavorin::Sample>>&) {}

// The sample is not kept, so the reference need only last for the call.
void MapDialog::AddSample(const wxString&, unsigned, const tavorin::Sample&) {}

void MapDialog::StoreAxisBounds() {}

void MapDialog::UpdateAxisLabels() {}
