/*
 * Writes and reads the groups of the settings file that hold one entry or subgroup per plot cell,
 * channel, port, body segment, layout or node. Writing uses one current form, while reading also
 * takes older key names and forms. Many values start from what the settings already hold and are
 * then offered to the read helpers to replace. A custom channel, body or connection whose text
 * makes its constructor throw is logged and passed over, so that the rest is still read.
 */
#include "wx/settings/SettingsFileSections.h"

#include <cmath>
#include <limits>

#include <wx/confbase.h>

#include "data/config/SingleAxisConfig.h"
#include "dll/TavorinAPI.h"
#include "wx/settings/SettingsFileValues.h"
#include "wx/settings/SettingsGroupName.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace settingsfile {
namespace {

constexpr unsigned kGridSize = 4;
// Far above any grid a screen can show; a larger count is a damaged file.
constexpr std::uint64_t kMaxLayoutCells = 65536;

// %llu wants unsigned long long, while std::uint64_t is unsigned long on some platforms, so the
// cast is needed.
wxString number(std::uint64_t value) { return wxString::Format(wxT("%llu"), static_cast<unsigned long long>(value)); }

// Row 1, column 2 gives "1_2". The plot grid and the plot layouts both write and read their cells
// under this name.
wxString cellName(unsigned row, unsigned column) { return wxString::Format(wxT("%u_%u"), row, column); }

// One axis bound with its locked flag and the value a channel without one
// starts from.
struct BoundKeys {
    // The pointers to members let the same code handle all four bounds, each with its own map of
    // values and map of flags.
    const wxChar* key;
    const wxChar* lockedKey;
    std::map<GraphSpec, double> TavorinStudioConfig::*bound;
    std::map<GraphSpec, bool> TavorinStudioConfig::*locked;
    double initial;
};

// The order matters: ReadChannelGroups passes entries 0 and 1 as the Y axis and 2 and 3 as the X
// axis, lower bound first.
const BoundKeys kBounds[] = {
    {wxT("Ymin"), wxT("YminLocked"), &TavorinStudioConfig::yMin, &TavorinStudioConfig::yMinLocked, -2.0},
    {wxT("Ymax"), wxT("YmaxLocked"), &TavorinStudioConfig::yMax, &TavorinStudioConfig::yMaxLocked, 2.0},
    {wxT("Xmin"), wxT("XminLocked"), &TavorinStudioConfig::xMin, &TavorinStudioConfig::xMinLocked, 0.0},
    {wxT("Xmax"), wxT("XmaxLocked"), &TavorinStudioConfig::xMax, &TavorinStudioConfig::xMaxLocked, 10.0},
};

// The file treats "." and ".." in a path as moves: a port or layout named
// with them would be written outside its group.
bool staysInItsGroup(const wxString& name, const wchar_t* what)
{
    // The name is cut at each slash, with no escape character: "a/../b" gives the parts "a", ".."
    // and "b" and is refused, while "/dev/ttyUSB0" passes.
    for (const wxString& part : wxSplit(name, wxT('/'), wxT('\0'))) {
        if (IsPathStep(part)) {
            TAVORIN_LOG(-1, what << L" " << name.ToStdWstring() << L" not stored: \".\" and \"..\" name no group");
            return false;
        }
    }
    return true;
}

wxString colourText(const wxColour& colour)
{
    // An unset colour is written as empty text, which colourFrom turns back into an unset colour.
    return colour.IsOk() ? colour.GetAsString(wxC2S_CSS_SYNTAX) : wxString();
}

// Empty or unparsable: unset.
wxColour colourFrom(const wxString& text)
{
    wxColour colour;
    if (text.empty() || !colour.Set(text)) {
        return wxColour();
    }
    return colour;
}

// Reads both bounds of one axis, storing all four values.
void readAxis(const wxConfigBase& config, TavorinStudioConfig& settings, const wxString& group, const GraphSpec& spec,
              const BoundKeys& lower, const BoundKeys& upper)
{
    double values[2];
    bool locks[2];
    const BoundKeys* keys[2] = {&lower, &upper};
    for (unsigned side = 0; side < 2; ++side) {
        const auto& bounds = settings.*keys[side]->bound;
        const auto& lockedFlags = settings.*keys[side]->locked;
        const auto bound = bounds.find(spec);
        const auto locked = lockedFlags.find(spec);
        // Starts from what the settings hold for the channel, else from the bound's initial value;
        // a flag without an entry counts as not locked.
        values[side] = bound != bounds.end() ? bound->second : keys[side]->initial;
        locks[side] = locked != lockedFlags.end() && locked->second;
    }
    for (unsigned side = 0; side < 2; ++side) {
        ReadDouble(config, group + keys[side]->key, values[side]);
    }
    for (unsigned side = 0; side < 2; ++side) {
        ReadFlag(config, group + keys[side]->lockedKey, locks[side]);
    }
    // From here on both bounds have an entry for the channel, even when the file held no key for
    // them. WriteChannelGroups leaves out bounds without an entry.
    for (unsigned side = 0; side < 2; ++side) {
        (settings.*keys[side]->bound)[spec] = values[side];
        (settings.*keys[side]->locked)[spec] = locks[side];
    }
}

void readPlotCell(const wxConfigBase& config, TavorinStudioConfig& settings, unsigned cell, const wxString& group)
{
    // A cell keeps its settings when the group is not there, which lets ReadPlotGrid try two names
    // for it.
    if (!config.HasGroup(group)) {
        return;
    }
    wxString text(settings.graphTypes[cell].ToString());
    ReadText(config, group + wxT("/graphTypeStr"), text);
    settings.graphTypes[cell] = GraphSpec(text.ToStdWstring());
    bool hidden = settings.graphHidden[cell];
    ReadFlag(config, group + wxT("/graphHidden"), hidden);
    settings.graphHidden[cell] = hidden;
}

void readNodeGroup(wxConfigBase& config, TavorinStudioConfig& settings, const wxString& name)
{
    std::uint64_t key = 0;
    // A name that gives no number is passed over before operator[] could create a record for it.
    if (!LeadingNumber(name, key)) {
        return;
    }
    NodeInfo& record = settings.nodeInfo[key];
    const wxString group = wxT("nodeInfo/") + name + wxT("/");
    // The lower 32 bits of the key: 4294967301, which is 2^32 + 5, gives node 5. The nodeID entry
    // read next may replace it.
    record.nodeID = static_cast<std::uint32_t>(key);
    ReadNumber(config, group + wxT("nodeID"), record.nodeID);
    // Set to 0 first, so that a hardware ID already in the record is not carried over as the start
    // value.
    record.hardwareID = 0;
    ReadNumber(config, group + wxT("hwID"), record.hardwareID);
    record.colour = colourFrom(config.Read(group + wxT("colour"), wxString()));
    record.description = config.Read(group + wxT("description"), wxString()).ToStdWstring();

    std::uint32_t channel = 0;
    for (const wxString& entry : EntryNames(config, group + wxT("raskCapacity"))) {
        std::uint32_t capacity = 0;
        ReadNumber(config, group + wxT("raskCapacity/") + entry, capacity);
        // Entry names are channel numbers. A capacity of 0 counts as none and leaves the map as it
        // is.
        if (WholeNumber(entry, channel) && capacity != 0) {
            record.capacities[channel] = capacity;
        }
    }
    const wxString older = group + wxT("vyraConversion");
    if (config.HasGroup(older)) {
        // Factors in this older group include the range factor and are divided by it to match the
        // newer group. The newer group is read afterwards and replaces a channel found in both.
        const double rangeFactor = tavorin::SingleAxisConfig(2, 1, 0).GetRangeFactor();
        for (const wxString& entry : EntryNames(config, older)) {
            // Starts as NaN, so a factor that was not read cannot pass for a real one; divided by
            // the range factor it is still NaN.
            double factor = std::numeric_limits<double>::quiet_NaN();
            ReadDouble(config, older + wxT("/") + entry, factor);
            if (WholeNumber(entry, channel)) {
                record.conversions[channel] = factor / rangeFactor;
            }
        }
    }
    for (const wxString& entry : EntryNames(config, group + wxT("vyraConversions"))) {
        double factor = std::numeric_limits<double>::quiet_NaN();
        ReadDouble(config, group + wxT("vyraConversions/") + entry, factor);
        if (WholeNumber(entry, channel)) {
            record.conversions[channel] = factor;
        }
    }
    for (const wxString& entry : EntryNames(config, group + wxT("customChannel"))) {
        if (!WholeNumber(entry, channel)) {
            continue;
        }
        // A text the Channel constructor rejects is logged and the loop goes on. The record and
        // the library get a channel only after it was built, so a rejected one reaches neither.
        try {
            const tavorin::Channel custom(config.Read(group + wxT("customChannel/") + entry, wxString()).ToStdWstring());
            record.customChannels[channel] = custom;
            tavorin::CustomChannelAdd(key, static_cast<int>(channel), custom);
        } catch (const std::exception& error) {
            TAVORIN_LOG(1, L"Problem using tavorin::Channel: " << tavorin::utils::str2wstr(error.what()));
        }
    }
}

// "NodeColor" and "NodeDescription": one entry per node key.
template <class Apply>
void readOlderNodeGroup(wxConfigBase& config, TavorinStudioConfig& settings, const wxString& group, Apply apply)
{
    for (const wxString& entry : EntryNames(config, group)) {
        std::uint64_t key = 0;
        // Each character must be a digit, so an entry such as "12abc" is passed over; key 0 is
        // skipped too.
        const bool decimal = entry.find_first_not_of(wxT("0123456789")) == wxString::npos;
        if (!decimal || !LeadingNumber(entry, key) || key == 0) {
            continue;
        }
        NodeInfo& record = settings.nodeInfo[key];
        record.nodeID = static_cast<std::uint32_t>(key);
        apply(record, config.Read(group + wxT("/") + entry, wxString()));
    }
}

}  // namespace

