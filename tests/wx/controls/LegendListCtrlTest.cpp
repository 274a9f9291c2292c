// The main window's node legend on the scripted library: columns from the
// settings, swatches, cell texts and icons, the GNSS expiry on the manual
// clock, sorting and the double click.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <wx/imaglist.h>
#include <wx/menu.h>

#include "data/DeviceInfo.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/OtherAxisConfig.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/ListWidgetFixture.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/NodeIdentity.h"
#include "wx/support/SensorSettingsFixture.h"
#include "wx/tracking/StatusDialog.h"

namespace {

using studio::test::ActivateRow;
using studio::test::ClickColumn;
using studio::test::ColumnTexts;
using studio::test::Identity;
using studio::test::PumpUntil;

// Drives the real legend control inside a scripted main frame and reads back what its rows, menu
// and settings hold. A test first calls Make, which builds the frame, selects a connection and
// sets the legend pointer that the other helpers use. Node then caches an identity and adds a row,
// setters such as SetBat or SetConnection change the stored record and the shown cell, and Text
// and Icon read them back. Columns are named by their fixed number and translated to the shown
// position, so the checks still hold when hidden columns shift the rest. Derived fixtures add
// value tables for icons and a set of three nodes for sorting.
const wxString kLegendListCtrlPort = "/dev/ttyUSB0";
constexpr double kLegendListCtrlNaN = std::numeric_limits<double>::quiet_NaN();

// Nodes are addressed here by their addressing ID, which is not the node ID shown in the first
// column: Identity(3, 11, 12) is found as 3 and displays as 12.
class Legend : public studio::test::ScriptedMainFrame {
protected:
    // Must run before the other helpers, as they use the legend pointer it sets. User mode 2 lets
    // SetConnection write its text, which mode 0 does not. A port that starts with "log:" gets 0
    // as the last connection field, others get 1. The null check is an EXPECT because a fatal
    // assertion can't be used in a function that returns a value.
    LegendListCtrl* Make(int userMode = 2, const wxString& port = kLegendListCtrlPort)
    {
        MakeFrame();
        frame->SetUserMode(userMode);
        frame->SelectConnection({port, "", 0, port.StartsWith("log:") ? 0 : 1}, true);
        legend = frame->GetLegend();
        EXPECT_NE(legend, nullptr);
        return legend;
    }
    // A node with its identity on the selected connection, given a row.
    void Node(const tavorin::DeviceInfo& info)
    {
        // The identity has to be cached before the row is added. Without it AddNode knows no node
        // ID and the first cell would show a placeholder such as "0 (37)".
        frame->CacheDeviceInfo(frame->GetSerial(), info);
        legend->AddNode(info.GetAddressingID(), false);
    }
    // The sensor dialog receives the node's configuration: streaming, with
    // its GNSS receiver on or off.
    void ReceiveGnss(SensorConfigDialog& sensors, unsigned node, bool enabled)
    {
        // Sampling and transmission are switched together, so a node here is either fully on or
        // fully off.
        auto gnss = std::make_shared<tavorin::GPSConfiguration>();
        gnss->enableSampling = enabled;
        gnss->enableTransmit = enabled;
        auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(2, 1, 0);
        descriptor->specificSensorSettings = gnss;
        auto config = std::make_shared<tavorin::TavorinConfig>();
        config->AddConfig(studio::test::Global(200));
        config->AddConfig(studio::test::Generic(tavorin::CONFIG_OTHER_AXIS, {descriptor}));
        // The configuration goes both into the scripted library, keyed by serial name and node,
        // and to the dialog, so that the two hold the same state.
        library->configurations[studio::test::ScriptedGuiLibrary::NodeKey{frame->GetSerial().ToStdWstring(), node}] = *config;
        sensors.ConfigUpdate(frame->GetSerial(), node, config);
    }
    // Gives -1 when the node has no row, even if a record with its values exists.
    long Row(unsigned node) const { return legend->GetItemIndex(node); }
    wxString Text(unsigned node, int column) const
    {
        // The column is a fixed column number. For a hidden column GetColPos gives -1, so only
        // shown columns can be read this way.
        return legend->GetItemText(Row(node), legend->GetColPos(column));
    }
    // The name of the icon a cell shows; "" for none, "?" when unreadable.
    wxString Icon(unsigned node, int column) const
    {
        wxListItem item;
        item.SetId(Row(node));
        item.SetColumn(legend->GetColPos(column));
        // The mask tells the control which fields to fill in, here just the image index.
        item.SetMask(wxLIST_MASK_IMAGE);
        if (!legend->GetItem(item)) {
            return "?";
        }
        const LegendInfo* info = legend->FindLegendInfo(node);
        // The record keeps its icons by fixed column number, while the row is read by shown
        // position. Comparing the two catches an icon that was stored but not drawn, or drawn in
        // the wrong column.
        if (info == nullptr || info->icons[static_cast<std::size_t>(column)] != item.GetImage()) {
            return "?";  // the record and the row disagree
        }
        return LegendListCtrl::ImageName(item.GetImage());
    }
    // Shows or hides a column as its header menu item would.
    void ToggleColumn(int column, bool show)
    {
        // The header menu has an entry for hidden columns too, so the fixed column number is also
        // the menu position, whatever is shown at the moment.
        wxMenuItem* item = legend->GetHeaderMenu()->FindItemByPosition(static_cast<size_t>(column));
        // Checking an item from code sends no event, unlike a user's choice. The command event is
        // therefore built by hand and carries the new state in its integer, where a handler reads
        // it as checked or not.
        item->Check(show);
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        event.SetInt(show ? 1 : 0);
        legend->ProcessWindowEvent(event);
    }
    // Titles from left to right as shown; hidden columns are absent, not blank.
    std::vector<wxString> Headers() const
    {
        std::vector<wxString> titles;
        for (int column = 0; column < legend->GetColumnCount(); ++column) {
            wxListItem item;
            item.SetMask(wxLIST_MASK_TEXT);
            legend->GetColumn(column, item);
            titles.push_back(item.GetText());
        }
        return titles;
    }

