/*
 * Shows the chosen node's ToF zone values in a grid of TOFPanel children. Samples enter through
 * AddSample, which drops those of other nodes, learns once how the sensor values are laid out, and
 * hands each panel its zones; Update later repaints what changed. That learned layout is kept in
 * m_layout until a node selection or a configuration update resets it, and the next sample then
 * learns it anew. Edits in the controls go through OnValueChanged into m_view, on to the program's
 * configuration and into UpdatePanels, which rebuilds the grid. Panels first come into being when
 * the window is first shown.
 */
#include "wx/tracking/TOFDialog.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/config/TOFConfiguration.h"
#include "wx/app/WindowPlacement.h"
#include "wx/app/WindowRules.h"
#include "wx/frame/NodeUpdateRoute.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorQueries.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/TOFPanel.h"

namespace {

// GetDestID's answer when nothing is selected; ChosenNodeLacksSensor tests for it before it looks
// up any settings.
constexpr unsigned kTOFNoNode = 0xFFFF;
constexpr int kTOFGap = 6;
// Nodes without ToF settings may send ten 8 x 8 sensors one after another under this key.
constexpr std::uint32_t kTOFFallbackChannel = 9;
// A sample counts as packed only when it holds exactly 10 * 8 * 8 = 640 values under the fallback
// key; LearnLayout refuses any other size.
constexpr std::uint32_t kTOFFallbackSensors = 10;
constexpr std::uint32_t kTOFFallbackSide = 8;

wxSizerFlags TOFCellFlags() { return wxSizerFlags().Border(wxALL, kTOFGap).CentreVertical(); }

}  // namespace

TOFViewSettings TOFViewSettings::From(const TavorinStudioConfig& config)
{
    TOFViewSettings view;
    view.rows = config.tofRows;
    view.cols = config.tofCols;
    view.spacing = config.tofSpacing;
    view.border = config.tofBorder;
    view.maxGridSize = config.tofViewNumber;
    view.min = config.tofMin;
    view.max = config.tofMax;
    // The rotation is an index into the dialog's list of angles, not a number of degrees: 2 stands
    // for 180.
    view.flipHor = config.tofFlipHor;
    view.flipVer = config.tofFlipVer;
    view.rotate = config.tofRotate;
    view.showIndexes = config.tofShowIndexes;
    view.height = config.tofHeight;
    view.width = config.tofWidth;
    view.posX = config.tofPosX;
    view.posY = config.tofPosY;
    return view;
}

void TOFViewSettings::WriteTo(TavorinStudioConfig& config) const
{
    config.tofRows = rows;
    config.tofCols = cols;
    config.tofSpacing = spacing;
    config.tofBorder = border;
    config.tofMin = min;
    config.tofMax = max;
    config.tofFlipHor = flipHor;
    config.tofFlipVer = flipVer;
    config.tofRotate = rotate;
    config.tofShowIndexes = showIndexes;
    config.tofHeight = height;
    config.tofWidth = width;
    config.tofPosX = posX;
    config.tofPosY = posY;
}

TOFDialog::TOFDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "TOF Viewer", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER |
                   wxCLIP_CHILDREN),
      m_mainFrame(mainFrame),
      m_view(TOFViewSettings::From(mainFrame->GetConfig()))
{
    Bind(wxEVT_SHOW, &TOFDialog::OnShow, this);
    Bind(wxEVT_CLOSE_WINDOW, &TOFDialog::OnClose, this);
    BuildControls();
    PlaceWindow();
}

TOFDialog::~TOFDialog() = default;

