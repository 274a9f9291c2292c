// A sensor settings dialog on the common base whose own operations only note
// their calls, with a small layout built in code, on a real main window with
// the scripted library. Ports "COM1" (selected) and "COM2" are open.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "data/DeviceInfo.h"
#include "data/TavorinConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/CalibrationSettings.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {

// Provides a settings dialog that records what its base asks of it, and a fixture that puts it on
// a main window where COM1 is selected. Several overrides add a line of text to `calls`, others do
// nothing, and the two queries answer from fields the test sets. Tests make nodes known through
// Know or KnowDevice and pass configurations in through Deliver, which also runs the event loop.
// SetUp ends by marking the log and clearing the call journal, so that what a test reads there
// starts after the set-up. The free functions at the end build configurations to deliver.
class NotingSensorDialog : public SensorConfigDialog {
public:
    // The widgets and sizers come first because the two Initialize calls at the end take the panel
    // and the placeholders as arguments. Parent windows own their children and a window owns its
    // sizer, so nothing made with new here is deleted by hand.
    explicit NotingSensorDialog(TavorinStudio* frame) : SensorConfigDialog(frame)
    {
        Create(frame, wxID_ANY, "Sensors");
        auto* top = new wxBoxSizer(wxVERTICAL);
        infoPlaceholder = new wxStaticText(this, wxID_ANY, "info");
        top->Add(infoPlaceholder, 0, wxEXPAND);
        panel = new wxPanel(this);
        auto* panelSizer = new wxBoxSizer(wxVERTICAL);
        listPlaceholder = new wxStaticText(panel, wxID_ANY, "Nodes");
        panelSizer->Add(listPlaceholder, 0, wxALL, 2);
        panel->SetSizer(panelSizer);
        top->Add(panel, 1, wxEXPAND);
        SetSizer(top);
        InitializeNodeList(panel, listPlaceholder);
        InitializeInfoBar(infoPlaceholder);
    }

    using SensorConfigDialog::SelectInTree;
    void CalibrationUpdate(const wxString& port, const unsigned& nodeID,
                           const tavorin::CalibrationResults& results) override
    {
        // The configuration type is written as its number, so a note reads like
        // "CalibrationUpdate(COM1, 5, type 3, sensor 0)".
        calls.push_back("CalibrationUpdate(" + port.ToStdString() + ", " + std::to_string(nodeID) + ", type " +
                        std::to_string(results.configType) + ", sensor " + std::to_string(results.sensorID) + ")");
        calibrated.push_back(results);
    }
    // Leaves no note, so a test that compares `calls` as a whole does not see panel changes.
    void SelectPanel(const wxString&, const wxString&, bool) override {}
    void OnTreeSelect(wxTreeEvent& event) override
    {
        calls.push_back("OnTreeSelect(" + std::to_string(event.GetInt()) + ", id " + std::to_string(event.GetId()) +
                        ")");
    }
    void OnNodeListClicked(wxListEvent& event) override
    {
        calls.push_back("OnNodeListClicked(" + std::to_string(event.GetInt()) + ", id " +
                        std::to_string(event.GetId()) + ")");
    }
    void OnButtonGetAll(wxCommandEvent& event) override
    {
        calls.push_back("OnButtonGetAll(" + std::to_string(event.GetInt()) + ")");
    }
    void AddSensorsToTree(const tavorin::TavorinConfig&, const unsigned& nodeID) override
    {
        calls.push_back("AddSensorsToTree(" + std::to_string(nodeID) + ")");
    }
    // Nothing counts as selected until a test inserts the type into `selectedTypes`.
    bool IsConfigSelected(const tavorin::ConfigType& type) override { return selectedTypes.count(type) != 0; }
    // Notes the text and returns `treeAnswer`, which is false unless the test sets it. This
    // override would hide other base overloads of the same name; the using declaration above keeps
    // them callable.
    bool SelectInTree(wxString text) override
    {
        calls.push_back("SelectInTree(" + text.ToStdString() + ")");
        return treeAnswer;
    }
    void SetStoreConfigMessage(const wxString&) override {}
    void OnSerialUpdate(const wxString&, bool, bool, bool) override {}
    void OnConfigUpdate(const wxString&, unsigned, const std::shared_ptr<tavorin::TavorinConfig>&) override {}
    void OnServiceResponse(const wxString&, unsigned, const std::shared_ptr<tavorin::ServiceResponse>&) override {}
    void OnStoreConfigResponse(const wxString&, unsigned, bool) override {}

