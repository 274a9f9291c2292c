/*
 * Shows nodes as sortable rows, each tied to a LegendInfo in m_legendData that is keyed by
 * addressing id. AddNode makes the row and its record; the Set operations store a value in the
 * record and then write the cell, looking up row and column position each time because sorting and
 * hiding columns move them. Icons and colour swatches are addressed by slot in m_images, which
 * UpdateLegend rebuilds. Initialize creates the columns from the settings the constructor has
 * read, so it comes before nodes are added. A sort makes row numbers stale, so it follows their
 * last use.
 */
#include "wx/controls/LegendListCtrl.h"

#include <algorithm>
#include <cmath>

#include <wx/menu.h>
#include <wx/utils.h>

#include "data/DeviceInfo.h"
#include "dll/LogSettings.h"
#include "wx/app/GuiClock.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"

const char* const LegendListCtrl::ColNames[COL_COUNT] = {"NodeID", "Connection", "Battery", "Loss", "Flash", "GNSS"};
const int LegendListCtrl::ColWidth[COL_COUNT] = {15, 12, 12, 10, 8, 8};

namespace {

// Slots 1 to 26 of the image vector.
const char* const kNamedImages[] = {
    "battery-low-3-v2",
    "battery-caution-3-v2",
    "battery-040-2",
    "battery-060-2",
    "battery-080-2",
    "battery-100-2",
    "battery-charging-low",
    "battery-charging-caution",
    "battery-charging-040-2",
    "battery-charging-060-2",
    "battery-charging-080-2",
    "battery-charging",
    "network-wireless-disconnected",
    "network-wireless-none",
    "network-wireless-low",
    "network-wireless-medium",
    "network-wireless-high",
    "network-wireless-full",
    "bluetooth",
    "usb",
    "text-csv",
    "text-x-hex",
    "media-record",
    "gps-no-samples",
    "gps-no-fix",
    "gps-fix",
};
// Slot 0 is transparent, so 26 names fill slots 1 to 26. The Image numbers below follow the
// table's order by hand, and this check covers only its length.
static_assert(std::size(kNamedImages) + 1 == LegendListCtrl::kFirstSwatch, "one slot per named image");

enum Image : int {
    IMAGE_NONE = 0,
    IMAGE_BATTERY_LOW = 1,
    // Leads from a battery icon to its charging twin: slot 4 (battery-060-2) becomes slot 10
    // (battery-charging-060-2).
    IMAGE_CHARGING_OFFSET = 6,
    IMAGE_WIRELESS_DISCONNECTED = 13,
    IMAGE_WIRELESS_NONE = 14,
    IMAGE_WIRELESS_LOW = 15,
    IMAGE_WIRELESS_MEDIUM = 16,
    IMAGE_WIRELESS_HIGH = 17,
    IMAGE_WIRELESS_FULL = 18,
    IMAGE_BLUETOOTH = 19,
    IMAGE_USB = 20,
    IMAGE_TEXT_CSV = 21,
    IMAGE_TEXT_HEX = 22,
    IMAGE_MEDIA_RECORD = 23,
    // Added to a GNSSColumnStatus, whose stated values start at 1: 1 to 3 give slots 24 to 26.
    IMAGE_GNSS_OFFSET = 23,
};

// Battery levels below which each icon shows; 80 and more is full.
constexpr double kBatteryBounds[] = {5, 15, 30, 55, 80};
// A GNSS state older than this (whole seconds) is stale.
constexpr std::int64_t kGnssMaxAge = 5;

// Climbs one icon for each bound the level has reached, so a level equal to a bound already gets
// the higher icon. A level of 42 passes 5, 15 and 30 and ends at slot 4, or 10 when charging.
int BatteryIcon(double level, bool charging)
{
    // Every comparison with NaN is false, so without this test an unknown level would climb to the
    // full icon.
    if (std::isnan(level)) {
        return IMAGE_NONE;
    }
    int icon = IMAGE_BATTERY_LOW;
    for (const double bound : kBatteryBounds) {
        if (level < bound) {
            break;
        }
        ++icon;
    }
    return charging ? icon + IMAGE_CHARGING_OFFSET : icon;
}

// The RSSI bounds (dBm, strictly above) of full, high, medium and low signal.
struct SignalBounds {
    double full, high, medium, low;
};

// Tests from the strongest bound down, so the bounds must descend. With -45, -55, -63 and -70, an
// RSSI of exactly -55 is not above the second bound and shows as medium.
int ByBounds(double rssi, const SignalBounds& bounds)
{
    if (rssi > bounds.full) {
        return IMAGE_WIRELESS_FULL;
    }
    if (rssi > bounds.high) {
        return IMAGE_WIRELESS_HIGH;
    }
    if (rssi > bounds.medium) {
        return IMAGE_WIRELESS_MEDIUM;
    }
    return rssi > bounds.low ? IMAGE_WIRELESS_LOW : IMAGE_WIRELESS_NONE;
}

// Called by the list control with the item data of two rows, which are LegendInfo pointers set in
// AddNode, and with the address of m_sortState.
int wxCALLBACK LegendCompareFn(wxIntPtr first, wxIntPtr second, wxIntPtr sortData)
{
    const auto* a = reinterpret_cast<const LegendInfo*>(first);
    const auto* b = reinterpret_cast<const LegendInfo*>(second);
    const auto* state = reinterpret_cast<const LegendListCtrl::SortState*>(sortData);
    if (a == nullptr || b == nullptr || state == nullptr) {
        return 0;
    }
    const auto column = static_cast<std::size_t>(state->column);
    double left = a->values[column];
    double right = b->values[column];
    // The NodeID column sorts by the device's node ID, not by the addressing id kept in values.
    // The node ID also breaks ties in the other columns, and it follows the chosen direction there
    // too.
    if (column == LegendListCtrl::COL_NODE_ID || left == right) {
        left = a->nodeID;
        right = b->nodeID;
    }
    if (left > right) {
        return state->ascending ? 1 : -1;
    }
    if (left < right) {
        return state->ascending ? -1 : 1;
    }
    return 0;
}

}  // namespace

