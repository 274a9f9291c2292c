// The service console's printers: one parsed response as lines of text at
// the end of the response text. Texts that come from the node are always
// format arguments, never formats.
#include <wx/textctrl.h>

#include "data/ServiceResponseEcho.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/ServiceResponseLists.h"
#include "wx/devices/ServiceDialog.h"
#include "wx/frame/TavorinStudio.h"

namespace {

// Names of the process flags by bit, in the order they are joined.
const std::pair<unsigned, const char*> kProcessFlags[] = {
    {0, "NOKILL, "}, {1, "NOWAIT, "}, {2, "PRIVILEGED, "}, {3, "SPAWN_ALWAYS, "}, {8, "START, "},
};

// The names cover states 0 to 2, and a higher value such as 3 falls to "Unknown". The process
// printer writes the number beside the name, so two unnamed states can still be told apart.
const char* ProcessStateName(unsigned state)
{
    switch (state) {
    case 0:
        return "Dead";
    case 1:
        return "Wait";
    case 2:
        return "Active";
    default:
        return "Unknown";
    }
}

// Joins the names of the set bits in table order, each with its own separator behind it, and cuts
// the last separator off at the end. Flags 0x0005 have bits 0 and 2 set, which gives "NOKILL,
// PRIVILEGED, " and then "NOKILL, PRIVILEGED". A set bit that the table does not list adds nothing
// here; the caller prints the raw value in hex as well.
wxString ProcessFlagNames(unsigned flags)
{
    wxString names;
    for (const auto& [bit, name] : kProcessFlags) {
        if ((flags & (1u << bit)) != 0) {
            names += name;
        }
    }
    // Cutting at the last comma also removes the blank behind it. With no listed flag set there is
    // no comma, and the empty string goes back as it is. A name added to the table needs the same
    // ", " ending, or the cut would take that name away when it comes last.
    const size_t lastComma = names.rfind(',');
    return lastComma == wxString::npos ? names : names.substr(0, lastComma);
}

// The bar is eight cells wide whatever the value: full blocks first, light shade for the rest, so
// a stack of 3 gives three full and five light cells. A value above 8 fills the bar and no more.
wxString StackBar(unsigned stack)
{
    constexpr unsigned kCells = 8;
    wxString bar;
    for (unsigned cell = 0; cell < kCells; ++cell) {
        bar += cell < stack ? wxUniChar(0x2588) : wxUniChar(0x2591);
    }
    return bar;
}

}  // namespace

wxTextCtrl* ServiceDialog::BeginPrint(const char* logName, const char* header, const wxString& port, unsigned node)
{
    // The lookup goes by window name, and the cast turns a control of another type into null as
    // well, so one test covers both cases. It is repeated for each response; no pointer to the
    // control is kept.
    auto* text = dynamic_cast<wxTextCtrl*>(FindWindow("device_info_response_text"));
    if (text == nullptr) {
        LogUnavailable(logName);
        return nullptr;
    }
    // The header is appended as plain text, without a format step. The headers passed in start
    // with a line break, which sets a new response apart from the text before it.
    text->AppendText(header);
    text->AppendText(wxString::Format("Source: %s, %s; Address: %u\n", port,
                                      m_mainFrame->NodeToStr(node, port, 0), node));
    return text;
}

// Like the other printers, this one calls BeginPrint first and stops on null, so no value is
// written without the header and source lines above it.
void ServiceDialog::OnServiceResponseError(const wxString& port, unsigned node,
                                           const tavorin::ServiceResponseError& response)
{
    wxTextCtrl* text = BeginPrint("OnServiceResponseError", "\n===== Error =====\n", port, node);
    if (text == nullptr) {
        return;
    }
    // Code 1 has a sentence of its own; any other value, 0 included, is shown as a number.
    if (response.error == 1) {
        text->AppendText("Message type not implemented on device.\n");
    } else {
        // The braces in unsigned{...} accept no conversion that could lose part of the value. If
        // the field were ever made wider than unsigned, this would fail to compile instead of
        // printing a truncated number. The other printers rely on the same form.
        text->AppendText(wxString::Format("Unknown Error: %u\n", unsigned{response.error}));
    }
}

void ServiceDialog::OnServiceResponseNetInfo(const wxString& port, unsigned node,
                                             const tavorin::ServiceResponseNetInfo& response)
{
    wxTextCtrl* text = BeginPrint("OnServiceResponseNetInfo", "\n===== Get NetInfo =====\n", port, node);
    if (text == nullptr) {
        return;
    }
    // The width in the format is a minimum, filled up with zeros: a prefix of 0x1a prints as
    // 0x001a.
    text->AppendText(wxString::Format("Prefix: 0x%04x\n", unsigned{response.netPrefix}));
    text->AppendText(wxString::Format("Mask: 0x%02x\n", unsigned{response.netMask}));
}

