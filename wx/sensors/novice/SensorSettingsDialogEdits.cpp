// The novice dialog's edit tracking: every change of the shown page is read
// back into the working copies of the checked nodes, and the records that
// now differ from what the nodes reported are marked for Apply.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/config/AxisConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/DebugLog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsDialogRates.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/sensors/novice/SensorSettingsDialogPageNames.h"

namespace {

using novice_pages::ChosenSensorID;
using novice_pages::kLastSingleAxisID;
using novice_pages::kLastTripleAxisID;
using tavorin::ConfigType;

// The same ID that AddPageRequests asks for on the DAQ pages. IDs count within a kind: this one is
// a single-axis sensor, the GNSS one below an other-axis sensor, though both are 2.
constexpr unsigned kSensorSettingsDialogEditsDAQSensor = 2;
using novice_pages::kPowerSensor;
constexpr unsigned kSensorSettingsDialogEditsGNSSSensor = 2;
constexpr unsigned kLargestFrameSize = 255;
const wxString kExcitationPage = "Sensor Excitation";

// Records of these kinds hold a list of descriptors, possibly for several sensors, so they are
// compared descriptor by descriptor instead of as one text.
bool IsGenericKind(ConfigType kind)
{
    return kind == tavorin::CONFIG_TRIPLE_AXIS || kind == tavorin::CONFIG_SINGLE_AXIS ||
           kind == tavorin::CONFIG_QUAD_AXIS || kind == tavorin::CONFIG_DUAL_AXIS || kind == tavorin::CONFIG_OTHER_AXIS;
}

// The text form of the descriptor of `config` that `like` stands for (same
// sensor, descriptor type and instance); empty when it holds none.
std::wstring MatchingDescriptorText(const tavorin::TavorinConfig& config, const tavorin::AxisConfig& like)
{
    const auto record = std::dynamic_pointer_cast<tavorin::GenericSensorConfig>(config.GetConfig(like.GetConfigType()));
    if (record == nullptr) {
        return {};
    }
    for (const auto& descriptor : record->descriptors) {
        // The instance masks must be equal, not just overlap: a descriptor with mask 1 is not
        // matched by one with mask 3. The first match wins.
        if (descriptor != nullptr && descriptor->GetSensorID() == like.GetSensorID() &&
            descriptor->GetDescriptorType() == like.GetDescriptorType() &&
            descriptor->GetInstanceMask() == like.GetInstanceMask()) {
            return descriptor->ToString();
        }
    }
    return {};
}

// Whether the working copy's record of the kind of `record` (for a generic
// record: each descriptor it carries) reads differently from the received one.
bool DiffersFromReceived(const tavorin::TavorinConfig& received, const tavorin::TavorinConfig& working,
                         const tavorin::AbstractConfig& record)
{
    const ConfigType kind = record.GetConfigType();
    if (IsGenericKind(kind)) {
        if (const auto* generic = dynamic_cast<const tavorin::GenericSensorConfig*>(&record)) {
            // The working record may also hold descriptors of other sensors; only those in
            // `record` decide here. A descriptor that one side lacks reads as empty text and so
            // counts as different from a filled one.
            return std::any_of(generic->descriptors.begin(), generic->descriptors.end(), [&](const auto& descriptor) {
                return descriptor != nullptr &&
                       MatchingDescriptorText(received, *descriptor) != MatchingDescriptorText(working, *descriptor);
            });
        }
    }
    const auto text = [kind](const tavorin::TavorinConfig& config) {
        const auto held = config.GetConfig(kind);
        return held != nullptr ? held->ToString() : std::wstring();
    };
    return text(received) != text(working);
}

// The descriptor texts a DAQ read-back writes to the diagnostic log.
void LogDescriptor(const tavorin::TavorinConfig& config, ConfigType kind, unsigned sensorID, int instance)
{
    const auto record = std::dynamic_pointer_cast<tavorin::GenericSensorConfig>(config.GetConfig(kind));
    if (record == nullptr) {
        return;
    }
    for (const auto& descriptor : record->descriptors) {
        if (descriptor != nullptr && descriptor->GetSensorID() == sensorID &&
            descriptor->GetDescriptorType() == tavorin::AXIS_CONFIGURATION &&
            (instance < 0 || (descriptor->GetInstanceMask() & (1u << (instance - 1))) != 0)) {
            TAVORIN_LOG(-2, descriptor->ToString());
            return;
        }
    }
}

}  // namespace