// Adds two cells to the sizer, label and field, so each call uses up two of the control grid's
// twelve columns.
wxTextCtrl* TOFDialog::AddField(wxWindow* parent, wxFlexGridSizer* sizer, const wxString& label,
                                const wxString& name, const wxString& text)
{
    sizer->Add(new wxStaticText(parent, wxID_ANY, label), TOFCellFlags());
    auto* field = new wxTextCtrl(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    field->SetMinSize(wxSize(FromDIP(100), -1));
    sizer->Add(field, TOFCellFlags());
    return field;
}

void TOFDialog::BuildControls()
{
    auto* main = new wxBoxSizer(wxVERTICAL);
    // Twelve columns make six label and control pairs per row. The cells fill in the order they
    // are added, so adding or removing a control shifts all that follow unless the pairs are
    // balanced again.
    auto* controls = new wxFlexGridSizer(12, 0, 0);
    const auto check = [this, controls](const wxString& label, const wxString& name, bool value) {
        controls->Add(new wxStaticText(this, wxID_ANY, label), TOFCellFlags());
        auto* box = new wxCheckBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, name);
        box->SetValue(value);
        controls->Add(box, TOFCellFlags());
        return box;
    };

    controls->Add(new wxStaticText(this, wxID_ANY, "NodeID"), TOFCellFlags());
    m_nodeChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                                "tof_node");
    m_nodeChoice->SetMinSize(wxSize(FromDIP(100), -1));
    controls->Add(m_nodeChoice, TOFCellFlags());
    m_rowsField = AddField(this, controls, "Rows", "tof_rows", wxString::Format("%u", m_view.rows));
    m_minField = AddField(this, controls, "Min", "tof_min", wxString::Format("%i", m_view.min));
    m_spacingField = AddField(this, controls, "Spacing", "tof_spacing", wxString::Format("%u", m_view.spacing));
    m_flipHorBox = check("Flip Hor.", "tof_flip_hor", m_view.flipHor);
    controls->Add(new wxStaticText(this, wxID_ANY, "Rotate"), TOFCellFlags());
    const wxString angles[] = {"0", "90", "180", "270"};
    m_rotateChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 4, angles, 0,
                                  wxDefaultValidator, "tof_rotate");
    // A stored rotation the choice cannot show reads as none.
    m_rotateChoice->SetSelection(m_view.rotate >= 0 && m_view.rotate <= 3 ? m_view.rotate : 0);
    m_rotateChoice->SetMinSize(wxSize(FromDIP(50), -1));
    controls->Add(m_rotateChoice, TOFCellFlags());

    // Two empty cells stand under the NodeID pair, so that Columns falls below Rows, Max below Min
    // and Border below Spacing.
    controls->AddSpacer(0);
    controls->AddSpacer(0);
    m_colsField = AddField(this, controls, "Columns", "tof_cols", wxString::Format("%u", m_view.cols));
    m_maxField = AddField(this, controls, "Max", "tof_max", wxString::Format("%i", m_view.max));
    m_borderField = AddField(this, controls, "Border", "tof_border", wxString::Format("%u", m_view.border));
    m_flipVerBox = check("Flip Ver.", "tof_flip_ver", m_view.flipVer);
    m_indexesBox = check("Show Indexes", "tof_show_indexes", m_view.showIndexes);

    // Handlers are bound only after all controls exist, because OnValueChanged reads every field,
    // box and the rotation together, whichever of them changed.
    m_nodeChoice->Bind(wxEVT_CHOICE, &TOFDialog::OnNodeSelect, this);
    for (wxTextCtrl* field : {m_rowsField, m_colsField, m_minField, m_maxField, m_spacingField, m_borderField}) {
        field->Bind(wxEVT_TEXT, &TOFDialog::OnValueChanged, this);
    }
    for (wxCheckBox* box : {m_flipHorBox, m_flipVerBox, m_indexesBox}) {
        box->Bind(wxEVT_CHECKBOX, &TOFDialog::OnValueChanged, this);
    }
    m_rotateChoice->Bind(wxEVT_CHOICE, &TOFDialog::OnValueChanged, this);

    main->Add(controls, wxSizerFlags(0).Border(wxALL, kTOFGap));
    m_noSensorText = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "tof_no_sensor");
    m_noSensorText->Hide();
    main->Add(m_noSensorText, wxSizerFlags(0).Border(wxALL, kTOFGap));
    // The single column is only a start value; UpdatePanels sets the real column count and the
    // gaps before it adds panels.
    m_panelSizer = new wxFlexGridSizer(1, 0, 0);
    main->Add(m_panelSizer, wxSizerFlags(1).Expand().Border(wxALL, kTOFGap));
    SetSizer(main);
    main->Fit(this);
    // At this point the picture grid is still empty and the notice hidden, so the minimum size is
    // what the controls alone need.
    SetMinSize(GetSize());
}

