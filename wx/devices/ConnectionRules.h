// The connection dialog's rules that need no window: the order in which
// detected ports are presented, the forms of their names, the summary of
// what was found, a new port's stored settings, the list's sort keys and
// the look of a port's state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "dll/ConnectionSettings.h"

struct ConnectionInfo;

namespace connection_rules {

using PortMap = std::map<std::wstring, std::wstring>;

// Exactly six pairs of hexadecimal digits joined by ':'.
bool IsMacAddressForm(const wxString& name);
// Whether a device text names one of the maker's own USB devices.
bool NamesMakerDevice(const wxString& deviceText);

// Serial ports and Bluetooth entries ordered by the number in their names
// (stable for equal numbers), then the adapters in name order when asked.
std::vector<ConnectionInfo> PresentationOrder(const PortMap& serial, const PortMap& bluetooth,
                                              const PortMap& adapters, bool includeNetwork);

// The "Available Connections" text. `pcapState` (library found, adapter
// available) is asked only when adapters are shown and none was listed.
struct PcapState {
    bool found = false;
    bool adapters = false;
};
wxString AvailableSummary(const std::vector<ConnectionInfo>& ports, bool showNetworkAdapters,
                          const std::function<PcapState()>& pcapState);

// A port's first stored settings, completed from its kind.
tavorin::ConnectionSettings NewStoredSettings(const wxString& port, int connectionType);

// The "Name" cell of a port.
wxString NameCell(const ConnectionInfo& info);

// Sort keys per row: [0] available, [1] connected, [2] port rank, [3] name rank.
using SortKeys = std::map<wxString, std::vector<int>>;
// Fills keys [2] and [3]: positions in the code-point ordered sets of the
// port names and of the distinct device names.
void AssignRankKeys(SortKeys& keys, const std::function<wxString(const wxString&)>& deviceName);

struct SortState {
    int column = 0;
    bool ascending = false;
};
// The sort after a header event on `clicked` (-1: beside the columns, no
// change). A user click on a new column starts it descending, on the sort
// column it reverses; a programmatic event keeps the direction.
SortState NextSortState(SortState stored, int clicked, bool byUser);

// The "Connected" cell of a port state and its sort key.
struct ConnectedCell {
    wxString text;
    int key = 0;
};
ConnectedCell ConnectedCellOf(int portState);

struct ConnectButton {
    wxString label;
    wxString help;
    bool enabled = false;
};
ConnectButton ConnectButtonOf(int portState, bool rowSelected);

// ---- Settings fields and status reports ----

// The protocol ID of a text field: decimal, or hexadecimal after "0x" (any
// case); a reading that does not take the whole text is done again in the
// other base, and the last reading that found a number stays (47806 when
// none did). Surrounding blanks are not part of the number.
std::uint32_t ReadProtocolID(const wxString& text);
// The decimal number at the start of a text; `fallback` when it starts with
// none. A number beyond 32 bits reads as the largest one.
std::uint32_t ReadLeadingDecimal(const wxString& text, std::uint32_t fallback);
// The rate of a rate-choice item: its leading number, 460800 without one.
std::uint32_t RateOfItem(const wxString& itemText);
// The protocol-version choice: item 1 forces 3, item 2 forces 4, others none (-1).
int ForcedVersionOfItem(int item);
int ItemOfForcedVersion(int version);

bool IsReplaySource(const wxString& source);
// "Replay of '<file>' started." or "... stopped.".
wxString ReplayLine(const wxString& source, bool started);

// What a status report of the library does to a port: its next state, the
// log-pane line, whether the link is to be removed and whether it just opened.
struct ReportOutcome {
    int state = 0;
    int logLevel = 0;
    wxString line;
    bool removeLink = false;
    bool opened = false;
};
// An "opened" report that tells of a recording stopped by a failed write.
bool IsRecordingFailure(const wxString& text);
// `label` names the port in the line; `text` is the report's own text
// ("stopped" after a stop on request).
ReportOutcome OutcomeOfReport(int previousState, bool connected, const wxString& label, const wxString& text);

}  // namespace connection_rules
