// The novice dialog's node selection: rebuild the tree for the node asked
// for when needed, then fill the page of the selected tree item.
#include <wx/bookctrl.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/sensors/novice/SensorSettingsDialogPageNames.h"

namespace {

using novice_pages::ChosenSensorID;
using novice_pages::kLastSingleAxisID;
using novice_pages::kLastTripleAxisID;
using novice_pages::TrailingNumber;

}  // namespace

// Shows the selected node. An ordinary event rebuilds the tree only if the node differs from the
// one shown; kMarkerFullRefresh rebuilds it even for the same node; kMarkerPageRefill leaves the
// tree alone and just refills the current page.
void SensorConfigNoviceDialog::OnNodeListClicked(wxListEvent& event)
{
    if (m_initializing) {
        return;
    }
    wxTreeCtrl* tree = nullptr;
    wxBookCtrlBase* book = nullptr;
    wxStaticText* title = nullptr;
    if (!FindPageControls("OnNodeListClicked", tree, book, title)) {
        return;
    }
    unsigned nodeID = kAllNodes;
    if (!GetDestID(nodeID)) {
        ClearSensorTree();
        ShowNoPage();
        return;
    }
    const wxString port = CurrentPort();
    // Indexing creates an empty entry for a port not met before, so the lookup below simply finds
    // no node. config later refers into this map, so the node's entry must not be erased while the
    // page is being filled.
    NodeConfigs& working = m_workingConfigs[port];
    const auto found = working.find(nodeID);
    if (found == working.end()) {
        ClearSensorTree();
        ShowNoPage();
        return;
    }
    const tavorin::TavorinConfig& config = found->second;
    const int marker = event.GetInt();
    // A port seen for the first time starts at 0, the value ShowNoPage also stores to mean that no
    // node is shown.
    unsigned& shown = m_shownNodes[port];
    if (nodeID == shown && marker != kMarkerFullRefresh) {
        // A repeated click on the shown node changes nothing.
        if (marker != kMarkerPageRefill) {
            return;
        }
    } else {
        if (marker != kMarkerPageRefill) {
            AddSensorsToTree(config, nodeID);
        }
        m_shownNodes[port] = nodeID;
    }

    const wxTreeItemId selected = SelectedItem(*tree);
    if (!selected.IsOk()) {
        ShowNoPage();
        return;
    }
    const wxString text = tree->GetItemText(selected);
    wxString titleText = text + " Settings";
    // The panel comes before the filling, because the fill methods look their controls up by name
    // and UseGlobalConfig, for one, gives up when any is missing.
    SelectPanel(text, wxEmptyString, false);
    // FillPage may replace the title: "Input 2" becomes "Analog Input 2 Settings". On failure
    // ShowNoPage also resets the shown node, so the next event tries again.
    if (FillPage(text, config, titleText)) {
        title->Show();
    } else {
        ShowNoPage();
    }
    title->SetLabel(titleText);
    if (wxWindow* page = book->GetCurrentPage()) {
        page->Layout();
    }
    Refresh(true);
}

// Sets the three pointers and checks that the node buttons exist, without handing those out. The
// pointers are assigned even on failure and may then be null, so callers must stop when this
// returns false.
bool SensorConfigNoviceDialog::FindPageControls(const char* operation, wxTreeCtrl*& tree, wxBookCtrlBase*& book,
                                                wxStaticText*& title)
{
    tree = dynamic_cast<wxTreeCtrl*>(FindNamed(*this, "sensor_settings_novice_tree"));
    book = dynamic_cast<wxBookCtrlBase*>(FindNamed(*this, "sensor_settings_novice_sensors"));
    title = dynamic_cast<wxStaticText*>(FindNamed(*this, "sensor_settings_novice_title"));
    bool found = tree != nullptr && book != nullptr && title != nullptr;
    for (const char* button :
         {"sensor_settings_novice_apply", "sensor_settings_novice_request", "sensor_settings_novice_restore"}) {
        found = found && FindNamed(*this, button) != nullptr;
    }
    if (!found) {
        ReportUnavailable(operation);
    }
    return found;
}

void SensorConfigNoviceDialog::ShowNoPage()
{
    SelectPanel(wxEmptyString, wxEmptyString, false);
    EnableNodeButtons(false);
    if (wxWindow* title = FindNamed(*this, "sensor_settings_novice_title")) {
        title->Hide();
    }
    // The next focus event rebuilds the tree, even for the same node.
    m_shownNodes[CurrentPort()] = 0;
}