// Applies the stored place and size. When both coordinates are -1 nothing was stored and the
// window is not moved. The display check comes last because it has to see the final position and
// size.
void TOFDialog::PlaceWindow()
{
    const TavorinStudioConfig& config = m_mainFrame->GetConfig();
    if (config.tofPosX != -1 || config.tofPosY != -1) {
        // A -1 keeps the toolkit's own choice for that coordinate.
        Move(config.tofPosX, config.tofPosY, wxSIZE_USE_EXISTING);
        KeepOwnPlace(*this);
    }
    // The stored size is independent of display scaling and is converted here;
    // StoreWindowParameters converts it back. The position is stored and used unconverted.
    SetSize(TavorinStudio::myFromDIP(this, wxSize(config.tofWidth, config.tofHeight)));
    FitOnDisplay(this);
}

// Builds the panels on the first show only. Until then m_panels is empty, so samples that arrive
// earlier can teach the layout but leave no picture.
void TOFDialog::OnShow(wxShowEvent& event)
{
    event.Skip();
    if (event.IsShown() && m_firstShow) {
        m_firstShow = false;
        UpdatePanels();
    }
}

// The event is not skipped, so the default close handling does not run: the dialog is only hidden,
// and its panels, selection and layout survive until it is shown again.
void TOFDialog::OnClose(wxCloseEvent&)
{
    StoreWindowParameters();
    Hide();
}

void TOFDialog::StoreWindowParameters()
{
    TavorinStudioConfig& config = m_mainFrame->GetConfig();
    const wxSize size = TavorinStudio::myToDIP(this, GetSize());
    const wxPoint position = GetPosition();
    config.tofWidth = size.x;
    config.tofHeight = size.y;
    config.tofPosX = position.x;
    config.tofPosY = position.y;
}

// A text that ParseField does not accept leaves the target at its last good value, so the grid
// stays usable while the user is halfway through typing. The bounds passed in must fit Value,
// since the result is cast to it.
template <class Value>
void TOFDialog::ReadField(wxTextCtrl* field, Value& target, std::int64_t lowest, std::int64_t highest)
{
    const std::optional<std::int64_t> value = tof::ParseField(field->GetValue(), lowest, highest);
    if (value) {
        target = static_cast<Value>(*value);
    }
    // The null colour gives the field its default background back after an earlier red one.
    field->SetBackgroundColour(value ? wxNullColour : wxColour(255, 0, 0));
    field->Refresh();
}

void TOFDialog::OnValueChanged(wxCommandEvent&)
{
    // Min and Max are 32-bit signed values, so these bounds keep the cast in ReadField from losing
    // anything.
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    // Rows and columns start at 1, so an accepted entry cannot give an empty grid, and they end at
    // maxGridSize, up to which UpdatePanels clears its growable marks.
    ReadField(m_rowsField, m_view.rows, 1, m_view.maxGridSize);
    ReadField(m_colsField, m_view.cols, 1, m_view.maxGridSize);
    ReadField(m_minField, m_view.min, lowest, highest);
    ReadField(m_maxField, m_view.max, lowest, highest);
    ReadField(m_spacingField, m_view.spacing, 0, 100);
    ReadField(m_borderField, m_view.border, 0, 10);
    m_view.flipHor = m_flipHorBox->GetValue();
    m_view.flipVer = m_flipVerBox->GetValue();
    m_view.showIndexes = m_indexesBox->GetValue();
    m_view.rotate = m_rotateChoice->GetSelection();
    m_view.WriteTo(m_mainFrame->GetConfig());
    UpdatePanels();
    Refresh();
}