void ServiceDialog::OnServiceResponseEcho(const wxString& port, unsigned node,
                                          const tavorin::ServiceResponseEcho& response)
{
    wxTextCtrl* text = BeginPrint("OnServiceResponseEcho", "\n===== Echo =====\n", port, node);
    if (text == nullptr) {
        return;
    }
    text->AppendText(wxString::Format("Version: %u\n", unsigned{response.version}));
    text->AppendText(wxString::Format("MTU length: %u\n", unsigned{response.mtuLength}));
    // Of the printers here, this is the one that also hands the node to UpdateNodeID, so an echo
    // does more than add text. The step is not reached when BeginPrint returns null.
    UpdateNodeID(static_cast<int>(node));
}

void ServiceDialog::OnServiceResponseGetVersion(const wxString& port, unsigned node,
                                                const tavorin::ServiceResponseGetVersion& response)
{
    wxTextCtrl* text =
        BeginPrint("OnServiceVersionGetResponse", "\n===== Get Version Response =====\n", port, node);
    if (text == nullptr) {
        return;
    }
    text->AppendText(wxString::Format("Device Hardware: %s %s (0x%04x)\n", wxString(response.GetHardwareString()),
                                      wxString(response.GetRevisionString()),
                                      static_cast<unsigned>(response.hardwareID)));
    text->AppendText(wxString::Format("Hardware Option Code: %u\n", unsigned{response.hardwareOptionCode}));
    text->AppendText(wxString::Format("Hardware PCA Number: 0x%06x\n", unsigned{response.hardwarePCANumber}));
    text->AppendText(wxString::Format("Firmware ID: %u\n", unsigned{response.firmwareID}));
    text->AppendText(wxString::Format("Firmware Version: %s\n", wxString(response.GetVersionString())));
    // The extended entries are optional. Without them the report ends here, so no "Version Info"
    // heading stands over an empty list.
    if (response.extended.empty()) {
        return;
    }
    text->AppendText("\nVersion Info:\n");
    // Each entry becomes one line put together from several appends, with the line break written
    // last because two of the parts may be missing. Version 1.4.0 with info "abc" and options
    // "dbg" ends in "v1.4.0+abc options: dbg"; with both empty it ends in "v1.4.0".
    for (const tavorin::ServiceResponseGetVersionExtended& entry : response.extended) {
        text->AppendText(wxString::Format("\t%s: %s ", wxString(entry.GetEntryTypeString()), wxString(entry.name)));
        text->AppendText(wxString::Format("v%u.%u.%u", unsigned{entry.version.major}, unsigned{entry.version.minor},
                                          unsigned{entry.version.patch}));
        if (!entry.versionInfo.empty()) {
            text->AppendText(wxString::Format("+%s", wxString(entry.versionInfo)));
        }
        if (!entry.options.empty()) {
            text->AppendText(wxString::Format(" options: %s", wxString(entry.options)));
        }
        text->AppendText("\n");
    }
}

void ServiceDialog::OnServiceResponseGetSerialNr(const wxString& port, unsigned node,
                                                 const tavorin::ServiceResponseGetSerialNr& response)
{
    wxTextCtrl* text = BeginPrint("OnServiceResponseGetSerialNr", "\n===== Get Serial Number =====\n", port, node);
    if (text == nullptr) {
        return;
    }
    const wxString digits(response.GetHexString());
    // The second argument of Mid is a count, not an end position: eight digits, a blank, then up
    // to sixteen more. Shorter strings are accepted, so twelve digits print as groups of eight and
    // four.
    text->AppendText(wxString::Format("Serial No: 0x %s %s\n", digits.Left(8), digits.Mid(8, 16)));
}

void ServiceDialog::OnServiceResponseGetProcessStats(const wxString& port, unsigned node,
                                                     const tavorin::ServiceResponseGetProcessStats& response)
{
    wxTextCtrl* text = BeginPrint("OnServiceResponseGetProcessStats", "\n===== Process Stats =====\n", port, node);
    if (text == nullptr) {
        return;
    }
    // Each process takes four lines: its name, then state, flags and stack indented below. The
    // helpers' readable forms are followed by the raw values, since the helpers drop or merge what
    // they do not know.
    for (const tavorin::ServiceResponseProcessStats& process : response.processes) {
        text->AppendText(wxString::Format("%s\n", wxString(process.name)));
        text->AppendText(wxString::Format("\tstate: %s (%u)\n", ProcessStateName(process.state),
                                          unsigned{process.state}));
        text->AppendText(wxString::Format("\tflags: %s (0x%04x)\n", ProcessFlagNames(process.flags),
                                          unsigned{process.flags}));
        text->AppendText(wxString::Format("\tstack: %s (%u/8)\n", StackBar(process.stack), unsigned{process.stack}));
    }
}