wxString LegendListCtrl::ImageName(int index)
{
    return index >= 1 && index < kFirstSwatch ? wxString(kNamedImages[index - 1]) : wxString();
}

LegendListCtrl::LegendListCtrl(TavorinStudio* mainFrame, wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL),
      m_mainFrame(mainFrame), m_menu(std::make_shared<wxMenu>())
{
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // A sort column from a damaged settings file would index past the values.
    if (settings.legendSortCol >= COL_COUNT) {
        settings.legendSortCol = COL_NODE_ID;
    }
    m_sortState.column = static_cast<int>(settings.legendSortCol);
    m_sortState.ascending = settings.legendSortASC;
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &LegendListCtrl::OnLegendActivated, this);
    Bind(wxEVT_LIST_COL_CLICK, &LegendListCtrl::OnLegendColumnClicked, this);
    Bind(wxEVT_LIST_COL_RIGHT_CLICK, &LegendListCtrl::OnLegendColumnRightClicked, this);

    // The NodeID column cannot be hidden.
    settings.legendShowCol |= 1u;
    // Menu items are appended in column order, so an item's position in the menu is its column
    // number; OnCheckColumnEnable relies on that.
    for (int column = 0; column < COL_COUNT; ++column) {
        const bool shown = (settings.legendShowCol >> column) & 1u;
        m_columnShown[column] = shown;
        wxMenuItem* item = m_menu->AppendCheckItem(wxID_ANY, ColNames[column]);
        item->Check(shown);
        item->Enable(column != COL_NODE_ID);
        Bind(wxEVT_MENU, &LegendListCtrl::OnCheckColumnEnable, this, item->GetId());
    }
}

LegendListCtrl::~LegendListCtrl() = default;