    // Null until Make has run; the object belongs to the frame's window tree and is not deleted
    // here.
    LegendListCtrl* legend = nullptr;
};

TEST_F(Legend, ColumnsFollowTheSettingsAndTheNodeIdColumnStays)
{
    // 62 is 0b111110, every column but the first. The legend turns bit 0 on again and writes 63
    // back to the settings.
    settings.legendShowCol = 62;
    Make();
    EXPECT_EQ(settings.legendShowCol, 63u);
    EXPECT_EQ(Headers(), (std::vector<wxString>{"NodeID", "Connection", "Battery", "Loss", "Flash", "GNSS"}));
    wxMenu* menu = legend->GetHeaderMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 6u);
    // The NodeID entry is disabled, so a user can't hide that column from the menu.
    EXPECT_FALSE(menu->FindItemByPosition(0)->IsEnabled());
    EXPECT_TRUE(menu->FindItemByPosition(1)->IsEnabled());
    EXPECT_EQ(legend->GetToolTipText(), "Double-click for Detailed Information.");
    // With no node added the list already holds 27 images, so the first swatch gets index 27.
    EXPECT_EQ(legend->GetImageCount(), 27u);
}

TEST_F(Legend, EveryColumnIsWideEnoughForItsWholeTitle)
{
    // 63 sets all six column bits, so that every title is measured.
    settings.legendShowCol = 63;
    Make();
    const std::vector<wxString> titles = Headers();
    for (int column = 0; column < legend->GetColumnCount(); ++column) {
        // The title and room for the sort mark beside it.
        EXPECT_GE(legend->GetColumnWidth(column),
                  legend->GetTextExtent(titles[static_cast<std::size_t>(column)]).GetWidth() +
                      2 * legend->GetCharWidth())
            << titles[static_cast<std::size_t>(column)];
    }
}