void WritePlotGrid(wxConfigBase& config, const TavorinStudioConfig& settings)
{
    for (unsigned row = 0; row < kGridSize; ++row) {
        for (unsigned column = 0; column < kGridSize; ++column) {
            // Row 1, column 2 is cell 4 * 1 + 2 = 6 and goes into the group "Plot/1_2".
            const unsigned cell = kGridSize * row + column;
            const wxString group = wxT("Plot/") + cellName(row, column) + wxT("/");
            config.Write(group + wxT("graphTypeStr"), wxString(settings.graphTypes[cell].ToString()));
            config.Write(group + wxT("graphHidden"), static_cast<bool>(settings.graphHidden[cell]));
        }
    }
}

void WriteChannelGroups(wxConfigBase& config, TavorinStudioConfig& settings)
{
    // The labels decide which channels are written; the bounds are looked up for those channels
    // only.
    for (const auto& [spec, label] : settings.labels) {
        const wxString group = wxT("GraphType/") + wxString(spec.ToString()) + wxT("/");
        config.Write(group + wxT("label"), label);
        for (const BoundKeys& keys : kBounds) {
            const auto& bounds = settings.*keys.bound;
            const auto bound = bounds.find(spec);
            if (bound == bounds.end()) {
                continue;
            }
            WriteDouble(config, group + keys.key, bound->second);
            // operator[] adds a false flag where the bound has none, so the settings cannot be
            // const here.
            config.Write(group + keys.lockedKey, (settings.*keys.locked)[spec]);
        }
    }
}