    // The bar's hold flags and store texts, as the novice Apply and store handling set them.
    void HoldInfoBar(const wxString& success, const wxString& failure, bool withDontShowButton)
    {
        m_infoBarHeld = true;
        m_storeAllPending = true;
        m_storeSuccessText = success;
        m_storeFailureText = failure;
        // The button and its flag are set together, so that the flag holds only while there is a
        // button to remove.
        if (withDontShowButton) {
            m_infoBar->AddButton(kInfoBarDontShowId, "Don't show again.");
            m_dontShowButtonShown = true;
        }
    }
    // Changes the working copy of a node of the current port, as a page edit does.
    void EditWorking(unsigned node, const std::function<void(tavorin::TavorinConfig&)>& edit)
    {
        // Both lookups use at(), which throws std::out_of_range when the current port or the node
        // has no working copy, instead of adding an empty one. The edit gets a reference and so
        // changes the copy in place.
        edit(m_workingConfigs.at(CurrentPort()).at(node));
    }
    bool IsInfoBarHeld() const { return m_infoBarHeld; }
    bool IsStoreAllPending() const { return m_storeAllPending; }
    // Joined without a separator: "a" and "b" give "ab", and the result is empty only when both
    // texts are.
    wxString StoreTexts() const { return m_storeSuccessText + m_storeFailureText; }
    bool IsDontShowButtonShown() const { return m_dontShowButtonShown; }

    // Notes in the order the calls came. SetUp does not clear them, so a test interested in later
    // calls only has to clear them itself.
    std::vector<std::string> calls;
    // The results of each CalibrationUpdate, in order.
    std::vector<tavorin::CalibrationResults> calibrated;
    std::set<tavorin::ConfigType> selectedTypes;
    bool treeAnswer = false;
    wxPanel* panel = nullptr;
    wxStaticText* listPlaceholder = nullptr;
    wxStaticText* infoPlaceholder = nullptr;
};

// Hardware numbers that Serial shifts above the node ID.
constexpr unsigned long kNodeHardware = 11;
constexpr unsigned long kGatewayHardware = 4;