TEST_F(Legend, ColumnsHiddenInTheSettingsAreNotCreated)
{
    // Bits 2, 4 and 5 are set: Battery, Flash and GNSS. Connection (bit 1) and Loss (bit 3) stay
    // hidden.
    settings.legendShowCol = 0b110100;  // bit 0 comes back on
    Make();
    EXPECT_EQ(Headers(), (std::vector<wxString>{"NodeID", "Battery", "Flash", "GNSS"}));
    EXPECT_EQ(legend->GetColPos(LegendListCtrl::COL_CONNECTION), -1);
    // Flash is column 4 by number but sits at position 2, after NodeID and Battery. Code that uses
    // the number as a position would hit the wrong cell.
    EXPECT_EQ(legend->GetColPos(LegendListCtrl::COL_FLASH), 2);
    EXPECT_FALSE(legend->GetHeaderMenu()->FindItemByPosition(1)->IsChecked());
}

TEST_F(Legend, EachNodeGetsASwatchSlotUntilTheRowsAreDeleted)
{
    Make();
    Node(Identity(3, 11, 12));
    Node(Identity(4, 11, 13));
    // 27 images plus one swatch for each of the two nodes.
    EXPECT_EQ(legend->GetImageCount(), 29u);
    EXPECT_EQ(legend->FindLegendInfo(3)->icons[0], 27);
    EXPECT_EQ(legend->FindLegendInfo(4)->icons[0], 28);
    EXPECT_EQ(legend->FindLegendInfo(3)->colour, wxColour(52, 59, 226));
    // Deleting the rows frees the swatch slots but does not shrink the image list. The next node
    // takes slot 27 again instead of adding image 29, so the list does not grow each time the
    // legend is refilled.
    legend->DeleteAllItems();
    EXPECT_EQ(legend->GetItemCount(), 0);
    EXPECT_EQ(legend->GetImageCount(), 29u) << "the images stay";
    Node(Identity(5, 11, 14));
    EXPECT_EQ(legend->FindLegendInfo(5)->icons[0], 27);
}

TEST_F(Legend, ANewColourOfOneNodeReachesTheShownSwatch)
{
    Make();
    const tavorin::DeviceInfo node = Identity(3, 11, 12);
    Node(node);
    // The settings find a node by node ID 12 and serial number, while the frame is told to update
    // addressing ID 3. Mixing up the two would change another node's colour or none.
    settings.GetNodeInfo(12, node.serialNr).colour = wxColour(10, 200, 30);
    frame->UpdateColours(3);
    EXPECT_EQ(legend->FindLegendInfo(3)->colour, wxColour(10, 200, 30));
    // The control draws from its own image list: the swatch there is new too.
    wxImageList* images = legend->GetShownImages();
    ASSERT_NE(images, nullptr);
    // A bitmap gives no direct access to its pixels, so it is converted to an image first. The
    // record's colour alone would not prove that the picture was redrawn.
    const wxImage swatch = images->GetBitmap(legend->FindLegendInfo(3)->icons[0]).ConvertToImage();
    const int middle = swatch.GetHeight() / 2;
    EXPECT_EQ(wxColour(swatch.GetRed(2, middle), swatch.GetGreen(2, middle), swatch.GetBlue(2, middle)),
              wxColour(10, 200, 30));
}

TEST_F(Legend, AddNodeCompletesUnknownRowsAndRefreshesOnlyKnownOnes)
{
    Make();
    // The second argument asks for a refresh. It works on existing rows only, so an unknown node
    // gets none.
    legend->AddNode(37, true);
    EXPECT_EQ(legend->GetItemCount(), 0) << "a refresh of a node never added";
    // No identity is cached yet, so the node ID is 0 and the addressing ID follows in brackets to
    // tell such rows apart.
    legend->AddNode(37, false);
    ASSERT_EQ(legend->GetItemCount(), 1);
    EXPECT_EQ(Text(37, 0), "0 (37)");
    legend->AddNode(37, true);
    EXPECT_EQ(Text(37, 0), "0 (37)") << "a refresh of a node whose ID is unknown";

    // Once the identity is known, a plain AddNode completes the existing row: "0 (37)" turns into
    // "12" and no second row appears.
    frame->CacheDeviceInfo(kLegendListCtrlPort, Identity(37, 11, 12));
    legend->AddNode(37, false);
    EXPECT_EQ(Text(37, 0), "12");
    EXPECT_EQ(legend->FindLegendInfo(37)->nodeID, 12u);

    // The "%s" in the description would be altered or read a missing argument if the text were
    // ever used as a format string.
    settings.GetNodeInfo(12, Identity(37, 11, 12).serialNr).description = L"Left arm %s";
    // A plain call leaves a row with a known ID alone. Only the refresh below picks up the new
    // description.
    legend->AddNode(37, false);
    EXPECT_EQ(Text(37, 0), "12") << "no completion of a known node";
    legend->AddNode(37, true);
    EXPECT_EQ(Text(37, 0), "12 - Left arm %s") << "the description as given";
    EXPECT_EQ(legend->GetItemCount(), 1);
}