void WriteConnections(wxConfigBase& config, TavorinStudioConfig& settings)
{
    for (const auto& [port, connection] : settings.connectionSettings) {
        if (!staysInItsGroup(port, L"Port")) {
            continue;
        }
        const wxString group = wxT("connection/") + port + wxT("/");
        config.Write(group + wxT("settings"), wxString(connection.ToString()));
        config.Write(group + wxT("opened"), settings.portStates[port] == PORT_OPEN);
    }
}

void WriteBodies(wxConfigBase& config, const TavorinStudioConfig& settings)
{
    for (const auto& [segment, body] : settings.bodies) {
        config.Write(wxT("body/") + number(segment), wxString(body.ToString()));
    }
}

void WritePlotLayouts(wxConfigBase& config, const TavorinStudioConfig& settings)
{
    for (const PlotLayoutInfo& layout : settings.plotLayouts) {
        if (!staysInItsGroup(layout.name, L"Plot layout")) {
            continue;
        }
        const wxString group = wxT("plotLayouts/") + wxString(layout.name) + wxT("/");
        WriteNumber(config, group + wxT("rows"), layout.rows);
        WriteNumber(config, group + wxT("columns"), layout.columns);
        for (std::uint32_t row = 0; row < layout.rows; ++row) {
            for (std::uint32_t column = 0; column < layout.columns; ++column) {
                const std::size_t index = layout.CellIndex(row, column);
                // The counts may ask for more cells than the list holds: 2 x 3 with only 4 cells
                // has indexes 4 and 5 written as default cells instead of being read past the end.
                const GraphSpec cell = index < layout.cells.size() ? layout.cells[index] : GraphSpec();
                config.Write(group + cellName(row, column) + wxT("/graphTypeStr"), wxString(cell.ToString()));
            }
        }
    }
}