// Returns null for a node without a working copy, so that callers can skip it; indexing with the
// node would have created an empty one. The pointer leads to the stored copy itself, not to a
// duplicate.
tavorin::TavorinConfig* SensorConfigNoviceDialog::WorkingConfig(unsigned nodeID)
{
    NodeConfigs& nodes = m_workingConfigs[CurrentPort()];
    const auto found = nodes.find(nodeID);
    return found == nodes.end() ? nullptr : &found->second;
}

// Reads the controls of the shown page once for each checked node, lets MarkRecord store and
// compare the result, then updates the tree. With `force` the records are marked even when they
// equal what the node reported.
void SensorConfigNoviceDialog::UpdateModifiedConfig(bool force)
{
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_novice_tree")));
    if (tree == nullptr) {
        ReportUnavailable("OnButtonSetAll");
        return;
    }
    const wxTreeItemId selected = SelectedItem(*tree);
    if (!selected.IsOk()) {
        return;
    }
    const wxString page = tree->GetItemText(selected);
    const std::vector<unsigned> checked = GetDestIDs();
    if (checked.empty()) {
        ShowInfoBar("Check the nodes for which to modify the configuration!", wxICON_INFORMATION);
        return;
    }
    wxCommandEvent plain;
    // Old messages go before the page is read, because ReadBackAnalog may put up new ones that
    // have to stay. The handler wants an event, so an empty one is passed.
    OnHideInfoBar(plain);
    unsigned shown = kAllNodes;
    GetDestID(shown);
    const wxString port = CurrentPort();
    // Shared by all passes of the loop: once one node has raised a message, a later node without
    // one must not hide it.
    bool analogMessageShown = false;
    bool rebuildTree = false;
    for (const unsigned node : checked) {
        NodeConfigs& working = m_workingConfigs[port];
        // Has to come before ReadBackPage, which indexes the map and would otherwise create an
        // empty copy for this node.
        if (working.count(node) == 0) {
            continue;
        }
        const tavorin::TavorinConfig& received = m_receivedConfigs[port][node];
        ReadBackPage(port, node, shown, page, force, analogMessageShown, rebuildTree);
        if (port.StartsWith("log:")) {
            // A replayed log keeps no edits.
            m_modifiedPages.erase(port);
            m_modifiedTypes.erase(port);
            // A deep copy, because the configurations hold their records by pointer: sharing them
            // would let later edits change the received side too, and the comparison would find no
            // difference.
            working[node] = received.GetDeepCopy();
        }
    }

    bool bold = false;
    if (const auto marked = m_modifiedPages.find(port); marked != m_modifiedPages.end()) {
        // Looks at all nodes of the port, not just the checked ones: a page edited for node 5
        // stays bold while only node 7 is checked.
        bold = std::any_of(marked->second.begin(), marked->second.end(),
                           [&page](const auto& node) { return node.second.count(page) != 0; });
    }
    const NodeConfigs& working = m_workingConfigs[port];
    if (const auto shownConfig = working.find(shown); rebuildTree && shownConfig != working.end()) {
        AddSensorsToTree(shownConfig->second, shown);
    } else {
        tree->SetItemBold(selected, bold);
    }
}

// Stores the record in the working copy and sets or clears its marks. Apply picks the kinds to
// send from m_modifiedTypes, while m_modifiedPages decides whether the page's tree item is bold.
// `record` must not be null.
bool SensorConfigNoviceDialog::MarkRecord(const wxString& port, unsigned nodeID,
                                          const std::shared_ptr<tavorin::AbstractConfig>& record, const wxString& page,
                                          bool force, bool markPage)
{
    tavorin::TavorinConfig& working = m_workingConfigs[port][nodeID];
    const tavorin::TavorinConfig& received = m_receivedConfigs[port][nodeID];
    // Has to precede the comparison, which reads the new values from the working copy and not from
    // `record`.
    working.AddConfig(record);
    const ConfigType kind = record->GetConfigType();
    const bool marked = force || DiffersFromReceived(received, working, *record);
    std::set<ConfigType>& types = m_modifiedTypes[port][nodeID];
    std::set<wxString>& pages = m_modifiedPages[port][nodeID];
    if (marked) {
        types.insert(kind);
        if (markPage) {
            pages.insert(page);
        }
    } else {
        // Putting a value back clears the mark: if a node reported a rate of 100 and it is changed
        // to 200 and then to 100 again, the texts are equal and nothing is left to send for it.
        types.erase(kind);
        if (markPage) {
            pages.erase(page);
        }
    }
    return marked;
}