TEST_F(Legend, CellTexts)
{
    Make();
    Node(Identity(0x8001, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL));
    LegendInfo info;
    // The values stand in column order. Battery is rounded to whole percent (42.4 gives "42%"),
    // loss and signal strength to two decimals (1.234 gives "1.23%"). Flash and GNSS are shown by
    // icons, so their texts are empty.
    info.values = {12, -61.5, 42.4, 1.234, 1, 2};
    info.nodeID = 12;
    frame->CacheDeviceInfo(kLegendListCtrlPort, Identity(12, 11, 12));
    const std::vector<wxString> expected{"12", "-61.50", "42%", "1.23%", "", ""};
    for (int column = 0; column < LegendListCtrl::COL_COUNT; ++column) {
        EXPECT_EQ(legend->DataToString(column, info), expected[static_cast<std::size_t>(column)]) << column;
    }
    EXPECT_EQ(Text(0x8001, 0), "1 (Gateway)");
    LegendInfo empty;
    // NaN stands for a value that is not known. It has to give an empty cell in every column, not
    // a text such as "nan%".
    empty.values.fill(kLegendListCtrlNaN);
    for (int column = 0; column < LegendListCtrl::COL_COUNT; ++column) {
        EXPECT_EQ(legend->DataToString(column, empty), "") << column;
    }
}

// One level with the icon expected on battery and the one expected while charging.
struct BatteryCase {
    double level;
    const char* icon;
    const char* charging;
};

class Battery : public Legend, public testing::WithParamInterface<BatteryCase> {};

TEST_P(Battery, IconsByLevelAndCharging)
{
    const BatteryCase& given = GetParam();
    Make();
    Node(Identity(3, 11, 12));
    // The same level is set twice and only the charging flag changes, so the second call must
    // replace the icon of the first. The text does not depend on charging.
    legend->SetBat(3, given.level, false);
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_BATTERY), given.icon);
    legend->SetBat(3, given.level, true);
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_BATTERY), given.charging);
    // NaN needs its own expected value, since formatting it would give "nan%" where the cell is
    // blank.
    EXPECT_EQ(Text(3, LegendListCtrl::COL_BATTERY), std::isnan(given.level) ? wxString()
                                                                             : wxString::Format("%.0f%%", given.level));
}

INSTANTIATE_TEST_SUITE_P(Levels, Battery,
                         testing::Values(BatteryCase{4.9, "battery-low-3-v2", "battery-charging-low"},
                                         BatteryCase{5, "battery-caution-3-v2", "battery-charging-caution"},
                                         BatteryCase{15, "battery-040-2", "battery-charging-040-2"},
                                         BatteryCase{30, "battery-060-2", "battery-charging-060-2"},
                                         BatteryCase{55, "battery-080-2", "battery-charging-080-2"},
                                         BatteryCase{80, "battery-100-2", "battery-charging"},
                                         BatteryCase{kLegendListCtrlNaN, "", ""}));

// A link kind with the port it is seen on. The name becomes part of the test's name, so it has to
// be unique and made of letters, digits and underscores.
struct LinkCase {
    const char* name;
    const char* port;
    tavorin::DeviceConnection link;
    const char* icon;
};

class Links : public Legend, public testing::WithParamInterface<LinkCase> {};

