/*
 * Sends service requests picked from a fixed command table and passes the replies on to a handler
 * for their kind. OnButtonSend settles the receiver, lets AskPayload prompt for the few commands
 * that carry data, and calls SendServiceRequest once per chosen protocol version. Replies come
 * back separately through OnServiceResponse, which sorts them by group and type. The position in
 * the command choice is the row in the table, and the position in the node choice is the index
 * into m_nodeIDs, so each pair must keep the same order. The last address and interface entries
 * are kept as defaults for the next prompt.
 */
#include "wx/devices/ServiceDialog.h"

#include <iterator>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/xrc/xmlres.h>

#include "data/Encoding.h"
#include "data/ServiceMessage.h"
#include "data/ServiceResponseEcho.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/ServiceResponseLists.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/NodeUpdateRoute.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// The text is what the choice shows; group and command together identify the service, as the same
// command number occurs in several groups.
struct ServiceCommand {
    const char* text;
    tavorin::ServiceGroup group;
    unsigned char command;
};

// In the order of the command choice.
const ServiceCommand kCommands[] = {
    {"Echo Request", tavorin::SERVICE_GENERAL, 0},    {"Get NetInfo", tavorin::SERVICE_GENERAL, 3},
    {"Get Serial Number", tavorin::SERVICE_DEVICE, 2}, {"Assign Address", tavorin::SERVICE_DEVICE, 0},
    {"Get Version Info", tavorin::SERVICE_DEVICE, 3},  {"Get Process Stats", tavorin::SERVICE_DEVICE, 4},
    {"List Interface", tavorin::SERVICE_INTERFACES, 0}, {"List ARP", tavorin::SERVICE_ARP, 0},
    {"List Forwarders", tavorin::SERVICE_FORWARDERS, 0}, {"List Connectors", tavorin::SERVICE_CONNECTORS, 0},
    {"Get Radio Config", tavorin::SERVICE_RADIO, 1},  {"Get Radio Enable", tavorin::SERVICE_RADIO, 3},
    {"Get Radio Channel", tavorin::SERVICE_MAC, 3},   {"Get Mac Slot Nr", tavorin::SERVICE_MAC, 1},
    {"Get Mac Slot Count", tavorin::SERVICE_MAC, 5},  {"Get Mac Slot Freq", tavorin::SERVICE_MAC, 7},
};

// An index into the table above, so it has to move along when a row is inserted before that entry.
constexpr int kDefaultCommand = 4;  // "Get Version Info"
// These three are positions in the version choice and must match the order in which FillCommands
// appends "0", "1" and "both".
constexpr int kVersionZero = 0;
constexpr int kVersionOne = 1;
constexpr int kVersionBoth = 2;
// The version-0 id of every pair without a version-0 form.
constexpr unsigned kNoVersionZero = 10;
// The receiver when broadcast is ticked or no listed node is selected.
constexpr unsigned kServiceAllNodes = 0xFFFF;
// The largest payload length a frame of the protocol can state.
constexpr long long kMaxEchoPayload = 65535;
// Two bytes of address followed by eight bytes of serial number.
constexpr std::size_t kAddressPayloadBytes = 10;

bool IsEcho(tavorin::ServiceGroup group, unsigned char command)
{
    return group == tavorin::SERVICE_GENERAL && command == 0;
}

// A decimal answer; false when the text is no number. A text of digits too
// long for the type counts as a huge number.
bool ReadDecimal(const wxString& answer, long long& value)
{
    // Fails for text that is not entirely a number, but also for a number that does not fit; the
    // digit check below tells these two apart.
    if (answer.ToLongLong(&value)) {
        return true;
    }
    wxString digits = answer;
    digits.Trim(true).Trim(false);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == wxString::npos) {
        // One above the limit is enough for AskPayload to refuse it. The 20-digit text
        // 99999999999999999999 thus comes out as 65536 instead of passing for no number, which
        // would send an echo without payload.
        value = kMaxEchoPayload + 1;
        return true;
    }
    return false;
}

}  // namespace