bool SensorConfigNoviceDialog::ReadBackPage(const wxString& port, unsigned nodeID, unsigned shownNode,
                                            const wxString& page, bool force, bool& analogMessageShown,
                                            bool& rebuildTree)
{
    const tavorin::TavorinConfig& working = m_workingConfigs[port][nodeID];
    const unsigned n = novice_pages::TrailingNumber(page);
    const auto markOne = [&](const std::shared_ptr<tavorin::AbstractConfig>& record) {
        // A null record leaves the node's marks as they are and counts as not marked.
        return record != nullptr && MarkRecord(port, nodeID, record, page, force, true);
    };
    // A motion page: the fixed record when the sensor has none of the generic IDs.
    const auto motion = [&](tavorin::ValueType valueType, const std::function<std::shared_ptr<tavorin::AbstractConfig>()>& fixed) {
        // The number in the title takes part in choosing among sensors of the same quantity. An ID
        // above kLastTripleAxisID means that no generic sensor was found, and only then is `fixed`
        // called.
        const unsigned id = ChosenSensorID(working, valueType, n);
        if (id > kLastTripleAxisID) {
            return markOne(fixed());
        }
        return markOne(GetTripleAxisConfig(nodeID, id));
    };

    if (page == "Global") {
        return ReadBackGlobal(port, nodeID, shownNode, force);
    }
    if (page.StartsWith("Accelerometer")) {
        const bool highG = page.Contains("(High G)");
        return motion(highG ? tavorin::VALUE_ACCELERATION_HIGH_G : tavorin::VALUE_ACCELERATION,
                      [&]() -> std::shared_ptr<tavorin::AbstractConfig> {
                          // The extended record wins when the node holds both. With neither, the
                          // null result makes markOne do nothing.
                          if (working.HasConfig(tavorin::CONFIG_ACCEL_EXT)) {
                              return GetAccelConfigExt(nodeID);
                          }
                          return working.HasConfig(tavorin::CONFIG_ACCEL) ? GetAccelConfig(nodeID) : nullptr;
                      });
    }
    if (page.StartsWith("Compass")) {
        return motion(tavorin::VALUE_COMPASS, [&]() -> std::shared_ptr<tavorin::AbstractConfig> {
            return working.HasConfig(tavorin::CONFIG_COMPASS) ? GetCompassConfig(nodeID) : nullptr;
        });
    }
    if (page.StartsWith("Gyroscope")) {
        return motion(tavorin::VALUE_GYROSCOPE, [&]() -> std::shared_ptr<tavorin::AbstractConfig> {
            return working.HasConfig(tavorin::CONFIG_GYRO) ? GetGyroConfig(nodeID) : nullptr;
        });
    }
    if (page.StartsWith("Barometer") || page.StartsWith("Temperature")) {
        const unsigned id = ChosenSensorID(
            working, page.StartsWith("Barometer") ? tavorin::VALUE_PRESSURE : tavorin::VALUE_TEMPERATURE, n);
        return id <= kLastSingleAxisID && markOne(GetSingleAxisConfig(nodeID, id));
    }
    if (page.StartsWith("Unknown Triple ")) {
        // Here the number is the sensor ID itself, with no choice by quantity.
        return markOne(GetTripleAxisConfig(nodeID, n));
    }
    if (page.StartsWith("Unknown Single ")) {
        return markOne(GetSingleAxisConfig(nodeID, n));
    }
    if (page == "IMA") {
        return working.HasConfig(tavorin::CONFIG_IMA) && markOne(GetIMAConfig(nodeID));
    }
    if (page == "RTC") {
        return working.HasConfig(tavorin::CONFIG_RTC) && markOne(GetRTCConfig(nodeID));
    }
    if (page == "GNSS") {
        return working.HasConfig(tavorin::CONFIG_OTHER_AXIS, static_cast<int>(kSensorSettingsDialogEditsGNSSSensor)) &&
               markOne(GetGPSConfig(nodeID));
    }
    if (page == "Status") {
        return working.HasConfig(tavorin::CONFIG_STATUS) && markOne(GetStatusConfig(nodeID));
    }
    if (page == "IEPE Voltage") {
        if (!working.HasConfig(tavorin::CONFIG_RASK_BOARD)) {
            return false;
        }
        // This page shows its texts only through the colours of its controls.
        wxString dropped;
        return markOne(GetRaskBoardConfig(nodeID, -1, dropped, dropped));
    }
    if (page == "Analog Inputs (All)" || page.StartsWith("Input ")) {
        // "Input 3" passes 3, and the page for all inputs passes 0. The DAQ pages below do the
        // same with their channel number.
        return ReadBackAnalog(port, nodeID, page, page.StartsWith("Input ") ? static_cast<int>(n) : 0, force,
                              analogMessageShown);
    }
    if (page == "vyraDAQ" || page.StartsWith("Channel ") || page == kExcitationPage) {
        return ReadBackDAQ(port, nodeID, page, page.StartsWith("Channel ") ? n : 0, force, rebuildTree);
    }
    // Some titles that AddPageRequests knows, such as those starting with "Unknown Quad ", have no
    // reader and end here with their marks unchanged.
    return false;
}