TEST_P(Links, IconByLinkKind)
{
    const LinkCase& given = GetParam();
    // The port matters as well as the link: a "log:" port is a recording, and its file ending
    // decides between the two file icons.
    Make(2, given.port);
    Node(Identity(3, 11, 12, given.link));
    // The same signal strength is given for every kind. Only the icon depends on the link; the
    // text is "-50.00" in each case.
    legend->SetConnection(3, true, -50, false);
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_CONNECTION), given.icon);
    EXPECT_EQ(Text(3, LegendListCtrl::COL_CONNECTION), "-50.00");
}

// Bluetooth LE shows the Bluetooth icon even on a USB port. Ethernet has no icon, and its cell
// still shows the number.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Links,
    testing::Values(LinkCase{"usb", "/dev/ttyUSB0", tavorin::DEVICE_CONNECTION_SERIAL, "usb"},
                    LinkCase{"bluetooth", "/dev/rfcomm0", tavorin::DEVICE_CONNECTION_BLUETOOTH_SERIAL, "bluetooth"},
                    LinkCase{"bluetooth_le", "/dev/ttyUSB0", tavorin::DEVICE_CONNECTION_BLUETOOTH_LE, "bluetooth"},
                    LinkCase{"csv_file", "log:/tmp/run.csv", tavorin::DEVICE_CONNECTION_NONE, "text-csv"},
                    LinkCase{"other_file", "log:/tmp/run.tvlog", tavorin::DEVICE_CONNECTION_NONE, "text-x-hex"},
                    LinkCase{"ethernet", "/dev/ttyUSB0", tavorin::DEVICE_CONNECTION_ETHERNET, ""}),
    [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// A hardware type and a signal strength with the icon they give together.
struct SignalCase {
    const char* name;
    unsigned hardware;
    double rssi;
    const char* icon;
};

class Signal : public Legend, public testing::WithParamInterface<SignalCase> {};

TEST_P(Signal, IconOfARadioNodeByItsFamilyAndRssi)
{
    const SignalCase& given = GetParam();
    Make();
    // The default link of Identity is used, so the icon follows the signal strength and not a
    // cable or file.
    Node(Identity(3, given.hardware, 12));
    legend->SetConnection(3, true, given.rssi, false);
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_CONNECTION), given.icon);
    EXPECT_EQ(Text(3, LegendListCtrl::COL_CONNECTION), wxString::Format("%.2f", given.rssi));
}

// The limits depend on the hardware type: -44 is already "full" for type 11, while the stronger
// -33 is only "high" for type 8. A limit belongs to one side, as -44 and -45 show. Type 3 has no
// icon at all.
INSTANTIATE_TEST_SUITE_P(Bounds, Signal,
                         testing::Values(SignalCase{"mini_full", 11, -44, "network-wireless-full"},
                                         SignalCase{"mini_high", 11, -45, "network-wireless-high"},
                                         SignalCase{"v_medium", 64, -55, "network-wireless-medium"},
                                         SignalCase{"mini_low", 11, -63, "network-wireless-low"},
                                         SignalCase{"mini_none", 11, -70, "network-wireless-none"},
                                         SignalCase{"type_6", 6, -15, "network-wireless-high"},
                                         SignalCase{"type_8", 8, -33, "network-wireless-high"},
                                         SignalCase{"type_3", 3, -20, ""}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

TEST_F(Legend, ARadioNodeWithoutAValidRssi)
{
    Make();
    Node(Identity(3, 11, 12));
    // The value is flagged as valid but is NaN, so neither text nor icon appears.
    legend->SetConnection(3, true, kLegendListCtrlNaN, false);
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_CONNECTION), "");
    EXPECT_EQ(Text(3, LegendListCtrl::COL_CONNECTION), "");
    legend->SetConnection(3, true, -50, false);
    // Without a valid value the text turns to "---", but the last icon stays until the node is
    // reported as disconnected by the fourth argument.
    legend->SetConnection(3, false, 0, false);
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_CONNECTION), "network-wireless-high") << "kept";
    EXPECT_EQ(Text(3, LegendListCtrl::COL_CONNECTION), "---");
    legend->SetConnection(3, false, 0, true);
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_CONNECTION), "network-wireless-disconnected");

    Node(Identity(4, 11, 13, tavorin::DEVICE_CONNECTION_SERIAL));
    // A node on a serial link gets an empty text where a radio node gets dashes.
    legend->SetConnection(4, false, 0, false);
    EXPECT_EQ(Text(4, LegendListCtrl::COL_CONNECTION), "");
}