// The preset address text has 4 + 8 + 8 = 20 hexadecimal digits, exactly the 10 bytes that
// AskPayload requires, and shows how an entry may be spaced.
ServiceDialog::ServiceDialog(TavorinStudio* mainFrame)
    : m_mainFrame(mainFrame), m_addressPayload("0000  00000000 00000000")
{
    TavorinStudio::LoadDialog(this, mainFrame, "Service");
    Bind(wxEVT_CHECKBOX, &ServiceDialog::OnCheckBroadcast, this, XRCID("device_info_broadcast"));
    Bind(wxEVT_CHOICE, &ServiceDialog::OnChoiceCommand, this, XRCID("device_info_command"));
    Bind(wxEVT_BUTTON, &ServiceDialog::OnButtonSend, this, XRCID("device_info_send"));
    Bind(wxEVT_BUTTON, &ServiceDialog::OnButtonClear, this, XRCID("device_info_clear"));
    Bind(wxEVT_BUTTON, &ServiceDialog::OnButtonClose, this, XRCID("device_info_close"));
    SetEscapeId(XRCID("device_info_close"));
    // Needs the loaded layout, because the choices it fills are found by name among the dialog's
    // children.
    FillCommands();
    InitializeTooltips();
}

ServiceDialog::~ServiceDialog() = default;

void ServiceDialog::LogUnavailable(const char* method)
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("ServiceDialog: ") + method + " resource unavailable");
}

void ServiceDialog::FillCommands()
{
    auto* commands = dynamic_cast<wxChoice*>(FindWindow("device_info_command"));
    auto* versions = dynamic_cast<wxChoice*>(FindWindow("device_info_version"));
    // Both choices are checked before either is touched, so a miss leaves the two as the layout
    // made them.
    if (commands == nullptr || versions == nullptr) {
        LogUnavailable("FillCommands");
        return;
    }
    commands->Clear();
    for (const ServiceCommand& command : kCommands) {
        commands->Append(command.text);
    }
    // Selecting from code raises no choice event, so OnChoiceCommand does not run here.
    commands->SetSelection(kDefaultCommand);
    versions->Clear();
    for (const char* version : {"0", "1", "both"}) {
        versions->Append(version);
    }
    versions->SetSelection(kVersionBoth);
}

void ServiceDialog::InitializeTooltips()
{
    const std::pair<const char*, const char*> tips[] = {
        {"device_info_broadcast", "Broadcast the command."},
        {"device_info_node", "Select the node to which the service command should be send."},
        {"device_info_command", "The service command to send."},
        {"device_info_version", "The SACP version to use."},
        {"device_info_send", "Send the command."},
        {"device_info_clear", "Clear the screen."},
        {"device_info_close", "Close the window."},
    };
    // The first pass collects the controls and the second sets the tips, so either all of them get
    // a tip or none does.
    wxWindow* controls[std::size(tips)] = {};
    for (std::size_t i = 0; i < std::size(tips); ++i) {
        controls[i] = FindWindow(tips[i].first);
        if (controls[i] == nullptr) {
            LogUnavailable("InitializeTooltips");
            return;
        }
    }
    for (std::size_t i = 0; i < std::size(tips); ++i) {
        controls[i]->SetToolTip(tips[i].second);
    }
}

void ServiceDialog::GetSelectedService(tavorin::ServiceGroup& group, unsigned char& command)
{
    // These defaults form the echo request. They are what the caller gets when the choice is
    // missing or has no valid selection, so the outputs are set on every path.
    group = tavorin::SERVICE_GENERAL;
    command = 0;
    auto* commands = dynamic_cast<wxChoice*>(FindWindow("device_info_command"));
    if (commands == nullptr) {
        LogUnavailable("GetSelectedService");
        return;
    }
    const int selected = commands->GetSelection();
    if (selected >= 0 && selected < static_cast<int>(std::size(kCommands))) {
        group = kCommands[selected].group;
        command = kCommands[selected].command;
    }
}

