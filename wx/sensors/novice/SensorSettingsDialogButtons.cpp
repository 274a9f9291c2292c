// The novice dialog's buttons: Apply sends the marked records of the
// checked nodes; Request and Restore ask the shown node for the shown
// page's records; the port-wide buttons request, reset and store all; the
// store answers are collected into one report.
#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include <wx/infobar.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/config/SpecificSensorSettings.h"
#include "wx/app/CallJournal.h"
#include "wx/app/MessageBox.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/sensors/novice/SensorSettingsDialogPageNames.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/LoggingDialog.h"

namespace {

using tavorin::ConfigType;

using novice_pages::kLastSingleAxisID;
using novice_pages::kLastTripleAxisID;
// Goes where AddConfig and HasConfig take a sensor ID: the entry then names a record kind as a
// whole instead of one sensor in it.
constexpr int kWholeRecord = -1;
// The store report breaks its line once, sooner while the bar carries a second button.
constexpr std::size_t kReportLineWithButton = 70;
constexpr std::size_t kReportLine = 100;

// Requests for every sensor of the generic kind whose quantity is `valueType`.
void RequestSensors(tavorin::TavorinConfig& request, ConfigType kind, unsigned lastSensor,
                    tavorin::ValueType valueType)
{
    // `lastSensor` is itself a valid ID, hence the inclusive bound. Several IDs can measure the
    // same quantity, and they are all requested together.
    for (unsigned sensor = 0; sensor <= lastSensor; ++sensor) {
        if (tavorin::SpecificSensorSettings::GetType(kind, sensor) == valueType) {
            request.AddConfig(kind, static_cast<int>(sensor), tavorin::AXIS_CONFIGURATION);
        }
    }
}

void RequestWhole(tavorin::TavorinConfig& request, std::initializer_list<ConfigType> kinds)
{
    for (const ConfigType kind : kinds) {
        request.AddConfig(kind, kWholeRecord, tavorin::AXIS_CONFIGURATION);
    }
}

// The request entries behind a page; `question` becomes the name the reset question uses.
void AddPageRequests(tavorin::TavorinConfig& request, const wxString& page, wxString& question)
{
    using namespace tavorin;
    const int n = static_cast<int>(novice_pages::TrailingNumber(page));
    question = page;
    if (page == "Global") {
        RequestWhole(request, {CONFIG_GLOBAL_SAMPLING, CONFIG_RADIO});
    } else if (page.StartsWith("Accelerometer")) {
        if (page.Contains("(High G)")) {
            RequestSensors(request, CONFIG_TRIPLE_AXIS, kLastTripleAxisID, VALUE_ACCELERATION_HIGH_G);
        } else {
            // The values of this page can come from a fixed record or from a generic triple-axis
            // sensor, as the fallback in ReadBackPage shows, so both sources are requested.
            RequestWhole(request, {CONFIG_ACCEL, CONFIG_ACCEL_EXT});
            RequestSensors(request, CONFIG_TRIPLE_AXIS, kLastTripleAxisID, VALUE_ACCELERATION);
        }
    } else if (page.StartsWith("Compass")) {
        RequestWhole(request, {CONFIG_COMPASS});
        RequestSensors(request, CONFIG_TRIPLE_AXIS, kLastTripleAxisID, VALUE_COMPASS);
    } else if (page.StartsWith("Gyroscope")) {
        RequestWhole(request, {CONFIG_GYRO});
        RequestSensors(request, CONFIG_TRIPLE_AXIS, kLastTripleAxisID, VALUE_GYROSCOPE);
    } else if (page.StartsWith("Barometer")) {
        RequestSensors(request, CONFIG_SINGLE_AXIS, kLastSingleAxisID, VALUE_PRESSURE);
    } else if (page.StartsWith("Temperature")) {
        RequestSensors(request, CONFIG_SINGLE_AXIS, kLastSingleAxisID, VALUE_TEMPERATURE);
    } else if (page.StartsWith("Unknown Single ")) {
        request.AddConfig(CONFIG_SINGLE_AXIS, n, AXIS_CONFIGURATION);
    } else if (page.StartsWith("Unknown Dual ")) {
        request.AddConfig(CONFIG_DUAL_AXIS, n, AXIS_CONFIGURATION);
    } else if (page.StartsWith("Unknown Triple ")) {
        request.AddConfig(CONFIG_TRIPLE_AXIS, n, AXIS_CONFIGURATION);
    } else if (page.StartsWith("Unknown Quad ")) {
        request.AddConfig(CONFIG_QUAD_AXIS, n, AXIS_CONFIGURATION);
    } else if (page.StartsWith("Unknown Other ")) {
        request.AddConfig(CONFIG_OTHER_AXIS, n, AXIS_CONFIGURATION);
    } else if (page == "IEPE Voltage") {
        RequestWhole(request, {CONFIG_RASK_BOARD});
    } else if (page == "Analog Inputs (All)" || page.StartsWith("Input ")) {
        // The input pages share these two records: "Input 3" makes the same request as "Analog
        // Inputs (All)". The question therefore names the whole group, since a reset is not
        // limited to one input.
        RequestWhole(request, {CONFIG_RASK_BOARD, CONFIG_ADC2});
        question = "Analog Input";
    } else if (page == "vyraDAQ" || page.StartsWith("Channel ") || page == "Sensor Excitation") {
        // Single-axis sensor 2 is the one ReadBackDAQ reads back, so the ID here must change
        // together with the constant there. The channel and excitation pages share this request,
        // so a reset from one of them covers the others too.
        request.AddConfig(CONFIG_SINGLE_AXIS, 2, AXIS_CONFIGURATION);
        request.AddConfig(CONFIG_OTHER_AXIS, 0, AXIS_CONFIGURATION);
        question = "vyraDAQ";
    } else if (page == "IMA") {
        RequestWhole(request, {CONFIG_IMA});
    } else if (page == "RTC") {
        RequestWhole(request, {CONFIG_RTC});
    } else if (page == "GNSS") {
        request.AddConfig(CONFIG_OTHER_AXIS, 2, AXIS_CONFIGURATION);
    } else if (page == "Status") {
        RequestWhole(request, {CONFIG_STATUS});
    }
}

// A request for every record kind.
tavorin::TavorinConfig RequestAll(bool reset)
{
    tavorin::TavorinConfig request;
    request.SetIsRequest(true);
    request.SetIsDefault(reset);
    // Walks the enumerators as numbers, so it relies on the kinds lying without gaps between
    // CONFIG_RADIO and CONFIG_OTHER_AXIS, both included. A new kind numbered outside that range
    // would be left out of the port-wide request and reset.
    for (unsigned kind = tavorin::CONFIG_RADIO; kind <= tavorin::CONFIG_OTHER_AXIS; ++kind) {
        request.AddConfig(static_cast<ConfigType>(kind), kWholeRecord, tavorin::AXIS_CONFIGURATION);
    }
    return request;
}

bool Confirmed(const wxString& caption, const wxString& text, long icon, wxWindow* parent)
{
    return ShowMessage(text, caption, wxYES_NO | icon, parent) == wxYES;
}

}  // namespace