TEST_F(Legend, AColumnShownAgainIsFilledFromTheStoredValuesInEveryMode)
{
    // User mode 0, in which SetConnection updates the icon and the stored value but writes no
    // text.
    Make(0);
    Node(Identity(3, 11, 12));
    Node(Identity(4, 11, 13));
    legend->SetConnection(3, true, -50, false);
    EXPECT_EQ(Text(3, LegendListCtrl::COL_CONNECTION), "") << "no text below expert mode";
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_CONNECTION), "network-wireless-high");

    ToggleColumn(LegendListCtrl::COL_CONNECTION, false);
    // 2 is bit 1, the Connection column. Hiding it also takes it out of the saved settings.
    EXPECT_EQ(settings.legendShowCol & 2u, 0u);
    EXPECT_EQ(legend->GetColumnCount(), 5);
    legend->SetConnection(3, true, -61.5, false);  // stored only
    // Showing the column fills it from the records: the text is the -61.5 stored while it was
    // hidden, not the earlier -50. This refill writes text in user mode 0 too.
    ToggleColumn(LegendListCtrl::COL_CONNECTION, true);
    EXPECT_EQ(settings.legendShowCol & 2u, 2u);
    EXPECT_EQ(Text(3, LegendListCtrl::COL_CONNECTION), "-61.50");
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_CONNECTION), "network-wireless-high") << "as stored while hidden";

    // Values never reported.
    EXPECT_EQ(Text(4, LegendListCtrl::COL_CONNECTION), "0.00");
    // A record starts with zeros, so a node that never reported gets a zero text on the refill. No
    // icon was ever chosen for it, so none appears.
    EXPECT_EQ(Icon(4, LegendListCtrl::COL_CONNECTION), "");
    for (const auto& [column, text] : {std::pair{LegendListCtrl::COL_BATTERY, "0%"},
                                       std::pair{LegendListCtrl::COL_LOSS, "0.00%"}}) {
        // Hiding and showing is what forces the refill; node 4 gets no battery or loss value in
        // this test.
        ToggleColumn(column, false);
        ToggleColumn(column, true);
        EXPECT_EQ(Text(4, column), text);
    }
    EXPECT_EQ(Icon(4, LegendListCtrl::COL_BATTERY), "");
}

TEST_F(Legend, FlashAndLossCells)
{
    Make();
    Node(Identity(3, 11, 12));
    legend->SetFlash(3, true);
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_FLASH), "media-record");
    // Clearing the flag has to remove the icon, not just leave the last one standing.
    legend->SetFlash(3, false);
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_FLASH), "");
    legend->SetLoss(3, 1.234);
    EXPECT_EQ(Text(3, LegendListCtrl::COL_LOSS), "1.23%");
    // A node without a row keeps its values for later.
    legend->SetLoss(9, 50);
    // The row is missing but the record is there, so a row index of -1 does not mean that the node
    // is unknown to the legend.
    EXPECT_EQ(legend->GetItemIndex(9), -1);
    EXPECT_EQ(legend->FindLegendInfo(9)->values[LegendListCtrl::COL_LOSS], 50);
}