void ServiceDialog::OnChoiceCommand(wxCommandEvent&)
{
    auto* versions = dynamic_cast<wxChoice*>(FindWindow("device_info_version"));
    if (versions == nullptr) {
        LogUnavailable("OnChoiceCommand");
        return;
    }
    tavorin::ServiceGroup group{};
    unsigned char command = 0;
    GetSelectedService(group, command);
    // The result is used only to learn whether a version-0 form exists; the value 10 says there is
    // none.
    const unsigned versionZero = tavorin::ServiceMessage::ServiceV1toV0(group, command);
    if (IsEcho(group, command)) {
        // Echo has no version-0 id of its own, yet both versions answer it.
        versions->Enable(true);
    } else {
        // With no version-0 form the choice is locked, and version 1 is selected below, so
        // OnButtonSend cannot pick version 0 for such a command.
        versions->Enable(versionZero != kNoVersionZero);
        if (versionZero == kNoVersionZero) {
            m_savedVersion = versions->GetSelection();
            versions->SetSelection(kVersionOne);
            return;
        }
    }
    // -1 means that nothing is saved. Resetting it after use keeps a later change of command from
    // overriding a version the user has picked since.
    if (m_savedVersion != -1) {
        versions->SetSelection(m_savedVersion);
        m_savedVersion = -1;
    }
}

void ServiceDialog::OnCheckBroadcast(wxCommandEvent&)
{
    auto* broadcast = dynamic_cast<wxCheckBox*>(FindWindow("device_info_broadcast"));
    auto* nodes = dynamic_cast<wxChoice*>(FindWindow("device_info_node"));
    if (broadcast == nullptr || nodes == nullptr) {
        LogUnavailable("OnCheckBroadcast");
        return;
    }
    // Only greys the node choice and leaves its selection in place, so the same node is selected
    // again once broadcast is unticked.
    nodes->Enable(!broadcast->GetValue());
}

void ServiceDialog::OnButtonClear(wxCommandEvent&)
{
    auto* text = dynamic_cast<wxTextCtrl*>(FindWindow("device_info_response_text"));
    if (text == nullptr) {
        LogUnavailable("OnButtonClear");
        return;
    }
    text->Clear();
}

void ServiceDialog::OnButtonClose(wxCommandEvent&) { Show(false); }

// Prompts for the commands that carry data. False tells OnButtonSend to send nothing; true with an
// empty payload is the normal result for a command without data.
bool ServiceDialog::AskPayload(tavorin::ServiceGroup group, unsigned char command, wxTextCtrl& responseText,
                               std::vector<unsigned char>& payload)
{
    if (IsEcho(group, command)) {
        // wxGetTextFromUser returns an empty string for Cancel as well as for an empty entry. Here
        // that, like text that is no number or a size of 0 or less, leaves the payload empty and
        // the echo is still sent.
        const wxString answer =
            wxGetTextFromUser("Optional MTU size check.", "Payload size", wxString::Format("%u", 0u), nullptr);
        long long size = 0;
        if (ReadDecimal(answer, size) && size > 0) {
            // Larger than any frame can carry, and a huge allocation here.
            if (size > kMaxEchoPayload) {
                responseText.AppendText("\nInvalid Payload.\n");
                return false;
            }
            // The content is just zeros, as only the length is asked for: entering 1000 gives 1000
            // zero bytes.
            payload.assign(static_cast<std::size_t>(size), 0);
        }
        return true;
    }
    if (group == tavorin::SERVICE_DEVICE && command == 0) {
        const wxString answer = wxGetTextFromUser(
            "Provide the new address (2 bytes) and device serial number (8 bytes).\n"
            "Use hexadecimal notation without '0x'. Spaces are allowed.",
            "Payload", m_addressPayload, nullptr);
        if (answer.empty()) {
            return false;
        }
        // Stored before it is checked, so a mistyped entry comes back in the next prompt and can
        // be corrected there.
        m_addressPayload = answer;
        payload = tavorin::utils::fromHex(answer.ToStdWstring());
        if (payload.size() != kAddressPayloadBytes) {
            responseText.AppendText("\nInvalid Payload.\n");
            return false;
        }
        return true;
    }
    if (group == tavorin::SERVICE_CONNECTORS && command == 0) {
        const wxString answer =
            wxGetTextFromUser("Provide the interfaceID.", "Payload", wxString::Format("%u", m_interfaceID), nullptr);
        if (answer.empty()) {
            return false;
        }
        long long value = 0;
        // An entry that is no number counts as interface 0 and is still sent; only an empty or
        // cancelled prompt stops the send.
        m_interfaceID = answer.ToLongLong(&value) ? static_cast<std::uint32_t>(value) : 0;
        // One byte goes out, the low one: 300 is sent as 44, although the next prompt offers 300
        // again.
        payload.assign(1, static_cast<unsigned char>(m_interfaceID & 0xFF));
    }
    return true;
}