// Builds one configuration per checked node from the record kinds marked for it and sends it. The
// user is asked at most twice: once if a checked node logs to flash, and once before the first
// send.
void SensorConfigNoviceDialog::OnButtonApply(wxCommandEvent& event)
{
    const std::vector<unsigned> checked = GetDestIDs();
    if (checked.empty()) {
        ShowInfoBar("Check the nodes that should receive the (modified) configurations!", wxICON_INFORMATION);
        return;
    }
    OnHideInfoBar(event);
    const wxString port = CurrentPort();

    bool logsToFlash = false;
    if (const std::shared_ptr<LoggingDialog>& logging = m_mainFrame->GetLoggingDialog(true)) {
        for (const unsigned node : checked) {
            logsToFlash = logsToFlash || logging->IsLoggingToFlash(port, node);
        }
    }
    // This flag has two uses: it keeps the send question from coming again after the first send,
    // and if it is still true after the loop, no node was sent anything.
    bool confirm = true;
    bool aborted = false;
    bool declined = false;
    wxString refusals;
    if (logsToFlash) {
        confirm = false;
        // The question is whether to abort, so Yes stops here and No goes on. After a No the
        // ordinary send question still follows, as `confirm` is set again.
        if (Confirmed("Logging to Flash is enabled!",
                      "Changing the configuration while logging to flash is enabled\ncould cause missing samples in "
                      "the flash log.\n\nAbort?",
                      wxICON_WARNING, this)) {
            UpdateModifiedConfig(true);
            aborted = true;
        } else {
            confirm = true;
        }
    }

    if (!aborted) {
        std::map<unsigned, std::set<ConfigType>>& modified = m_modifiedTypes[port];
        const bool anyModified = std::any_of(checked.begin(), checked.end(),
                                             [&modified](unsigned node) { return !modified[node].empty(); });
        // With nothing marked, Apply sends the shown page as it stands: the forced pass marks its
        // records whether or not they differ. The question then says "selected" instead of
        // "modified".
        if (!anyModified) {
            UpdateModifiedConfig(true);
        }
        const wxString word = anyModified ? "modified" : "selected";
        for (const unsigned node : checked) {
            tavorin::TavorinConfig* working = WorkingConfig(node);
            if (working == nullptr) {
                continue;
            }
            tavorin::TavorinConfig apply;
            apply.SetIsRequest(false);
            // Looked up again instead of through `modified`: for a replayed log
            // UpdateModifiedConfig has erased the port's entry, and that reference would no longer
            // be valid.
            for (const ConfigType kind : m_modifiedTypes[port][node]) {
                if (working->HasConfig(kind, kWholeRecord, tavorin::AXIS_CONFIGURATION)) {
                    // The working record itself: what is sent is what the page shows.
                    apply.AddConfig(working->GetConfig(kind));
                }
            }
            if (!apply.HasConfigs()) {
                continue;
            }
            // Asked at the first node that has something to send. With nodes 1, 2 and 3 checked
            // and only 2 and 3 marked, the question comes at node 2, and node 3 is sent without
            // another.
            if (confirm) {
                if (!Confirmed("Confirm", "Are you sure you want to send the " + word + " configuration to all checked nodes?",
                               wxICON_INFORMATION, this)) {
                    declined = true;
                    break;
                }
            }
            // A refusal does not stop the loop; the remaining nodes are still tried. Two nodes
            // refused with the same text give one line in the report.
            if (!SendConfig(port, apply, node, true, true) && !refusals.Contains(GetSendError())) {
                refusals += GetSendError() + "\n";
            }
            confirm = false;
        }
        // `confirm` is still true only if each checked node was skipped, for want of a working
        // copy or of marked records in it. `declined` keeps a No from being logged as this case.
        if (confirm && !declined) {
            m_mainFrame->AddLog(LOGLEVEL_WARNING, "Unable to create the configuration.");
            return;
        }
    }
    if (!refusals.empty()) {
        ShowInfoBar(refusals, wxICON_ERROR);
        return;
    }
    ShowSaveSettingsHint();
}