TEST_F(Legend, AGnssStateExpiresAfterFiveWholeSeconds)
{
    Make();
    // What an expired state turns into depends on the configuration held by this dialog, so it
    // must exist before the first ReceiveGnss.
    const std::shared_ptr<SensorConfigDialog>& sensors = frame->GetSensorConfigDialog(true);
    ASSERT_TRUE(sensors);
    for (const bool enabled : {true, false}) {
        // Each pass starts with GNSS off and a new row, so that nothing is left over from the pass
        // before.
        ReceiveGnss(*sensors, 3, false);
        legend->DeleteAllItems();
        Node(Identity(3, 11, 12));
        const std::int64_t start = clock->Seconds();
        // The fix is stored as 2 together with the current time of the manual clock.
        legend->SetGNSSFix(3, GNSS_COLUMN_FIX);
        EXPECT_EQ(Icon(3, LegendListCtrl::COL_GNSS), "gps-fix");
        EXPECT_EQ(legend->FindLegendInfo(3)->values[LegendListCtrl::COL_GNSS], 2);
        // Exactly five seconds are still within the limit; the state expires at six. The later
        // SetConnection call makes the legend look at the clock again, so the test needs no real
        // waiting.
        clock->SetSeconds(start + 5);
        legend->SetConnection(3, true, -50, false);
        EXPECT_EQ(Icon(3, LegendListCtrl::COL_GNSS), "gps-fix");
        // The configuration changes after the fix was set, so the state at expiry counts: with
        // GNSS on the value becomes 0 and "no samples" is shown, with GNSS off it becomes -1 and
        // the icon goes.
        ReceiveGnss(*sensors, 3, enabled);
        clock->SetSeconds(start + 6);
        legend->SetConnection(3, true, -50, false);
        EXPECT_EQ(Icon(3, LegendListCtrl::COL_GNSS), enabled ? "gps-no-samples" : "") << enabled;
        EXPECT_EQ(legend->FindLegendInfo(3)->values[LegendListCtrl::COL_GNSS], enabled ? 0 : -1);
    }
    // A colour refresh brings "no samples" back for a node with GNSS on.
    ReceiveGnss(*sensors, 3, true);
    // The clock does not move between this fix and the refresh, so it is the refresh and not the
    // expiry that replaces the icon.
    legend->SetGNSSFix(3, GNSS_COLUMN_FIX);
    legend->AddNode(3, true);
    EXPECT_EQ(Icon(3, LegendListCtrl::COL_GNSS), "gps-no-samples");
}

// The node IDs do not ascend with the addressing IDs, so sorting by the wrong one gives a visibly
// different order: by node ID the rows are addressing IDs 2, 3, 1.
class Sorting : public Legend {
protected:
    // Addressing IDs 1, 2, 3 carry node IDs 9, 4, 6.
    void MakeThree()
    {
        Make();
        Node(Identity(1, 11, 9));
        Node(Identity(2, 11, 4));
        Node(Identity(3, 11, 6));
    }
    std::vector<wxString> NodeColumn() const { return ColumnTexts(*legend, 0); }
    // The settings keep the fixed column number, while the control's indicator is a shown
    // position. The two differ once a column to the left is hidden, so they are passed separately.
    void ExpectSort(unsigned column, bool ascending, int indicator) const
    {
        EXPECT_EQ(settings.legendSortCol, column);
        EXPECT_EQ(settings.legendSortASC, ascending);
        EXPECT_EQ(legend->GetSortIndicator(), indicator);
        EXPECT_EQ(legend->IsAscendingSortIndicator(), ascending);
    }
};

TEST_F(Sorting, ByNodeIdNotByAddressingId)
{
    MakeThree();
    // No header is clicked: ascending by node ID is the order the legend has from the start.
    EXPECT_EQ(NodeColumn(), (std::vector<wxString>{"4", "6", "9"}));
}

TEST_F(Sorting, EqualValuesOrderByNodeId)
{
    MakeThree();
    // No column is hidden, so position and column number are both 2.
    ClickColumn(legend, LegendListCtrl::COL_BATTERY);
    ExpectSort(LegendListCtrl::COL_BATTERY, true, 2);
    // The sort column is chosen before the values arrive, so each SetBat has to move its row. The
    // level 20 comes first (node 6), and the two at 50 follow by node ID, 4 before 9.
    legend->SetBat(1, 50, false);
    legend->SetBat(2, 50, false);
    legend->SetBat(3, 20, false);
    EXPECT_EQ(NodeColumn(), (std::vector<wxString>{"6", "4", "9"}));
}