// Fits the grid to m_view and m_lacksSensor. Panels are created when needed and then reused: going
// from 2 x 3 to 1 x 2 hides panels 2 to 5, and going on to 3 x 3 shows those again and creates
// only 6 to 8.
void TOFDialog::UpdatePanels()
{
    // Passing false detaches the panels without destroying them; m_panels still points to them and
    // they are added again below.
    m_panelSizer->Clear(false);
    m_panelSizer->SetHGap(static_cast<int>(m_view.spacing));
    m_panelSizer->SetVGap(static_cast<int>(m_view.spacing));
    m_panelSizer->SetCols(static_cast<int>(m_view.cols));
    // Growable marks outlive the clearing of the sizer. The old ones are removed first, as
    // wxWidgets does not expect a row or column to be marked twice, and marks beyond a smaller
    // grid would have no cells behind them.
    for (std::size_t index = 0; index < m_view.maxGridSize; ++index) {
        if (m_panelSizer->IsColGrowable(index)) {
            m_panelSizer->RemoveGrowableCol(index);
        }
        if (m_panelSizer->IsRowGrowable(index)) {
            m_panelSizer->RemoveGrowableRow(index);
        }
    }
    for (std::size_t column = 0; column < m_view.cols; ++column) {
        m_panelSizer->AddGrowableCol(column, 1);
    }
    for (std::size_t row = 0; row < m_view.rows; ++row) {
        m_panelSizer->AddGrowableRow(row, 1);
    }
    const std::size_t shown = static_cast<std::size_t>(m_view.rows) * m_view.cols;
    const unsigned renderer = m_mainFrame->GetConfig().graphicsRenderer;
    for (std::size_t index = 0; index < shown; ++index) {
        if (index >= m_panels.size()) {
            auto* panel = new TOFPanel(this);
            m_panels.push_back(panel);
            // A new panel takes the renderer from the configuration; panels that already exist get
            // a changed one through SetHardwareAcceleration.
            panel->SetGraphicsRenderer(renderer);
        }
        m_panelSizer->Add(m_panels[index], wxSizerFlags(1).Expand());
    }
    // Runs over all panels ever created, not just the shown ones, so that those left over from a
    // larger grid are hidden. When the node lacks a sensor every panel is hidden and the notice
    // takes their place.
    for (std::size_t index = 0; index < m_panels.size(); ++index) {
        m_panels[index]->Show(index < shown && !m_lacksSensor);
    }
    m_noSensorText->Show(m_lacksSensor);
    Layout();
}

void TOFDialog::SetHardwareAcceleration(unsigned renderer)
{
    hardwareAcceleration = static_cast<int>(renderer);
    for (TOFPanel* panel : m_panels) {
        panel->SetGraphicsRenderer(renderer);
    }
}

void TOFDialog::OnNodeUpdate(const wxString& connection, int addressingID, bool removed)
{
    RouteNodeUpdate(*this, m_mainFrame->GetSerial(), connection, addressingID, removed);
}

// Brings the list in line with the current connection; an empty port means there is none, so both
// the choice and the ids are emptied.
void TOFDialog::UpdateNodeID(int node)
{
    const wxString port = m_mainFrame->GetSerial();
    bool selectionChanged = false;
    if (!port.empty()) {
        selectionChanged = m_mainFrame->UpdateNodeList(m_nodeChoice, m_nodeIds, node, port);
    } else {
        selectionChanged = m_nodeChoice->GetSelection() != wxNOT_FOUND;
        m_nodeIds.clear();
        m_nodeChoice->Clear();
    }
    // The viewer lists nodes only.
    const std::vector<unsigned> listed = m_nodeIds;
    // Walks a copy, because RemoveNodeID erases from m_nodeIds and would invalidate an iteration
    // over it.
    for (const unsigned id : listed) {
        if (m_mainFrame->GetDeviceInfo(port, id).IsGateway(true)) {
            RemoveNodeID(id);
        }
    }
    m_nodeChoice->Enable(!m_nodeIds.empty());
    if (selectionChanged && IsShown()) {
        ResetNodeSelection();
    }
}