bool SensorConfigNoviceDialog::ReadBackGlobal(const wxString& port, unsigned nodeID, unsigned shownNode, bool force)
{
    const NodeConfigs& nodes = m_workingConfigs[port];
    // `at` throws for an unknown node; ReadBackPage has already indexed the map with the same
    // node, so the entry exists by now.
    const tavorin::TavorinConfig& working = nodes.at(nodeID);
    const auto shown = nodes.find(shownNode);
    // A record the shown node's page does not show is not read for any node.
    const auto bothHold = [&](ConfigType kind) {
        return working.HasConfig(kind) && shown != nodes.end() && shown->second.HasConfig(kind);
    };
    // Both records are read before either is marked, because the frame size is computed from the
    // two together. The radio record may be null in that calculation.
    const auto radio = bothHold(tavorin::CONFIG_RADIO) ? GetRadioConfig(nodeID) : nullptr;
    const auto global = bothHold(tavorin::CONFIG_GLOBAL_SAMPLING) ? GetGlobalConfig(nodeID) : nullptr;
    bool marked = false;
    if (auto* sampling = dynamic_cast<tavorin::GlobalSamplingConfig*>(global.get())) {
        // Computed ahead of MarkRecord, so that the comparison with the received record and the
        // record that Apply sends both include the new frame size.
        const double frameSize = sampling_rates::GetGlobalFrameSize(
            dynamic_cast<const tavorin::RadioConfig*>(radio.get()), *sampling, working.GetLowestModulo());
        // Infinity or NaN has no integer value, so the frame size that GetGlobalConfig gave is
        // then kept. Otherwise the result is rounded up and limited: 12.3 becomes 13, and 300
        // becomes 255.
        if (std::isfinite(frameSize)) {
            // The field holds 8 bits: a larger count is stored as the largest.
            sampling->frameSize = static_cast<std::uint8_t>(
                std::clamp(std::ceil(frameSize), 0.0, static_cast<double>(kLargestFrameSize)));
        }
        // The page is not marked here because two records share it: an unchanged radio record
        // would otherwise clear the mark that a changed sampling record had just set.
        marked = MarkRecord(port, nodeID, global, "Global", force, false);
    }
    if (radio != nullptr) {
        // MarkRecord stands to the left of || so that it runs even when the sampling record is
        // already marked.
        marked = MarkRecord(port, nodeID, radio, "Global", force, false) || marked;
    }
    std::set<wxString>& pages = m_modifiedPages[port][nodeID];
    if (marked) {
        pages.insert("Global");
    } else {
        pages.erase("Global");
    }
    return marked;
}