class SensorSettings : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        // A skip in the base's SetUp only leaves that function, so it has to be checked here too.
        // `dialog` then stays null, which TearDown allows for.
        if (IsSkipped()) {
            return;
        }
        settings.portStates["COM1"] = PORT_OPEN;
        settings.portStates["COM2"] = PORT_OPEN;
        settings.autoStoreSettings = true;
        settings.timeoutStoreConfig = 15;
        MakeFrame();
        ConnectionInfo com1;
        com1.portName = "COM1";
        // COM1 is selected before the dialog is made, so the dialog starts with a current port.
        frame->SelectConnection(com1, true);
        dialog = new NotingSensorDialog(frame);
        // Handles the events the construction queued before the mark is taken and the journal
        // cleared; otherwise their traces could count as the test's own.
        Idle();
        logMark = frame->GetLogLines().size();
        CallJournal::Get().Clear();
    }
    void TearDown() override
    {
        // The dialog goes before the base takes down the main window it stands on. Destroy lets
        // wxWidgets delete a top-level window once its pending events are done.
        if (dialog != nullptr) {
            dialog->Destroy();
            dialog = nullptr;
        }
        ScriptedMainFrame::TearDown();
    }

    // A node the main window knows: serial numbers carry the node ID in their low 16 bits.
    static std::uint64_t Serial(unsigned node, unsigned long hardware = kNodeHardware)
    {
        // Node 5 with hardware 11 gives 11 * 524288 + 5 = 5767173. The node must fit in 16 bits,
        // or it would spill into the bits above the ID.
        return (hardware << 19) | node;
    }
    void Know(const wxString& port, unsigned node, std::uint64_t serial)
    {
        // The record is stored before the window hears of the node, so it is there if the window
        // asks at once. Knowing the same port and node again replaces the record.
        library->deviceInfos.insert_or_assign({port.ToStdWstring(), node}, tavorin::DeviceInfo(serial));
        frame->AddKnownNode(port, node);
    }
    void Know(unsigned node, unsigned long hardware = kNodeHardware) { Know("COM1", node, Serial(node, hardware)); }
    // A node as its version reply describes it: how it is reached and its firmware.
    void KnowDevice(const wxString& port, unsigned node, tavorin::DeviceConnection connection,
                    tavorin::ServiceVersionNumber firmware, unsigned long hardware = kNodeHardware)
    {
        tavorin::ServiceResponseGetVersion version(tavorin::ServiceHardwareTypeID(hardware),
                                                   tavorin::ServiceRevisionTypeID(0));
        version.version = firmware;
        tavorin::ServiceResponseGetSerialNr serial;
        serial.serialNr = Serial(node, hardware);
        const tavorin::DeviceInfo info(node, connection, version, serial);
        // The same record goes to the library and to the window's cache, so both sources agree on
        // the node.
        library->deviceInfos.insert_or_assign({port.ToStdWstring(), node}, info);
        frame->CacheDeviceInfo(port, info);
        frame->AddKnownNode(port, node);
    }

    // As the library delivers it: its first container of the node is the one it keeps.
    void Deliver(unsigned node, const std::shared_ptr<tavorin::TavorinConfig>& config, const wxString& port = "COM1")
    {
        // emplace leaves an existing entry alone, so a second delivery for the node reaches the
        // dialog but does not change the library's copy. The configuration is dereferenced and
        // must not be null.
        library->configurations.emplace(ScriptedGuiLibrary::NodeKey{port.ToStdWstring(), node}, *config);
        dialog->ConfigUpdate(port, node, config);
        Idle();
    }

    // Runs the event loop until it is idle.
    static void Idle()
    {
        // The second Pump handles what the yield has queued. Passing true makes a nested Yield
        // return quietly instead of asserting.
        Pump();
        wxTheApp->Yield(true);
        Pump();
    }

    // The nodes of the list in row order, with their check states.
    std::vector<std::pair<unsigned, bool>> ListRows() const
    {
        std::vector<std::pair<unsigned, bool>> rows;
        wxCheckedListCtrl* list = dialog->GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            rows.emplace_back(list->GetNodeID(row), list->IsChecked(row));
        }
        return rows;
    }

    // The log pane's lines since the dialog was made.
    std::vector<std::pair<LogLevels, std::string>> LogLines()
    {
        // Lines still on their way through the event loop have to arrive before the log is read.
        Idle();
        std::vector<std::pair<LogLevels, std::string>> lines;
        const auto& all = frame->GetLogLines();
        for (std::size_t index = logMark; index < all.size(); ++index) {
            lines.emplace_back(all[index].first, all[index].second.ToStdString());
        }
        return lines;
    }

    NotingSensorDialog* dialog = nullptr;
    std::size_t logMark = 0;
};

// Configurations built from the record classes.
inline std::shared_ptr<tavorin::TavorinConfig> Config(const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records)
{
    auto config = std::make_shared<tavorin::TavorinConfig>();
    for (const auto& record : records) {
        config->AddConfig(record);
    }
    return config;
}

// `streaming` sets both enable flags alike; a test that needs them to differ changes the returned
// record.
inline std::shared_ptr<tavorin::GlobalSamplingConfig> Global(std::uint16_t freq, bool streaming = true,
                                                             std::uint8_t transmitTypes = 1)
{
    auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
    global->freq = freq;
    global->globalEnable = streaming;
    global->transmitEnable = streaming;
    global->transmitTypes = transmitTypes;
    return global;
}

inline std::shared_ptr<tavorin::GenericSensorConfig> Generic(
    tavorin::ConfigType type, const std::vector<std::shared_ptr<tavorin::AxisConfig>>& descriptors)
{
    auto record = std::make_shared<tavorin::GenericSensorConfig>(type);
    // Replaces the whole descriptor list. The axis objects stay shared with the caller, so a later
    // change through the caller's pointers shows in the record.
    record->descriptors = descriptors;
    return record;
}

}  // namespace studio::test