void WriteNodeInfo(wxConfigBase& config, const TavorinStudioConfig& settings)
{
    for (const auto& [key, record] : settings.nodeInfo) {
        // Key 0 is not written, just as the older node groups skip it when they are read.
        if (key == 0) {
            continue;
        }
        const wxString group = wxT("nodeInfo/") + number(key) + wxT("/");
        WriteNumber(config, group + wxT("nodeID"), record.nodeID);
        WriteNumber(config, group + wxT("hwID"), record.hardwareID);
        config.Write(group + wxT("colour"), colourText(record.colour));
        config.Write(group + wxT("description"), wxString(record.description));
        for (const auto& [channel, capacity] : record.capacities) {
            WriteNumber(config, group + wxT("raskCapacity/") + number(channel), capacity);
        }
        // Written under the newer name, so that reading them back does not divide them by the
        // range factor.
        for (const auto& [channel, factor] : record.conversions) {
            WriteDouble(config, group + wxT("vyraConversions/") + number(channel), factor);
        }
        for (const auto& [channel, custom] : record.customChannels) {
            config.Write(group + wxT("customChannel/") + number(channel), wxString(custom.ToString()));
        }
    }
}

void ReadOrientation(wxConfigBase& config, TavorinStudioConfig& settings)
{
    // The single entries are read only while the combined record is not in the file. Both
    // spellings of the compass key are tried, and the second wins when both are there.
    if (!config.HasEntry(wxT("orientationSettings"))) {
        tavorin::OrientationSettings& orientation = settings.orientationSettings;
        ReadFlag(config, wxT("resetOrientationInRest"), orientation.resetInRest);
        ReadFlag(config, wxT("useCompassForOrientaion"), orientation.useCompass);
        ReadFlag(config, wxT("useCompassForOrientation"), orientation.useCompass);
        ReadDouble(config, wxT("trackerYawOffset"), orientation.initialYaw);
        ReadNumber(config, wxT("orientationAlgorithm"), orientation.algorithm);
    }
    ReadRecord(config, wxT("orientationSettings"), settings.orientationSettings, L"orientationSettings");
}