// One page can feed two records, CONFIG_ADC2 and CONFIG_RASK_BOARD. Each is read only if the node
// holds it, the page is marked if either one is, and the messages of both readers end up in one
// bar.
bool SensorConfigNoviceDialog::ReadBackAnalog(const wxString& port, unsigned nodeID, const wxString& page, int input,
                                              bool force, bool& messageShown)
{
    const tavorin::TavorinConfig& working = m_workingConfigs[port][nodeID];
    wxString adcErrors;
    wxString adcWarnings;
    wxString boardErrors;
    wxString boardWarnings;
    bool marked = false;
    if (working.HasConfig(tavorin::CONFIG_ADC2)) {
        if (const auto inputs = GetADC2Config(nodeID, input, adcErrors, adcWarnings)) {
            marked = MarkRecord(port, nodeID, inputs, page, force, false);
        }
    }
    std::shared_ptr<tavorin::AbstractConfig> board;
    if (working.HasConfig(tavorin::CONFIG_RASK_BOARD)) {
        board = GetRaskBoardConfig(nodeID, input, boardErrors, boardWarnings);
        if (board != nullptr) {
            marked = MarkRecord(port, nodeID, board, page, force, false) || marked;
        }
    }
    std::set<wxString>& pages = m_modifiedPages[port][nodeID];
    if (marked) {
        pages.insert(page);
    } else {
        pages.erase(page);
    }
    // A rejected rate is already in the bar.
    messageShown = std::exchange(m_analogRateRejected, false) || messageShown;
    // With nothing applied from the board, an ignored analog part is an error.
    if (board == nullptr && adcErrors.empty() && !adcWarnings.empty()) {
        adcErrors = adcWarnings;
        adcWarnings.clear();
    }
    // Errors outrank warnings: a single error gives the whole bar the error icon, and the warnings
    // are shown along with it.
    if (!adcErrors.empty() || !boardErrors.empty()) {
        ShowInfoBar(adcErrors + adcWarnings + boardErrors + boardWarnings, wxICON_ERROR);
        messageShown = true;
    } else if (!adcWarnings.empty() || !boardWarnings.empty()) {
        ShowInfoBar(adcWarnings + boardWarnings, wxICON_WARNING);
        messageShown = true;
    } else if (!messageShown) {
        wxCommandEvent plain;
        OnHideInfoBar(plain);
    }
    return marked;
}

bool SensorConfigNoviceDialog::ReadBackDAQ(const wxString& port, unsigned nodeID, const wxString& page,
                                           unsigned channel, bool force, bool& rebuildTree)
{
    const tavorin::TavorinConfig& working = m_workingConfigs[port][nodeID];
    const tavorin::TavorinConfig& received = m_receivedConfigs[port][nodeID];
    bool marked = false;
    if (working.HasConfig(tavorin::CONFIG_SINGLE_AXIS, static_cast<int>(kSensorSettingsDialogEditsDAQSensor))) {
        if (const auto settings = GetVyraDAQSettings(nodeID, channel)) {
            // MarkRecord adds the record too, but the log calls come before it; without this line
            // the second one would still read the old values.
            m_workingConfigs[port][nodeID].AddConfig(settings);
            LogDescriptor(received, tavorin::CONFIG_SINGLE_AXIS, kSensorSettingsDialogEditsDAQSensor, static_cast<int>(channel));
            LogDescriptor(working, tavorin::CONFIG_SINGLE_AXIS, kSensorSettingsDialogEditsDAQSensor, static_cast<int>(channel));
            marked = MarkRecord(port, nodeID, settings, page, force, true);
        }
    }
    if (working.HasConfig(tavorin::CONFIG_OTHER_AXIS, static_cast<int>(kPowerSensor))) {
        // The power record is not tied to the selected page: it is read on each of the DAQ pages
        // and marked under "Sensor Excitation".
        if (const auto power = GetPowerManagementSettings(nodeID)) {
            // Taken before MarkRecord, which changes this very mark; afterwards the old state
            // would be lost.
            const bool wasMarked = m_modifiedPages[port][nodeID].count(kExcitationPage) != 0;
            m_workingConfigs[port][nodeID].AddConfig(power);
            LogDescriptor(received, tavorin::CONFIG_OTHER_AXIS, kPowerSensor, -1);
            LogDescriptor(working, tavorin::CONFIG_OTHER_AXIS, kPowerSensor, -1);
            const bool powerMarked = MarkRecord(port, nodeID, power, kExcitationPage, force, true);
            // The excitation item is not the selected one: only a rebuild shows its new weight.
            rebuildTree = wasMarked != powerMarked;
            marked = powerMarked || marked;
        }
    }
    return marked;
}