// Columns are added in ascending order, so each position from GetColPos is the current end of the
// list. The sort mark needs the columns to exist and therefore comes last.
void LegendListCtrl::Initialize()
{
    for (int column = 0; column < COL_COUNT; ++column) {
        if (IsColumnShown(column)) {
            AddColumn(column);
        }
    }
    SetToolTip("Double-click for Detailed Information.");
    UpdateLegend();
    wxCheckedListCtrl::DrawHeaderSortIcons(this, GetColPos(m_sortState.column), m_sortState.ascending);
}

// The limit is applied to the unsigned setting before the cast, so a huge value cannot turn
// negative: 0 gives 1 and 4000000000 gives 256.
int LegendListCtrl::IconSize() const
{
    // An empty bitmap would make the list unpaintable.
    return std::max(1, static_cast<int>(std::min<std::uint32_t>(m_mainFrame->GetConfig().legendBitmapSize, 256)));
}

// The swatch count is left alone, so the slots held in the records stay valid while every image is
// made anew. The swatches start out transparent and get their colour back from AddNode.
void LegendListCtrl::UpdateLegend()
{
    const int size = IconSize();
    m_images.clear();
    FillImageListWithTransparentBitmaps();
    for (int slot = 1; slot < kFirstSwatch; ++slot) {
        const wxBitmapBundle image = TavorinStudio::GetBitmapBundle(ImageName(slot), wxSize(size, size), false);
        // A missing icon stays transparent.
        if (image.IsOk() && image.GetBitmap(wxSize(size, size)).IsOk()) {
            m_images[static_cast<std::size_t>(slot)] = image;
        }
    }
    m_fullRefresh = true;
    // The ids are collected first, so AddNode does not work on the map while it is being walked. A
    // record that only a Set operation has made still holds 0 here instead of its own id.
    std::vector<unsigned> nodes;
    for (const auto& [key, info] : m_legendData) {
        nodes.push_back(static_cast<unsigned>(info.values[COL_NODE_ID]));
    }
    for (const unsigned node : nodes) {
        AddNode(node, true);
    }
    m_fullRefresh = false;
    SetSmallImages(m_images);
}

// Grows the images to one per handed-out slot and never shrinks them: 3 swatches need 30 images,
// slots 0 to 29. A true result tells the caller that the control's own images are now too few.
bool LegendListCtrl::FillImageListWithTransparentBitmaps()
{
    const std::size_t wanted = static_cast<std::size_t>(kFirstSwatch + m_swatchCount);
    if (m_images.size() >= wanted) {
        return false;
    }
    const int size = IconSize();
    const wxBitmapBundle transparent = TavorinStudio::GetTransparentBitmapBundle(wxSize(size, size), wxNullColour);
    while (m_images.size() < wanted) {
        m_images.push_back(transparent);
    }
    return true;
}

// A new record starts with zero values and icons. Inserting into a std::map does not move the
// other records, so references and the pointers held by the rows stay good.
LegendInfo& LegendListCtrl::Record(unsigned addressingID) { return m_legendData[addressingID]; }

const LegendInfo* LegendListCtrl::FindLegendInfo(unsigned addressingID) const
{
    const auto found = m_legendData.find(addressingID);
    return found != m_legendData.end() ? &found->second : nullptr;
}