void SensorConfigNoviceDialog::ShowSaveSettingsHint()
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (!settings.showSaveSettingsInfoMessage || settings.autoStoreSettings || m_infoBar == nullptr) {
        return;
    }
    // The bar keeps its buttons between messages, so this one may be added just once.
    // OnStoreConfigResponse reads the same flag to break its report line sooner.
    if (!m_dontShowButtonShown) {
        m_dontShowButtonShown = true;
        m_infoBar->AddButton(kInfoBarDontShowId, "Don't show again.");
        m_infoBar->Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnDontShowSaveSettings, this, kInfoBarDontShowId);
        m_infoBar->Layout();
    }
    m_infoBarHeld = true;
    ShowInfoBar("To store these settings permanently on the node(s), press the save-button on the left.\nOtherwise, "
                "the settings are lost once the node is powered off.",
                wxICON_INFORMATION);
}

void SensorConfigNoviceDialog::OnButtonGet(wxCommandEvent&) { OnGetConfig(false); }

void SensorConfigNoviceDialog::OnButtonRestore(wxCommandEvent&) { OnGetConfig(true); }

// Works on the shown node, not on the checked ones. Request and Restore send the same entries;
// they differ in the default flag and in the question that precedes a reset.
void SensorConfigNoviceDialog::OnGetConfig(bool reset)
{
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_novice_tree")));
    if (tree == nullptr) {
        ReportUnavailable("OnGetConfig");
        return;
    }
    const wxTreeItemId selected = SelectedItem(*tree);
    unsigned shown = kAllNodes;
    if (!selected.IsOk() || !GetDestID(shown)) {
        return;
    }
    const wxString page = tree->GetItemText(selected);
    const wxString port = CurrentPort();
    tavorin::TavorinConfig request;
    request.SetIsRequest(true);
    request.SetIsDefault(reset);
    wxString question;
    AddPageRequests(request, page, question);
    // AddPageRequests has to run first, as it fills `question`. A plain request is sent without
    // asking. On page "Input 3" a reset asks about the "Analog Input" configuration.
    if (reset && !Confirmed("Confirm",
                            "Are you sure you want to reset the " + question + " configuration of " +
                                m_mainFrame->NodeToStr(shown, port, 0) + " to the factory-default settings?",
                            wxICON_INFORMATION, this)) {
        return;
    }
    SendConfig(port, request, shown, true, true);
}