// The choice's entries and m_nodeIds run in parallel, and GetDestID uses the selection as an index
// into the ids. Both must therefore lose the same position. An unknown node changes nothing.
void TOFDialog::RemoveNodeID(unsigned node)
{
    const auto found = std::find(m_nodeIds.begin(), m_nodeIds.end(), node);
    if (found == m_nodeIds.end()) {
        return;
    }
    const auto index = static_cast<unsigned>(found - m_nodeIds.begin());
    if (index < m_nodeChoice->GetCount()) {
        m_nodeChoice->Delete(index);
    }
    m_nodeIds.erase(found);
}

unsigned TOFDialog::GetDestID() const
{
    const int selection = m_nodeChoice->GetSelection();
    // Covers wxNOT_FOUND, which is negative, as well as a selection beyond the known ids.
    if (selection < 0 || static_cast<std::size_t>(selection) >= m_nodeIds.size()) {
        return kTOFNoNode;
    }
    return m_nodeIds[static_cast<std::size_t>(selection)];
}

void TOFDialog::OnNodeSelect(wxCommandEvent&) { ResetNodeSelection(); }

// Forgets the layout and the pictures together, since both belong to the node chosen before. The
// next sample of the new node learns its layout.
void TOFDialog::ResetNodeSelection()
{
    m_layout = tof::SensorLayout();
    for (TOFPanel* panel : m_panels) {
        panel->ClearData();
    }
    ShowSensorPresence();
    Refresh();
}

void TOFDialog::OnConfigUpdate(const wxString&, unsigned)
{
    // Any node's configuration may have changed the layout; the word size stays for the pictures still shown.
    const std::uint32_t wordSize = m_layout.wordSize;
    // Clears layoutValid, so the next sample goes through LearnLayout again. Unlike after a node
    // selection, the panels keep their data.
    m_layout = tof::SensorLayout();
    m_layout.wordSize = wordSize;
    ShowSensorPresence();
}

bool TOFDialog::ChosenNodeLacksSensor() const
{
    const unsigned node = GetDestID();
    const std::shared_ptr<SensorConfigDialog>& sensors = m_mainFrame->GetSensorConfigDialog(false);
    // A valid layout means ToF data was recognised, packed frames included, so the node is not
    // reported as lacking a sensor even if its settings name none.
    if (node == kTOFNoNode || m_layout.layoutValid || !sensors) {
        return false;
    }
    // Before its configuration arrives a node may still be one with ToF.
    const wxString port = m_mainFrame->GetSerial();
    tavorin::TOFConfiguration settings;
    return sensor_queries::FindNode(sensors->GetReceivedConfigs(), port, node) != nullptr &&
           !sensors->GetTOFConfig(port, node, settings);
}

// Switches between pictures and notice. The grid is rebuilt only when the answer flips, and not
// before the first show, when the flag is just remembered for OnShow to apply.
void TOFDialog::ShowSensorPresence()
{
    const bool lacks = ChosenNodeLacksSensor();
    if (lacks) {
        // Set on every call, not only on a flip, because moving from one node without a sensor to
        // another changes the number in the text.
        m_noSensorText->SetLabel(wxString::Format("Node %u has no ToF sensor.", GetDestID()));
    }
    if (lacks != m_lacksSensor) {
        m_lacksSensor = lacks;
        if (!m_firstShow) {
            UpdatePanels();
        }
    }
}