TEST_F(Sorting, AHeaderClickSortsByTheColumnShownThere)
{
    MakeThree();
    legend->SetBat(1, 10, false);
    legend->SetBat(2, 30, false);
    legend->SetBat(3, 20, false);
    // With Connection hidden, Battery moves from position 2 to 1. A click at position 1 must sort
    // by column 2, giving levels 10, 20, 30 and so nodes 9, 6, 4.
    ToggleColumn(LegendListCtrl::COL_CONNECTION, false);
    ClickColumn(legend, 1);
    ExpectSort(LegendListCtrl::COL_BATTERY, true, 1);
    EXPECT_EQ(NodeColumn(), (std::vector<wxString>{"9", "6", "4"}));
    // A second click on the sorted header reverses the order.
    ClickColumn(legend, 1);
    ExpectSort(LegendListCtrl::COL_BATTERY, false, 1);
    EXPECT_EQ(NodeColumn(), (std::vector<wxString>{"4", "6", "9"}));

    // The same click from elsewhere never reverses.
    wxListEvent outside(wxEVT_LIST_COL_CLICK, legend->GetId() + 1);
    // The event carries another window's ID. The handler then sets ascending order instead of
    // toggling it, so the first call ends the descending order and the second changes nothing.
    outside.m_col = 1;
    legend->OnLegendColumnClicked(outside);
    ExpectSort(LegendListCtrl::COL_BATTERY, true, 1);
    legend->OnLegendColumnClicked(outside);
    ExpectSort(LegendListCtrl::COL_BATTERY, true, 1);

    // Hiding the sort column sorts by NodeID.
    ToggleColumn(LegendListCtrl::COL_BATTERY, false);
    ExpectSort(LegendListCtrl::COL_NODE_ID, true, 0);
    EXPECT_EQ(NodeColumn(), (std::vector<wxString>{"4", "6", "9"}));
}

TEST_F(Legend, ADoubleClickOpensTheDetailedStatus)
{
    Make();
    Node(Identity(3, 11, 12));
    Node(Identity(4, 11, 13));
    // Rows count from 0 and are sorted by node ID, so this is the node with ID 13.
    ActivateRow(legend, 1);
    const std::shared_ptr<StatusDialog>& status = frame->GetStatusDialog(false);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->IsShown());
}

TEST_F(Legend, AScreenshotOfFiveNodes)
{
    // Set up before the frame so that the icons load from the archive. It outlives the frame,
    // which is destroyed at the end of the test.
    const studio::test::PortableResources resources;
    Make();
    frame->SetSize(wxSize(1200, 800));
    frame->ShowGUI();
    ASSERT_TRUE(PumpUntil([this] { return legend->IsShownOnScreen(); }, std::chrono::seconds(30)));
    Pump();
    Node(Identity(0x8001, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL));
    // The nodes cover different cells: a gateway, a serial node, two radio nodes with a signal and
    // one that is disconnected. Values left unset keep some cells empty.
    Node(Identity(5, 11, 12, tavorin::DEVICE_CONNECTION_SERIAL));
    Node(Identity(6, 11, 13));
    Node(Identity(7, 64, 14));
    Node(Identity(8, 11, 15));
    legend->SetConnection(0x8001, false, 0, false);
    legend->SetConnection(5, false, 0, false);
    legend->SetConnection(6, true, -48.5, false);
    legend->SetConnection(7, true, -66, false);
    legend->SetConnection(8, false, 0, true);
    legend->SetBat(5, 92, false);
    legend->SetBat(6, 41, true);
    legend->SetBat(7, 12, false);
    legend->SetLoss(6, 0.5);
    legend->SetLoss(7, 3.25);
    legend->SetFlash(7, true);
    legend->SetGNSSFix(6, GNSS_COLUMN_FIX);
    legend->SetGNSSFix(8, GNSS_COLUMN_NO_FIX);
    EXPECT_EQ(legend->GetItemCount(), 5);
    EXPECT_EQ(Icon(7, LegendListCtrl::COL_FLASH), "media-record");
    // The last changes have to be drawn before the picture is taken, or it would show an older
    // state.
    EXPECT_TRUE(studio::test::WaitForPaint(legend));
    EXPECT_TRUE(wxFileExists(studio::test::SaveScreenshot(legend, "node_legend")));
    // A top-level window is deleted later, during event handling, so Pump gives it the chance to
    // go while the resources still exist. The pointer is cleared because it would otherwise point
    // to a deleted frame.
    frame->Destroy();
    frame = nullptr;
    Pump();
}

}  // namespace