void LegendListCtrl::AddNode(unsigned addressingID, bool refresh)
{
    const auto found = m_legendData.find(addressingID);
    // Tells a record AddNode has filled from one a Set operation made earlier, whose stored id is
    // still 0.
    const bool present =
        found != m_legendData.end() && static_cast<unsigned>(found->second.values[COL_NODE_ID]) == addressingID;
    const bool known = present && found->second.nodeID != 0;
    // Goes on only to refresh a node whose node ID is known, or to add one whose node ID is not;
    // repeated adds of a known node end here.
    if (refresh != known) {
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    const tavorin::DeviceInfo device = m_mainFrame->GetDeviceInfo(port, addressingID);
    // The row is there already and the device still reports no node ID, so there is nothing to
    // complete.
    if (present && device.GetNodeID() == 0) {
        return;
    }
    LegendInfo& info = Record(addressingID);
    info.values[COL_NODE_ID] = addressingID;

    long row = GetItemIndex(addressingID);
    const bool inserted = row < 0;
    if (inserted) {
        row = InsertItem(GetItemCount(), wxEmptyString);
        // The row must carry its record before anything calls GetItemIndex, which finds rows by
        // this pointer. The pointer is good until the records are cleared.
        SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(&info));
    }
    // Slot 0 is the transparent image, so 0 here means that no swatch was given yet. The first
    // node gets slot 27, the next 28.
    if (info.icons[COL_NODE_ID] == 0) {
        info.icons[COL_NODE_ID] = kFirstSwatch + m_swatchCount++;
    }
    // Must follow the hand-out of the slot and precede the write to it, or the index would lie
    // past the end of m_images.
    const bool grown = FillImageListWithTransparentBitmaps();
    const wxColour colour = m_mainFrame->GetNodeColour(addressingID);
    if (colour != info.colour || refresh || grown) {
        info.colour = colour;
        const int size = IconSize();
        m_images[static_cast<std::size_t>(info.icons[COL_NODE_ID])] =
            TavorinStudio::GetTransparentBitmapBundle(wxSize(size, size), colour);
        // A single node's new colour must reach the control too; a full
        // refresh hands the images over once at its end.
        if (!m_fullRefresh || grown) {
            SetSmallImages(m_images);
        }
    }
    // Stored before the label is built, because DataToString looks up the user's description by
    // node ID and serial number.
    if (device.GetNodeID() != 0) {
        info.nodeID = device.GetNodeID();
        info.serialNumber = device.serialNr;
    }
    SetItem(row, GetColPos(COL_NODE_ID), DataToString(COL_NODE_ID, info));
    for (int column = 0; column < COL_COUNT; ++column) {
        if (column != COL_LOSS && IsColumnShown(column)) {
            SetItemColumnImage(row, GetColPos(column), info.icons[static_cast<std::size_t>(column)]);
        }
    }
    // SetGNSSFix can sort the list, so it is called after the last use of row.
    const std::shared_ptr<SensorConfigDialog>& sensors = m_mainFrame->GetSensorConfigDialog(true);
    if (sensors && sensors->GetGNSSEnabled(port, addressingID)) {
        SetGNSSFix(addressingID, GNSS_COLUMN_NO_SAMPLES);
    }
    // A new row was appended at the end and needs its place. An existing one moves only when its
    // node ID has just become known and the list is sorted by it.
    if (inserted || (m_sortState.column == COL_NODE_ID && !known && info.nodeID != 0)) {
        Sort();
    }
}

// The rows go first, as their item data points into the records. The images stay, and their swatch
// slots are overwritten as new nodes arrive.
bool LegendListCtrl::DeleteAllItems()
{
    const bool deleted = wxListCtrl::DeleteAllItems();
    m_legendData.clear();
    m_swatchCount = 0;
    return deleted;
}

long LegendListCtrl::GetItemIndex(unsigned addressingID) const
{
    const long count = GetItemCount();
    for (long row = 0; row < count; ++row) {
        const auto* info = reinterpret_cast<const LegendInfo*>(GetItemData(row));
        if (info != nullptr && static_cast<unsigned>(info->values[COL_NODE_ID]) == addressingID) {
            return row;
        }
    }
    return -1;
}

bool LegendListCtrl::IsColumnShown(int column) const
{
    const auto shown = m_columnShown.find(column);
    return shown != m_columnShown.end() && shown->second;
}

// Counts the shown columns to the left: with Connection hidden, Battery is column 2 but stands at
// position 1.
int LegendListCtrl::GetColPos(int column) const
{
    if (!IsColumnShown(column)) {
        return -1;
    }
    int position = 0;
    for (int before = 0; before < column; ++before) {
        position += IsColumnShown(before) ? 1 : 0;
    }
    return position;
}