// Tries the node's ToF settings first and falls back to recognising a packed frame by its key and
// size. If neither fits it returns false with m_layout untouched, and AddSample tries again with
// the next sample.
bool TOFDialog::LearnLayout(const wxString& port, unsigned node, const tavorin::Sample& sample)
{
    tavorin::TOFConfiguration settings;
    const std::shared_ptr<SensorConfigDialog>& sensors = m_mainFrame->GetSensorConfigDialog(true);
    if (sensors && sensors->GetTOFConfig(port, node, settings)) {
        m_layout.layoutValid = true;
        m_layout.packedFrames = false;
        m_layout.mod = settings.mod;
        m_layout.samplingChannel = settings.samplingChannel;
        m_layout.wordSize = settings.wordSize;
        m_layout.sensorCount = settings.sensorCount;
        m_layout.interlacingFactor = settings.interlacingFactor;
        // Zones form a square, so the one side length serves for both rows and columns.
        m_layout.zoneRows = tof::ZonesPerSide(settings.zones);
        m_layout.zoneCols = m_layout.zoneRows;
        return true;
    }
    const auto fallback = sample.custom.find(kTOFFallbackChannel);
    if (fallback == sample.custom.end() ||
        fallback->second.size() != kTOFFallbackSensors * kTOFFallbackSide * kTOFFallbackSide) {
        return false;
    }
    m_layout.layoutValid = true;
    m_layout.packedFrames = true;
    m_layout.mod = 1;
    m_layout.samplingChannel = kTOFFallbackChannel;
    m_layout.wordSize = 16;
    m_layout.sensorCount = kTOFFallbackSensors;
    m_layout.interlacingFactor = 1;
    m_layout.zoneRows = kTOFFallbackSide;
    m_layout.zoneCols = kTOFFallbackSide;
    return true;
}

// Passes a sample of the chosen node to the panels. With configured sensors one sample feeds one
// panel, picked from the sample number; a packed sample feeds one panel per sensor.
void TOFDialog::AddSample(const wxString& port, unsigned node, const tavorin::Sample& sample)
{
    if (node != GetDestID()) {
        return;
    }
    if (!m_layout.layoutValid) {
        if (!LearnLayout(port, node, sample)) {
            return;
        }
        // Packed pictures come from nodes whose settings name no ToF sensor.
        ShowSensorPresence();
    }
    const auto entry = sample.custom.find(m_layout.samplingChannel);
    if (entry == sample.custom.end()) {
        return;
    }
    const std::vector<double>& values = entry->second;
    if (!m_layout.packedFrames) {
        const std::uint32_t panel = tof::InterlacedPanel(sample.sampleNr, m_layout.sensorCount,
                                                         m_layout.interlacingFactor, m_layout.mod);
        // With a grid smaller than the sensor count the picked panel may not exist, and the values
        // are then dropped.
        if (panel < m_panels.size()) {
            m_panels[panel]->AddData(values);
        }
        return;
    }
    // The packed layout has 8 * 8 = 64 zones per sensor, so sensor 0 takes values 0 to 63 and
    // sensor 3 takes 192 to 255.
    const std::size_t zones = static_cast<std::size_t>(m_layout.zoneRows) * m_layout.zoneCols;
    for (std::size_t sensor = 0; sensor < m_layout.sensorCount && sensor < m_panels.size(); ++sensor) {
        // The layout was learned from an earlier sample, and a later one may be shorter. Stopping
        // at the first incomplete sensor keeps the copy below within the vector; with 100 values
        // only sensor 0 is fed.
        if (values.size() < (sensor + 1) * zones) {
            break;
        }
        const auto first = values.begin() + static_cast<std::ptrdiff_t>(sensor * zones);
        m_panels[sensor]->AddData(std::vector<double>(first, first + static_cast<std::ptrdiff_t>(zones)));
    }
}

void TOFDialog::Update()
{
    const std::size_t shown = static_cast<std::size_t>(m_view.rows) * m_view.cols;
    // Both limits are needed: before the first show there are fewer panels than cells, and after
    // the grid has shrunk there are more.
    for (std::size_t index = 0; index < shown && index < m_panels.size(); ++index) {
        if (m_panels[index]->Changed()) {
            // Refresh only marks the panel for repainting, so it comes before the base class call
            // that carries out pending repaints.
            m_panels[index]->Refresh(true);
        }
    }
    wxDialog::Update();
}