void ServiceDialog::OnButtonSend(wxCommandEvent&)
{
    auto* broadcast = dynamic_cast<wxCheckBox*>(FindWindow("device_info_broadcast"));
    auto* nodes = dynamic_cast<wxChoice*>(FindWindow("device_info_node"));
    auto* commands = dynamic_cast<wxChoice*>(FindWindow("device_info_command"));
    auto* versions = dynamic_cast<wxChoice*>(FindWindow("device_info_version"));
    auto* responseText = dynamic_cast<wxTextCtrl*>(FindWindow("device_info_response_text"));
    if (broadcast == nullptr || nodes == nullptr || commands == nullptr || versions == nullptr ||
        responseText == nullptr) {
        LogUnavailable("OnButtonSend");
        return;
    }
    // Starts as broadcast and is narrowed to one node only if the box is unticked and the
    // selection lies within m_nodeIDs.
    unsigned node = kServiceAllNodes;
    const int selectedNode = nodes->GetSelection();
    if (selectedNode != wxNOT_FOUND && !broadcast->GetValue() &&
        static_cast<std::size_t>(selectedNode) < m_nodeIDs.size()) {
        node = m_nodeIDs[static_cast<std::size_t>(selectedNode)];
    }
    tavorin::ServiceGroup group{};
    unsigned char command = 0;
    GetSelectedService(group, command);
    std::vector<unsigned char> payload;
    // Asked once before either send, so both versions carry the same payload and the user sees one
    // prompt at most.
    if (!AskPayload(group, command, *responseText, payload)) {
        return;
    }
    const int version = versions->GetSelection();
    // Two separate tests instead of an else, so that "both" passes each of them and sends version
    // 0 first, then version 1. Without a selection neither holds and nothing is sent.
    if (version == kVersionZero || version == kVersionBoth) {
        SendServiceRequest(tavorin::ServiceRequest(group, command, tavorin::SERVICE_VERSION_0, payload), node);
    }
    if (version == kVersionOne || version == kVersionBoth) {
        SendServiceRequest(tavorin::ServiceRequest(group, command, tavorin::SERVICE_VERSION_1, payload), node);
    }
}