// NaN gives an empty cell, and so do Flash and GNSS, which speak through their icons alone. A
// battery value of 87.4 reads 87%.
wxString LegendListCtrl::DataToString(int column, const LegendInfo& info)
{
    const double value = info.values[static_cast<std::size_t>(column)];
    if (std::isnan(value)) {
        return wxString();
    }
    switch (column) {
    case COL_NODE_ID: {
        wxString text = m_mainFrame->NodeToStr(static_cast<unsigned>(value), m_mainFrame->GetSerial(), 1);
        // Shown as given: the user's own text.
        const std::wstring& description =
            m_mainFrame->GetConfig().GetNodeInfo(info.nodeID, info.serialNumber).description;
        if (!description.empty()) {
            text += " - " + wxString(description);
        }
        return text;
    }
    case COL_CONNECTION:
        return wxString::Format("%.2f", value);
    case COL_BATTERY:
        return wxString::Format("%.0f%%", value);
    case COL_LOSS:
        return wxString::Format("%.2f%%", value);
    default:
        return wxString();
    }
}

// A null text or a negative icon leaves that part of the cell as it is. When the column is hidden
// or the node has no row, nothing is drawn.
void LegendListCtrl::ShowCell(unsigned addressingID, int column, const wxString* text, int icon)
{
    const int position = GetColPos(column);
    const long row = GetItemIndex(addressingID);
    if (position < 0 || row < 0) {
        return;
    }
    if (text != nullptr) {
        SetItem(row, position, *text);
    }
    int& shownIcon = m_legendData[addressingID].icons[static_cast<std::size_t>(column)];
    if (icon >= 0 && icon != shownIcon) {
        shownIcon = icon;
        SetItemColumnImage(row, position, icon);
    }
    // Last, because sorting may move the node away from row.
    if (m_sortState.column == column) {
        Sort();
    }
}

void LegendListCtrl::SetBat(unsigned addressingID, double level, bool charging)
{
    LegendInfo& info = Record(addressingID);
    info.values[COL_BATTERY] = level;
    const wxString text = DataToString(COL_BATTERY, info);
    ShowCell(addressingID, COL_BATTERY, &text, BatteryIcon(level, charging));
}

// The icon of -1 keeps ShowCell from touching an image, as this column has none.
void LegendListCtrl::SetLoss(unsigned addressingID, double loss)
{
    LegendInfo& info = Record(addressingID);
    info.values[COL_LOSS] = loss;
    const wxString text = DataToString(COL_LOSS, info);
    ShowCell(addressingID, COL_LOSS, &text, -1);
}

void LegendListCtrl::SetFlash(unsigned addressingID, bool logging)
{
    Record(addressingID).values[COL_FLASH] = logging ? 1 : 0;
    ShowCell(addressingID, COL_FLASH, nullptr, logging ? IMAGE_MEDIA_RECORD : IMAGE_NONE);
}

// A stated status is stored one lower than its enum value, so a fix (3) becomes value 2 with icon
// slot 26. Any other status is stored as -1 and sorts below them. The time is stamped in both
// cases, which restarts the age check in SetConnection.
void LegendListCtrl::SetGNSSFix(unsigned addressingID, GNSSColumnStatus status)
{
    const bool stated = status >= GNSS_COLUMN_NO_SAMPLES && status <= GNSS_COLUMN_FIX;
    LegendInfo& info = Record(addressingID);
    info.values[COL_GNSS] = stated ? status - 1 : -1;
    info.gnssUpdateTime = GetGuiClock().Seconds();
    ShowCell(addressingID, COL_GNSS, nullptr, stated ? status + IMAGE_GNSS_OFFSET : IMAGE_NONE);
}