void ServiceDialog::OnServiceResponseListInterfaces(const wxString& port, unsigned node,
                                                    const tavorin::ServiceResponseListInterfaces& response)
{
    wxTextCtrl* text = BeginPrint("OnServiceResponseListInterfaces", "\n===== List Interfaces =====\n", port, node);
    if (text == nullptr) {
        return;
    }
    // An empty list leaves just the header and source lines, which shows that the node did answer.
    for (const std::uint8_t interfaceID : response.interfaces) {
        text->AppendText(wxString::Format("Interface ID: %u\n", unsigned{interfaceID}));
    }
}

void ServiceDialog::OnServiceResponseGetListARPs(const wxString& port, unsigned node,
                                                 const tavorin::ServiceResponseListARPs& response)
{
    wxTextCtrl* text = BeginPrint("OnServiceResponseGetListARPs", "\n===== List ARPs =====\n", port, node);
    if (text == nullptr) {
        return;
    }
    for (const tavorin::ServiceARPentry& entry : response.entries) {
        text->AppendText(wxString::Format("Interface ID: %u\n", unsigned{entry.interfaceID}));
        text->AppendText(wxString::Format("\tFlags: %u\n", unsigned{entry.flags}));
        text->AppendText(wxString::Format("\tAddress: %u\n", unsigned{entry.address}));
        // Age goes through int and %d, unlike its unsigned neighbours, so a negative value would
        // keep its sign.
        text->AppendText(wxString::Format("\tAge: %d\n", int{entry.age}));
        text->AppendText(wxString::Format("\tLink Type: %u\n", unsigned{entry.linkType}));
        text->AppendText(wxString::Format("\tLink Address: %u\n", unsigned{entry.linkAddress}));
    }
}

void ServiceDialog::OnServiceResponseGetListForwarders(const wxString& port, unsigned node,
                                                       const tavorin::ServiceResponseListForwarders& response)
{
    wxTextCtrl* text =
        BeginPrint("OnServiceResponseGetListForwarders", "\n===== List Forwarders =====\n", port, node);
    if (text == nullptr) {
        return;
    }
    // The levels are printed as signed numbers and the IDs as unsigned ones; the destinations
    // follow as a nested list, one pair to a line.
    for (const tavorin::ServiceForwarderEntry& entry : response.entries) {
        text->AppendText(wxString::Format("Interface ID: %u\n", unsigned{entry.interfaceID}));
        text->AppendText(wxString::Format("\tProtocol ID: %u\n", unsigned{entry.protocolID}));
        text->AppendText(wxString::Format("\tMin Level: %d\n", int{entry.minLevel}));
        text->AppendText(wxString::Format("\tMax Level: %d\n", int{entry.maxLevel}));
        text->AppendText("\tDestinations [Interface ID, Encap. Protocol ID]:\n");
        // An empty destination list is printed as "All" rather than left blank. The continue then
        // skips both the pair loop and the blank line that closes a list of pairs.
        if (entry.destinations.empty()) {
            text->AppendText("\t\tAll\n");
            continue;
        }
        for (const auto& [interfaceID, protocolID] : entry.destinations) {
            text->AppendText(wxString::Format("\t\t[%u, %u]\n", unsigned{interfaceID}, unsigned{protocolID}));
        }
        text->AppendText("\n");
    }
}

void ServiceDialog::OnServiceResponseGetListConnectors(const wxString& port, unsigned node,
                                                       const tavorin::ServiceResponseListConnectors& response)
{
    wxTextCtrl* text =
        BeginPrint("OnServiceResponseGetListConnectors", "\n===== List Connectors =====\n", port, node);
    if (text == nullptr) {
        return;
    }
    if (response.entries.empty()) {
        // The entries carry no interface ID in this printout, so the message takes the dialog's
        // own m_interfaceID, with the value it holds when the response is printed.
        text->AppendText(wxString::Format("No connectors returned for interfaceID %u.\n", unsigned{m_interfaceID}));
        return;
    }
    for (const tavorin::ServiceConnectorEntry& entry : response.entries) {
        text->AppendText(wxString::Format("Protocol ID: %u\n", unsigned{entry.protocolID}));
        text->AppendText(wxString::Format("\tMin Level: %d\n", int{entry.minLevel}));
        text->AppendText(wxString::Format("\tMax Level: %d\n", int{entry.maxLevel}));
    }
}