void ReadNodeInfo(wxConfigBase& config, TavorinStudioConfig& settings)
{
    for (const wxString& name : SubgroupNames(config, wxT("nodeInfo"))) {
        readNodeGroup(config, settings, name);
    }
    readOlderNodeGroup(config, settings, wxT("NodeColor"),
                       [](NodeInfo& record, const wxString& text) { record.colour = colourFrom(text); });
    readOlderNodeGroup(config, settings, wxT("NodeDescription"), [](NodeInfo& record, const wxString& text) {
        record.description = text.ToStdWstring();
    });
}

void ReadPlotGrid(wxConfigBase& config, TavorinStudioConfig& settings)
{
    if (!config.HasGroup(wxT("Plot"))) {
        return;
    }
    for (unsigned row = 0; row < kGridSize; ++row) {
        for (unsigned column = 0; column < kGridSize; ++column) {
            const unsigned cell = kGridSize * row + column;
            // Cell 6 may be stored as "Plot/6" or as "Plot/1_2", the form WritePlotGrid uses. That
            // form is read second, so it wins where both exist.
            readPlotCell(config, settings, cell, wxT("Plot/") + number(cell));
            readPlotCell(config, settings, cell, wxT("Plot/") + cellName(row, column));
        }
    }
}

void ReadChannelGroups(wxConfigBase& config, TavorinStudioConfig& settings)
{
    if (!config.HasGroup(wxT("GraphType"))) {
        return;
    }
    wxArrayString names;
    // When GraphType itself holds entries, its subgroups are not read and the list stays empty.
    if (!HoldsEntries(config, wxT("GraphType"))) {
        names = SubgroupNames(config, wxT("GraphType"));
    }
    const GraphSpec signalStrength(std::wstring(L"Status_3_0__"));
    for (const wxString& name : names) {
        const wxString group = wxT("GraphType/") + name + wxT("/");
        if (!HoldsEntries(config, wxT("GraphType/") + name)) {
            continue;
        }
        GraphSpec spec(name.ToStdWstring());
        if (name.StartsWith(wxT("RSSI"))) {
            // The label in the file is replaced by that of the signal strength channel, so that
            // ReadText below picks up this one and not the old text.
            config.Write(group + wxT("label"), settings.GetLabel(signalStrength, true));
            // Several RSSI groups can land on this one channel; a later one starts from the bounds
            // an earlier one left.
            spec = signalStrength;
        }
        wxString label = settings.GetLabel(spec);
        ReadText(config, group + wxT("label"), label);
        settings.SetLabel(spec, label);
        readAxis(config, settings, group, spec, kBounds[0], kBounds[1]);
        readAxis(config, settings, group, spec, kBounds[2], kBounds[3]);
    }
    // Deleted only after the loop, which still takes their bounds over into the signal strength
    // channel.
    config.DeleteGroup(wxT("GraphType/RSSI_0_0__"));
    config.DeleteGroup(wxT("GraphType/RSSI_0_0__FFT"));
}

void ReadBodies(wxConfigBase& config, TavorinStudioConfig& settings)
{
    for (const wxString& entry : EntryNames(config, wxT("body"))) {
        std::uint64_t segment = 0;
        LeadingNumber(entry, segment);
        // operator[] makes a default body for a segment not seen before. The text of the body held
        // is the default for the read, so equal text means there is nothing to parse.
        BodySettings& body = settings.bodies[static_cast<std::uint32_t>(segment)];
        const wxString current(body.ToString());
        const wxString text = config.Read(wxT("body/") + entry, current);
        if (text == current) {
            continue;
        }
        try {
            // The new body is built before it is assigned, so a constructor that throws leaves the
            // old one in place.
            body = BodySettings(text.ToStdWstring());
        } catch (const std::exception& error) {
            TAVORIN_LOG(1, L"Problem using BodySettings for " << entry.ToStdWstring() << L" from registry: "
                                                              << tavorin::utils::str2wstr(error.what()));
        }
    }
}