// The same strength is rated by device: -50 dBm is high for the mini and V families, low for
// hardware 8, 10 and 32, and no signal for hardware 6. Other hardware gets no icon.
int LegendListCtrl::SignalIcon(unsigned addressingID, double rssi) const
{
    const tavorin::DeviceInfo device = m_mainFrame->GetDeviceInfo(m_mainFrame->GetSerial(), addressingID);
    if (device.IsZentaloMini() || device.IsZentaloV()) {
        return ByBounds(rssi, {-45, -55, -63, -70});
    }
    switch (device.hardwareID) {
    case 6:
        return ByBounds(rssi, {-15, -30, -40, -50});
    case 8:
    case 10:
    case 32:
        return ByBounds(rssi, {-33, -40, -47, -54});
    default:
        return IMAGE_NONE;
    }
}

void LegendListCtrl::SetConnection(unsigned addressingID, bool rssiValid, double rssi, bool lost)
{
    LegendInfo& info = Record(addressingID);
    // Stored before the early return, so the value is kept even while the column is hidden.
    if (rssiValid) {
        info.values[COL_CONNECTION] = rssi;
    }
    const int position = GetColPos(COL_CONNECTION);
    const long row = GetItemIndex(addressingID);
    if (position < 0 || row < 0) {
        return;
    }
    const int oldIcon = info.icons[COL_CONNECTION];
    const wxString port = m_mainFrame->GetSerial();
    const tavorin::DeviceInfo device = m_mainFrame->GetDeviceInfo(port, addressingID);
    const tavorin::DeviceConnection link = device.GetConnectionType();
    int icon = IMAGE_NONE;
    switch (link) {
    case tavorin::DEVICE_CONNECTION_SERIAL:
        icon = IMAGE_USB;
        break;
    case tavorin::DEVICE_CONNECTION_ROUTED:
        if (rssiValid) {
            icon = std::isnan(rssi) ? IMAGE_NONE : SignalIcon(addressingID, rssi);
        } else if (lost) {
            icon = IMAGE_WIRELESS_DISCONNECTED;
        } else {
            // Frames without signal strength: the last strength stays, but
            // a link that is there again is no longer shown lost.
            icon = oldIcon == IMAGE_WIRELESS_DISCONNECTED ? IMAGE_NONE : oldIcon;
        }
        break;
    case tavorin::DEVICE_CONNECTION_BLUETOOTH_SERIAL:
    case tavorin::DEVICE_CONNECTION_BLUETOOTH_LE:
        icon = IMAGE_BLUETOOTH;
        break;
    // Without a link the port string is examined as a log file name; whatever is not recognised as
    // CSV gets the hex icon.
    case tavorin::DEVICE_CONNECTION_NONE:
        icon = GetFileTypeFromStr(port) == tavorin::LOG_FILE_CSV ? IMAGE_TEXT_CSV : IMAGE_TEXT_HEX;
        break;
    default:
        break;
    }
    // Below user mode 2 the icon stands alone and the text is not written. A routed link without a
    // strength shows dashes, while other links without one get an empty cell.
    if (m_mainFrame->GetUserMode() >= 2) {
        wxString text;
        if (rssiValid) {
            text = DataToString(COL_CONNECTION, info);
        } else if (link == tavorin::DEVICE_CONNECTION_ROUTED) {
            text = "---";
        }
        SetItem(row, position, text);
    }
    if (icon != oldIcon) {
        info.icons[COL_CONNECTION] = icon;
        SetItemColumnImage(row, position, icon);
    }
    if (m_sortState.column == COL_CONNECTION) {
        Sort();
    }
    // No timer runs here, so an old GNSS state expires when a connection update arrives. Set at
    // second 100, it still holds at 105 and is replaced at 106. A time of 0 means the state was
    // never set.
    if (info.gnssUpdateTime != 0 && GetGuiClock().Seconds() - info.gnssUpdateTime > kGnssMaxAge) {
        const std::shared_ptr<SensorConfigDialog>& sensors = m_mainFrame->GetSensorConfigDialog(true);
        const bool enabled = sensors && sensors->GetGNSSEnabled(port, addressingID);
        SetGNSSFix(addressingID, enabled ? GNSS_COLUMN_NO_SAMPLES : GNSS_COLUMN_NONE);
    }
}