void ServiceDialog::SendServiceRequest(const tavorin::ServiceRequest& request, unsigned node)
{
    auto* responseText = dynamic_cast<wxTextCtrl*>(FindWindow("device_info_response_text"));
    if (responseText == nullptr) {
        LogUnavailable("SendServiceRequest");
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    const auto& states = m_mainFrame->GetConfig().portStates;
    const auto state = states.find(port);
    // The order matters: the state is read only after the lookup is known to have found the port.
    // A name starting with "log:" gets the warning whatever its state.
    if (port.empty() || port.StartsWith("log:") || state == states.end() || state->second != PORT_OPEN) {
        // Only a warning: the library is asked all the same.
        responseText->AppendText("\nNo opened serial port selected.\n");
    }
    if (!GetGuiLibrary().SendServiceRequest(port.ToStdWstring(), request, node)) {
        responseText->AppendText("\nError writing service request.\n");
    }
}

void ServiceDialog::OnServiceResponse(const wxString& port, unsigned node,
                                      const std::shared_ptr<tavorin::ServiceResponse>& response)
{
    // Done before the visibility test, so the node list also takes in nodes that reply while the
    // dialog is hidden. Replies from other connections do not touch it.
    if (port == m_mainFrame->GetSerial()) {
        UpdateNodeID(static_cast<int>(node));
    }
    if (!response || !IsShown()) {
        return;
    }
    // A borrowed pointer for the casts below; the shared pointer keeps the reply alive during the
    // call.
    const tavorin::ServiceResponse* any = response.get();
    const unsigned group = response->GetGroup();
    const unsigned type = response->GetType();
    // The library builds the class that the pair names; a stranger is ignored.
    if (group == tavorin::SERVICE_DEVICE && type == 3) {
        if (const auto* version = dynamic_cast<const tavorin::ServiceResponseGetVersion*>(any)) {
            OnServiceResponseGetVersion(port, node, *version);
        }
    } else if (group == tavorin::SERVICE_DEVICE && type == 2) {
        // Group and type have to be compared together: type 2 is a serial number in the device
        // group but an error in the general group.
        if (const auto* serial = dynamic_cast<const tavorin::ServiceResponseGetSerialNr*>(any)) {
            OnServiceResponseGetSerialNr(port, node, *serial);
        }
    } else if (group == tavorin::SERVICE_DEVICE && type == 4) {
        if (const auto* stats = dynamic_cast<const tavorin::ServiceResponseGetProcessStats*>(any)) {
            OnServiceResponseGetProcessStats(port, node, *stats);
        }
    } else if (group == tavorin::SERVICE_INTERFACES && type == 0) {
        if (const auto* interfaces = dynamic_cast<const tavorin::ServiceResponseListInterfaces*>(any)) {
            OnServiceResponseListInterfaces(port, node, *interfaces);
        }
    } else if (group == tavorin::SERVICE_ARP && type == 0) {
        if (const auto* arps = dynamic_cast<const tavorin::ServiceResponseListARPs*>(any)) {
            OnServiceResponseGetListARPs(port, node, *arps);
        }
    } else if (group == tavorin::SERVICE_FORWARDERS && type == 0) {
        if (const auto* forwarders = dynamic_cast<const tavorin::ServiceResponseListForwarders*>(any)) {
            OnServiceResponseGetListForwarders(port, node, *forwarders);
        }
    } else if (group == tavorin::SERVICE_CONNECTORS && type == 0) {
        if (const auto* connectors = dynamic_cast<const tavorin::ServiceResponseListConnectors*>(any)) {
            OnServiceResponseGetListConnectors(port, node, *connectors);
        }
    } else if (group == tavorin::SERVICE_GENERAL && type == 2) {
        if (const auto* error = dynamic_cast<const tavorin::ServiceResponseError*>(any)) {
            OnServiceResponseError(port, node, *error);
        }
    } else if (group == tavorin::SERVICE_GENERAL && type == 0) {
        if (const auto* echo = dynamic_cast<const tavorin::ServiceResponseEcho*>(any)) {
            OnServiceResponseEcho(port, node, *echo);
        }
    } else if (group == tavorin::SERVICE_GENERAL && type == 3) {
        if (const auto* netInfo = dynamic_cast<const tavorin::ServiceResponseNetInfo*>(any)) {
            OnServiceResponseNetInfo(port, node, *netInfo);
        }
    }
}

void ServiceDialog::UpdateNodeID(int node)
{
    auto* nodes = dynamic_cast<wxChoice*>(FindWindow("device_info_node"));
    if (nodes == nullptr) {
        LogUnavailable("UpdateNodeID");
        return;
    }
    m_mainFrame->UpdateNodeList(nodes, m_nodeIDs, node, wxString());
    // Lays the dialog out again, since the changed entries can alter the width the choice asks
    // for.
    Layout();
}

void ServiceDialog::RemoveNodeID(unsigned node)
{
    auto* nodes = dynamic_cast<wxChoice*>(FindWindow("device_info_node"));
    if (nodes == nullptr) {
        LogUnavailable("RemoveNodeID");
        return;
    }
    for (std::size_t i = 0; i < m_nodeIDs.size(); ++i) {
        if (m_nodeIDs[i] == node) {
            // The choice may hold fewer entries than there are ids; the id is then removed from
            // the list all the same.
            if (i < nodes->GetCount()) {
                nodes->Delete(static_cast<unsigned>(i));
            }
            m_nodeIDs.erase(m_nodeIDs.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void ServiceDialog::OnNodeUpdate(const wxString& connection, int addressingID, bool removed)
{
    RouteNodeUpdate(*this, m_mainFrame->GetSerial(), connection, addressingID, removed);
}

// The reported port and states are not used; -1 rebuilds the node choice for the connection that
// is selected now.
void ServiceDialog::OnSerialUpdate(const wxString&, bool, bool, bool) { UpdateNodeID(-1); }