void ReadPlotLayouts(wxConfigBase& config, TavorinStudioConfig& settings)
{
    for (const wxString& name : SubgroupNames(config, wxT("plotLayouts"))) {
        const wxString group = wxT("plotLayouts/") + name + wxT("/");
        PlotLayoutInfo layout(name.ToStdWstring());
        std::uint32_t rows = 0;
        std::uint32_t columns = 0;
        ReadNumber(config, group + wxT("rows"), rows);
        ReadNumber(config, group + wxT("columns"), columns);
        // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and pass. 256 x
        // 256 is exactly the limit and keeps its cells; 256 x 257 is loaded without them.
        if (static_cast<std::uint64_t>(rows) * columns > kMaxLayoutCells) {
            TAVORIN_LOG(1, L"Plot layout " << name.ToStdWstring() << L" has " << rows << L" x " << columns
                                           << L" cells; loaded without cells");
            rows = 0;
            columns = 0;
        }
        layout.rows = rows;
        layout.columns = columns;
        if (rows > 0 && columns > 0) {
            layout.Resize(rows, columns);
            for (std::uint32_t row = 0; row < rows; ++row) {
                for (std::uint32_t column = 0; column < columns; ++column) {
                    const wxString key = group + cellName(row, column) + wxT("/graphTypeStr");
                    // A cell without an entry stays the default one made by Resize.
                    if (config.HasEntry(key)) {
                        layout.cells[layout.CellIndex(row, column)] =
                            GraphSpec(config.Read(key, wxString()).ToStdWstring());
                    }
                }
            }
        }
        settings.plotLayouts.push_back(std::move(layout));
    }
}

}  // namespace settingsfile

namespace {

// The ports under "connection" that hold entries: a group directly below it
// is named as it is, a deeper one by "/" and its path below "connection",
// so that names such as "/dev/serial/by-id/..." are found again.
void collectPorts(wxConfigBase& config, const wxString& below, wxArrayString& ports)
{
    const wxString group = below.empty() ? wxString(wxT("connection")) : wxT("connection/") + below;
    for (const wxString& name : settingsfile::SubgroupNames(config, group)) {
        // For "/dev/ttyUSB0" the first call meets "dev", which has no entries of its own and is
        // only walked through. The next call builds the path "dev/ttyUSB0" and adds the port with
        // its leading slash.
        const wxString path = below.empty() ? name : below + wxT("/") + name;
        if (settingsfile::HoldsEntries(config, wxT("connection/") + path)) {
            ports.Add(below.empty() ? name : wxT("/") + path);
        }
        // Goes deeper even below a group that is itself a port, so a port whose name continues
        // another's is found too.
        collectPorts(config, path, ports);
    }
}

}  // namespace

void TavorinStudioConfig::LoadConnections(wxConfigBase* config)
{
    wxArrayString ports;
    collectPorts(*config, wxString(), ports);
    for (const wxString& port : ports) {
        // Turns the port name back into its group path: the leading slash of "/dev/ttyUSB0" is
        // taken off, while "COM3" is used as it is.
        const wxString group = wxT("connection/") + (port.StartsWith(wxT("/")) ? port.Mid(1) : port) + wxT("/");
        bool opened = false;
        settingsfile::ReadFlag(*config, group + wxT("opened"), opened);
        // The flag stored by WriteConnections becomes the state; opened starts as false, which
        // stands for not connected.
        portStates[port] = opened ? PORT_OPEN : PORT_NOT_CONNECTED;
        tavorin::ConnectionSettings& settings = connectionSettings[port];
        const wxString current(settings.ToString());
        const wxString text = config->Read(group + wxT("settings"), current);
        // Text equal to what the settings already give needs no parsing; a port without the entry
        // also ends here, as the read then returns its default.
        if (text == current) {
            continue;
        }
        try {
            settings = tavorin::ConnectionSettings(text.ToStdWstring());
        } catch (const std::exception& error) {
            TAVORIN_LOG(-1, L"Problem using ConnectionSettings for " << port.ToStdWstring() << L" from registry: "
                                                                     << tavorin::utils::str2wstr(error.what()));
        }
    }
}