void SensorConfigNoviceDialog::OnButtonGetAll(wxCommandEvent& event)
{
    const wxString port = CurrentPort();
    const auto& states = m_mainFrame->GetConfig().portStates;
    const auto state = states.find(port);
    if (port.empty() || state == states.end() || state->second != PORT_OPEN) {
        return;
    }
    // A positive number in the event narrows the request to that node; zero or a negative one asks
    // all nodes.
    const unsigned node = event.GetInt() > 0 ? static_cast<unsigned>(event.GetInt()) : kAllNodes;
    SendConfig(port, RequestAll(false), node, true, true);
}

void SensorConfigNoviceDialog::OnButtonRestoreAll(wxCommandEvent& event)
{
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_novice_tree")));
    if (tree == nullptr) {
        ReportUnavailable("OnButtonRestoreAll");
        return;
    }
    if (!SelectedItem(*tree).IsOk()) {
        return;
    }
    const std::vector<unsigned> checked = GetDestIDs();
    if (checked.empty()) {
        ShowInfoBar("Check the nodes that have to be reset to the factory-default settings!", wxICON_INFORMATION);
        return;
    }
    OnHideInfoBar(event);
    const tavorin::TavorinConfig request = RequestAll(true);
    if (!Confirmed("Confirm",
                   "Are you sure you want to reset all configurations of all checked nodes to the factory-default "
                   "settings?",
                   wxICON_INFORMATION, this)) {
        return;
    }
    const wxString port = CurrentPort();
    for (const unsigned node : checked) {
        SendConfig(port, request, node, true, true);
    }
}

void SensorConfigNoviceDialog::OnButtonStoreAll(wxCommandEvent& event)
{
    OnHideInfoBar(event);
    // The old reports are cleared and the flag is set before the first store goes out, because
    // OnStoreConfigResponse appends to these texts and drops answers while the flag is false.
    m_storeSuccessText.clear();
    m_storeFailureText.clear();
    m_storeAllPending = true;
    const wxString port = CurrentPort();
    for (const unsigned node : GetDestIDs()) {
        JournalCall("TavorinStudio", "SendConfigStore", node, port);
        m_mainFrame->SendConfigStore(node, port);
        JournalCall("TavorinStudio", "ClearStoreConfigCountdown", port, node);
        // Takes port and node in the opposite order from SendConfigStore above.
        m_mainFrame->ClearStoreConfigCountdown(port, node);
    }
}

// Takes one node's result at a time and rewrites the bar with everything gathered since the last
// OnButtonStoreAll. Answers are dropped while the dialog is hidden, while no store-all is pending,
// or when they belong to another port.
void SensorConfigNoviceDialog::OnStoreConfigResponse(const wxString& port, unsigned nodeID, bool success)
{
    if (!IsShown() || !m_storeAllPending || port != CurrentPort()) {
        return;
    }
    const wxString name = m_mainFrame->NodeToStr(nodeID, port, 0);
    wxString& report = success ? m_storeSuccessText : m_storeFailureText;
    const std::size_t lineLength = m_dontShowButtonShown ? kReportLineWithButton : kReportLine;
    if (report.empty()) {
        report = (success ? "Configuration successfully saved for: " : "Failed to save configuration for: ") + name;
    } else if (report.length() >= lineLength && !report.Contains("\n")) {
        report += ",\n" + name;
    } else {
        report += ", " + name;
    }
    m_infoBarHeld = true;
    // One failure is enough for the error icon, and later successes do not change it back, since
    // the failure text lasts until the next OnButtonStoreAll.
    ShowInfoBar(m_storeSuccessText + "\n" + m_storeFailureText,
                m_storeFailureText.empty() ? wxICON_INFORMATION : wxICON_ERROR);
}

void SensorConfigNoviceDialog::SetStoreConfigMessage(const wxString& message)
{
    auto* label = dynamic_cast<wxStaticText*>(FindWindow(XRCID("sensor_settings_novice_autostore_message")));
    if (label == nullptr) {
        ReportUnavailable("SetStoreConfigMessage");
        return;
    }
    label->SetLabel(message);
}