// The callback reads m_sortState through this address, so column and direction must be set before
// the call. Row numbers taken earlier are stale afterwards.
void LegendListCtrl::Sort() { SortItems(LegendCompareFn, reinterpret_cast<wxIntPtr>(&m_sortState)); }

// The column must already be marked as shown, or GetColPos would return -1 as the place to insert
// it.
void LegendListCtrl::AddColumn(int column)
{
    // A short column still shows its whole title beside the header's sort mark.
    const int titleWidth = GetTextExtent(ColNames[column]).GetWidth() + 4 * GetCharWidth();
    InsertColumn(GetColPos(column), ColNames[column], wxLIST_FORMAT_LEFT,
                 std::max(ColWidth[column] * GetCharWidth(), titleWidth));
}

void LegendListCtrl::OnLegendActivated(wxListEvent&)
{
    wxCommandEvent event;
    m_mainFrame->OnDetailedStatus(event);
}

void LegendListCtrl::OnLegendColumnRightClicked(wxListEvent&)
{
    PopupMenu(m_menu.get(), ScreenToClient(wxGetMousePosition()));
}

void LegendListCtrl::OnLegendColumnClicked(wxListEvent& event)
{
    const int position = event.GetColumn();
    if (position < 0) {
        return;
    }
    // The event gives a display position, which hidden columns shift, so the column is found by
    // searching GetColPos backwards. Hidden ones yield -1 and cannot match.
    int column = -1;
    for (int each = 0; each < COL_COUNT && column < 0; ++each) {
        if (GetColPos(each) == position) {
            column = each;
        }
    }
    if (column < 0) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // Only a click from this control's own header reverses the order. The event built in
    // OnCheckColumnEnable carries wxID_ANY and so selects ascending order.
    if (static_cast<int>(settings.legendSortCol) == column && event.GetId() == GetId()) {
        settings.legendSortASC = !settings.legendSortASC;
    } else {
        settings.legendSortCol = static_cast<std::uint32_t>(column);
        settings.legendSortASC = true;
    }
    wxCheckedListCtrl::DrawHeaderSortIcons(this, GetColPos(column), settings.legendSortASC);
    m_sortState.column = static_cast<int>(settings.legendSortCol);
    m_sortState.ascending = settings.legendSortASC;
    Sort();
}

void LegendListCtrl::OnCheckColumnEnable(wxCommandEvent& event)
{
    size_t found = 0;
    if (m_menu->FindChildItem(event.GetId(), &found) == nullptr || found >= COL_COUNT || found == COL_NODE_ID) {
        return;
    }
    const int column = static_cast<int>(found);
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const bool show = event.IsChecked();
    // Adding a shown column again would insert it twice, and a hidden one has no position to
    // delete.
    if (show == IsColumnShown(column)) {
        return;
    }
    if (show) {
        // Marked before AddColumn and GetColPos, which both need the column to count as shown.
        m_columnShown[column] = true;
        settings.legendShowCol |= 1u << column;
        AddColumn(column);
        const int position = GetColPos(column);
        // The new column starts empty, so its cells are filled from the records; a record without
        // a row is passed over.
        for (const auto& [node, info] : m_legendData) {
            const long row = GetItemIndex(node);
            if (row < 0) {
                continue;
            }
            SetItem(row, position, DataToString(column, info));
            if (column != COL_LOSS) {
                SetItemColumnImage(row, position, info.icons[static_cast<std::size_t>(column)]);
            }
        }
        return;
    }
    // Read while the column still counts as shown; once the mark is cleared GetColPos returns -1.
    const int position = GetColPos(column);
    m_columnShown[column] = false;
    settings.legendShowCol &= ~(1u << column);
    DeleteColumn(position);
    if (static_cast<int>(settings.legendSortCol) == column) {
        // As a header click on the first column from outside the control.
        wxListEvent click(wxEVT_LIST_COL_CLICK, wxID_ANY);
        // Position 0 is the NodeID column, which cannot be hidden, so the sort falls back to it.
        click.m_col = 0;
        OnLegendColumnClicked(click);
    }
}