// Skips a missing button silently, since it also runs where FindPageControls has not vouched for
// them.
void SensorConfigNoviceDialog::EnableNodeButtons(bool enable)
{
    for (const char* name :
         {"sensor_settings_novice_apply", "sensor_settings_novice_request", "sensor_settings_novice_restore"}) {
        if (wxWindow* button = FindNamed(*this, name)) {
            button->Enable(enable);
        }
    }
}

// Chooses the fill method by the tree item's text, so these strings have to match the texts the
// tree is built with. False means the text is unknown or the method could not fill its page.
bool SensorConfigNoviceDialog::FillPage(const wxString& text, const tavorin::TavorinConfig& config, wxString& title)
{
    // "Channel 3" gives 3, while "Global" and "Accelerometer (High G)" give 0, which makes
    // ChosenSensorID take the preferred sensor.
    const unsigned n = TrailingNumber(text);
    if (text == "Global") {
        return UseGlobalConfig(config);
    }
    if (text.StartsWith("Accelerometer")) {
        const bool highG = text.Contains("(High G)");
        const unsigned id =
            ChosenSensorID(config, highG ? tavorin::VALUE_ACCELERATION_HIGH_G : tavorin::VALUE_ACCELERATION, n);
        // IDs up to 14 have a triple-axis descriptor. Above that an ordinary accelerometer falls
        // back to its own record, but a high-g one has no such fallback and gets no page.
        if (id <= kLastTripleAxisID) {
            return UseTripleAxisConfig(config, id);
        }
        return !highG && UseAccelConfig(config);
    }
    if (text.StartsWith("Compass")) {
        const unsigned id = ChosenSensorID(config, tavorin::VALUE_COMPASS, n);
        return id <= kLastTripleAxisID ? UseTripleAxisConfig(config, id) : UseCompassConfig(config);
    }
    if (text.StartsWith("Gyroscope")) {
        const unsigned id = ChosenSensorID(config, tavorin::VALUE_GYROSCOPE, n);
        return id <= kLastTripleAxisID ? UseTripleAxisConfig(config, id) : UseGyroConfig(config);
    }
    if (text.StartsWith("Barometer") || text.StartsWith("Temperature")) {
        const unsigned id = ChosenSensorID(
            config, text.StartsWith("Barometer") ? tavorin::VALUE_PRESSURE : tavorin::VALUE_TEMPERATURE, n);
        // These two have no older record to fall back on, so an ID above 7 leaves the page
        // unfilled.
        return id <= kLastSingleAxisID && UseSingleAxisConfig(config, id);
    }
    // For the unknown sensors the number is the sensor ID itself, not a position in a list as
    // above.
    if (text.StartsWith("Unknown Triple ")) {
        return UseTripleAxisConfig(config, n);
    }
    if (text.StartsWith("Unknown Single ")) {
        return UseSingleAxisConfig(config, n);
    }
    if (text == "IEPE Voltage") {
        // The second argument tells the uses of this method apart: -1 for the IEPE voltage, 0 for
        // all inputs together, 1 and up for a single input.
        return UseRaskBoardConfig(config, -1);
    }
    if (text == "Analog Inputs (All)") {
        title = "Combined Analog Input Settings";
        return UseRaskBoardConfig(config, 0) && UseADC2Config(config, 0);
    }
    if (text.StartsWith("Input ")) {
        title = wxString::Format("Analog Input %d Settings", static_cast<int>(n));
        return UseRaskBoardConfig(config, static_cast<int>(n)) && UseADC2Config(config, n);
    }
    if (text == "vyraDAQ" || text.StartsWith("Channel ")) {
        const unsigned channel = text == "vyraDAQ" ? 0 : n;
        if (channel != 0) {
            title = wxString::Format("vyraDAQ Channel %u Settings", channel);
        }
        // The channel page asks the excitation page, so it must exist and be filled.
        SelectPanel("Sensor Excitation", wxEmptyString, true);
        // The result is ignored on purpose of the flow: whether the channel page appears depends
        // on UseVyraDAQSettings alone.
        UsePowerManagementSettings(config);
        return UseVyraDAQSettings(config, channel);
    }
    if (text == "Sensor Excitation") {
        return UsePowerManagementSettings(config);
    }
    if (text == "IMA") {
        return UseIMAConfig(config);
    }
    if (text == "RTC") {
        return UseRTCConfig(config);
    }
    if (text == "GNSS") {
        return UseGPSConfig(config);
    }
    if (text == "Status") {
        return UseStatusConfig(config);
    }
    if (text == "Sampling Channels") {
        // OnTreeSelect enables these buttons for any item of a live port, so this page has to
        // switch them off itself.
        EnableNodeButtons(false);
        title = text;
        return UseChannels(config);
    }
    return false;
}
