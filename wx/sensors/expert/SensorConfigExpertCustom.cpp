// The expert dialog's custom channels page: how to decode a sampling
// channel no configuration record describes. Channels are kept per node by
// the base dialog (GUI settings and the library); applying stores rather
// than sends, and every store or removal rebuilds the node's tree.
#include <algorithm>
#include <array>
#include <map>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ConfigChannel.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace {

// Shows, checks, stores and removes user-defined sampling channels of the selected node.
// `UseCustomChannel` fills the controls from the stored channel, or prepares the page for all
// channels when the number is negative; it then runs `OnCustomChannelDataType`, which shows or
// hides the fields that depend on the two lists. `ApplyCustomChannel` validates every field in use
// before it stores anything. Storing and removing both end by queueing a full node list update, so
// the tree is rebuilt after the running handler has returned.
const wxColour kCustomChannelInvalid(255, 0, 0);
// Compared with the tree's item texts in `OnCustomChannelRemoveAll`, so it has to match the label
// of that tree item exactly.
const wxString kCustomChannelsItem = "Custom Channels";
constexpr int kCustomFixedPointType = 2;
constexpr int kCustomGroupsKind = 8;
constexpr long kCustomHighestByte = 255;

// Config-type list index to the channel's config type; index 0 is "no record kind".
constexpr std::array<int, 9> kCustomKindTypes{24, 12, 20, 4, 14, 5, 10, 11, 17};
// Config types 4 to 20 to the list index.
constexpr std::array<int, 17> kCustomTypeKinds{3, 5, 0, 0, 0, 0, 6, 7, 1, 0, 4, 0, 0, 8, 0, 0, 2};

// The reverse of `kCustomKindTypes`, with the table starting at type 4: type 12 gives offset 8 and
// list index 1, and index 1 maps back to 12. Type 24 gives offset 20, past the 17 entries, and so
// falls to index 0, which is where 24 belongs. A change to one table needs the same change in the
// other.
int CustomKindOfType(int configType)
{
    const int offset = configType - 4;
    return offset >= 0 && offset < static_cast<int>(kCustomTypeKinds.size())
               ? kCustomTypeKinds[static_cast<std::size_t>(offset)]
               : 0;
}

// Decides both whether the ID field is visible and whether `ApplyCustomChannel` checks it, so a
// hidden field cannot block applying.
bool CustomKindHasID(int kind) { return (kind >= 1 && kind <= 4) || kind == kCustomGroupsKind; }

// Blanks at either end are accepted, but empty text or trailing characters make the conversion
// fail. Negative numbers pass, so callers test the range themselves, and only after a true result.
bool CustomWhole(const wxString& text, long& value)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    return trimmed.ToLong(&value, 10);
}

// Null stands for a missing control as well as for one of a different class;
// `CustomChannelControls::Complete` tests for both at once.
template <class Control>
Control* CustomControl(const wxWindow& dialog, const char* suffix)
{
    return dynamic_cast<Control*>(dialog.FindWindow(XRCID(wxString("sensor_settings_custom_") + suffix)));
}

struct CustomChannelControls {
    explicit CustomChannelControls(const wxWindow& dialog)
        : channel(CustomControl<wxComboBox>(dialog, "channel")),
          wordSize(CustomControl<wxComboBox>(dialog, "wordsize")),
          values(CustomControl<wxComboBox>(dialog, "novalues")),
          dataType(CustomControl<wxChoice>(dialog, "datatype")),
          fixedPoint(CustomControl<wxComboBox>(dialog, "datatype_fixedpoint")),
          fixedPointText(CustomControl<wxStaticText>(dialog, "datatype_fixedpoint_text")),
          conversion(CustomControl<wxComboBox>(dialog, "conversion")),
          kind(CustomControl<wxChoice>(dialog, "configtype")),
          sensorID(CustomControl<wxComboBox>(dialog, "sensorID")),
          sensorIDText(CustomControl<wxStaticText>(dialog, "sensorID_text")),
          modulo(CustomControl<wxComboBox>(dialog, "modulo")),
          remove(CustomControl<wxButton>(dialog, "remove"))
    {
    }
    bool Complete() const
    {
        return channel != nullptr && wordSize != nullptr && values != nullptr && dataType != nullptr &&
               fixedPoint != nullptr && fixedPointText != nullptr && conversion != nullptr && kind != nullptr &&
               sensorID != nullptr && sensorIDText != nullptr && modulo != nullptr && remove != nullptr;
    }

    wxComboBox* channel;
    wxComboBox* wordSize;
    wxComboBox* values;
    wxChoice* dataType;
    wxComboBox* fixedPoint;
    wxStaticText* fixedPointText;
    wxComboBox* conversion;
    wxChoice* kind;
    wxComboBox* sensorID;
    wxStaticText* sensorIDText;
    wxComboBox* modulo;
    wxButton* remove;
};

}  // namespace

// Returns false without changing a control when the page is incomplete, no destination node is
// found or the node has no channel of that number.
bool SensorConfigExpertDialog::UseCustomChannel(int number)
{
    const CustomChannelControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseCustomChannel");
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!GetDestID(nodeID)) {
        return false;
    }
    // With no single channel chosen, only the number and the record kind are reset; the other
    // fields keep their last content as a starting point for a new channel.
    if (number < 0) {
        controls.channel->ChangeValue(wxEmptyString);
        controls.kind->SetSelection(0);
        controls.remove->SetLabel("Remove All");
    } else {
        const std::map<unsigned, tavorin::Channel> channels = GetCustomChannel(nodeID);
        const auto found = channels.find(static_cast<unsigned>(number));
        if (found == channels.end()) {
            return false;
        }
        const tavorin::Channel& channel = found->second;
        controls.channel->ChangeValue(wxString::Format("%u", static_cast<unsigned>(number)));
        controls.wordSize->ChangeValue(wxString::Format("%u", static_cast<unsigned>(channel.wordSize)));
        controls.values->ChangeValue(wxString::Format("%u", static_cast<unsigned>(channel.nValues)));
        controls.fixedPoint->ChangeValue(wxString::Format("%u", static_cast<unsigned>(channel.fixedPointQ)));
        // One field stands for the whole factor list, so the first factor is shown, or 1 when the
        // list is empty.
        controls.conversion->ChangeValue(
            wxString::Format("%f", channel.conversionFactors.empty() ? 1.0 : channel.conversionFactors.front()));
        // List positions equal the data type codes. A code past the end of the list leaves the
        // list without a selection instead of choosing an unrelated type.
        controls.dataType->SetSelection(channel.dataType < controls.dataType->GetCount()
                                            ? static_cast<int>(channel.dataType)
                                            : wxNOT_FOUND);
        controls.modulo->ChangeValue(wxString::Format("%u", static_cast<unsigned>(channel.modulo)));
        controls.kind->SetSelection(CustomKindOfType(static_cast<int>(channel.configType)));
        // For `CONFIG_ADC2` the ID field carries the group mask, for other types the sensor ID;
        // `ApplyCustomChannel` makes the same split when it builds the channel.
        const unsigned id = channel.configType == tavorin::CONFIG_ADC2 ? channel.instanceMask : channel.sensorID;
        controls.sensorID->ChangeValue(wxString::Format("%u", id));
        controls.remove->SetLabel("Remove");
    }
    // Takes away red markings left by an earlier failed `ApplyCustomChannel`, since the fields now
    // hold different values.
    for (wxWindow* field : {static_cast<wxWindow*>(controls.channel), static_cast<wxWindow*>(controls.wordSize),
                            static_cast<wxWindow*>(controls.values), static_cast<wxWindow*>(controls.fixedPoint),
                            static_cast<wxWindow*>(controls.conversion), static_cast<wxWindow*>(controls.sensorID),
                            static_cast<wxWindow*>(controls.modulo)}) {
        field->SetBackgroundColour(wxNullColour);
    }
    wxCommandEvent plain;
    // Setting a selection from code sends no event, so the handler is called directly to bring the
    // dependent fields in line with the new selections.
    OnCustomChannelDataType(plain);
    return true;
}

void SensorConfigExpertDialog::OnCustomChannelDataType(wxCommandEvent&)
{
    const CustomChannelControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("OnCustomChannelDataType");
        return;
    }
    const bool fixedPoint = controls.dataType->GetSelection() == kCustomFixedPointType;
    controls.fixedPoint->Show(fixedPoint);
    controls.fixedPointText->Show(fixedPoint);
    const int kind = controls.kind->GetSelection();
    controls.sensorID->Show(CustomKindHasID(kind));
    controls.sensorIDText->Show(CustomKindHasID(kind));
    controls.sensorIDText->SetLabel(kind == kCustomGroupsKind ? "Group" : "ID");
    // Shown, hidden and relabelled controls need their sizers to run again, or they would keep
    // their old places.
    Layout();
}

// Nothing is stored until all checks have passed. `oldNumber` is the number the channel had before
// editing; a negative one means there is no earlier channel to replace.
bool SensorConfigExpertDialog::ApplyCustomChannel(const unsigned int& nodeID, int oldNumber)
{
    const CustomChannelControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("ApplyCustomChannel");
        return false;
    }
    wxString errors;
    // Collects messages instead of stopping at the first error, so the user sees all bad fields
    // together. A valid field also loses the red it may have from the last attempt.
    const auto check = [&errors](wxWindow* field, bool valid, const wxString& message) {
        field->SetBackgroundColour(valid ? wxNullColour : kCustomChannelInvalid);
        if (!valid) {
            errors += message;
        }
    };
    long number = 0;
    check(controls.channel, CustomWhole(controls.channel->GetValue(), number) && number >= 0 &&
                                number <= kCustomHighestByte,
          "Invalid sampling channel (0-255 allowed).\n");
    long wordSize = 0;
    const bool wordSizeRead = CustomWhole(controls.wordSize->GetValue(), wordSize);
    check(controls.wordSize,
          wordSizeRead && (wordSize == 8 || wordSize == 16 || wordSize == 24 || wordSize == 32),
          "Invalid word size (8, 16, 24 and 32 allowed).\n");
    long values = 0;
    const bool valuesRead = CustomWhole(controls.values->GetValue(), values);
    if (valuesRead && values > kCustomHighestByte) {
        // Each value takes a conversion factor of its own: no unbounded list.
        check(controls.values, false, "Invalid number of values (at most 255).\n");
    } else {
        check(controls.values, valuesRead && values >= 1, "Invalid number of values (at least one).\n");
    }
    const int dataType = controls.dataType->GetSelection();
    long fixedPointQ = 0;
    if (dataType == kCustomFixedPointType) {
        // The Q value may not exceed the word size: 16 bits allow 0 to 16. If the word size could
        // not be read, the limit is 0 and only Q 0 passes.
        const long highest = wordSizeRead ? wordSize : 0;
        check(controls.fixedPoint, CustomWhole(controls.fixedPoint->GetValue(), fixedPointQ) && fixedPointQ >= 0 &&
                                       fixedPointQ <= highest,
              "Invalid Q value (0-wordSize allowed).\n");
    }
    double conversion = 0;
    check(controls.conversion, axis_fields::ParseNumber(controls.conversion->GetValue(), conversion),
          "Invalid conversion factor.\n");
    const int kind = controls.kind->GetSelection();
    // Stays 0 for kinds without an ID, whatever text the hidden field still holds.
    long id = 0;
    if (CustomKindHasID(kind)) {
        check(controls.sensorID, CustomWhole(controls.sensorID->GetValue(), id) && id >= 0 && id <= kCustomHighestByte,
              wxString("Invalid ") + (kind == kCustomGroupsKind ? "group" : "sensorID") + " (0 - 255 allowed).\n");
    }
    long modulo = 0;
    check(controls.modulo, CustomWhole(controls.modulo->GetValue(), modulo) && modulo >= 1, "Invalid modulo.\n");
    Refresh(true);
    if (!errors.empty()) {
        ShowInfoBar(errors, wxICON_ERROR);
        return false;
    }
    wxCommandEvent plain;
    OnHideInfoBar(plain);

    // Without a selection `kind` is -1, which must not index the table; it is treated like list
    // index 0.
    const int configType = kind >= 0 && kind < static_cast<int>(kCustomKindTypes.size())
                               ? kCustomKindTypes[static_cast<std::size_t>(kind)]
                               : kCustomKindTypes[0];
    const bool groups = configType == tavorin::CONFIG_ADC2;
    // The ID goes into one of two arguments, depending on `groups`, and the other one gets 0. The
    // narrowing casts lose nothing because the checks above limit the ID to 255 and the word size
    // to 32.
    tavorin::Channel channel(static_cast<std::uint8_t>(wordSize), static_cast<unsigned>(values),
                             static_cast<tavorin::ConfigType>(configType),
                             static_cast<std::uint8_t>(groups ? id : 0), static_cast<std::uint8_t>(groups ? 0 : id),
                             0);
    // A missing selection is -1 and would turn into a huge unsigned code, so it is stored as 0.
    channel.dataType = static_cast<std::uint32_t>(std::max(dataType, 0));
    channel.fixedPointQ = static_cast<std::uint32_t>(fixedPointQ);
    // One factor for each value: 3 values with a factor of 0.5 give 0.5, 0.5, 0.5. The number of
    // values is at least 1 here, so the list is never empty.
    channel.conversionFactors.assign(static_cast<std::size_t>(values), conversion);
    channel.modulo = static_cast<std::uint32_t>(modulo);

    // A changed number means a move: going from 5 to 7 removes 5 and then adds 7, where adding
    // alone would leave both. With the number unchanged, the add call alone is made.
    if (oldNumber >= 0 && oldNumber != number) {
        RemoveCustomChannel(CurrentPort(), nodeID, oldNumber);
        m_pendingCustomChannel = wxString::Format("Channel %u", static_cast<unsigned>(number));
    }
    AddCustomChannel(CurrentPort(), nodeID, static_cast<int>(number), channel);
    // Queued rather than called, so the tree is not rebuilt while the event that led here is still
    // being handled.
    CallAfter([this] { OnNodeListUpdate(kMarkerFullRefresh); });
    return true;
}

void SensorConfigExpertDialog::OnCustomChannelRemoveAll(wxCommandEvent&)
{
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_tree")));
    if (tree == nullptr) {
        ReportUnavailable("OnCustomChannelRemoveAll");
        return;
    }
    unsigned nodeID = kAllNodes;
    const wxTreeItemId item = tree->GetSelection();
    if (!GetDestID(nodeID) || !item.IsOk()) {
        return;
    }
    const wxString label = tree->GetItemText(item);
    wxString topLabel;
    // Climbs to the ancestor directly below the root and keeps its label. An item that is itself
    // directly below the root leaves `topLabel` empty, which is why its own label is tested as
    // well.
    for (wxTreeItemId parent = tree->GetItemParent(item); parent.IsOk() && parent != tree->GetRootItem();
         parent = tree->GetItemParent(parent)) {
        topLabel = tree->GetItemText(parent);
    }
    if (label != kCustomChannelsItem && topLabel != kCustomChannelsItem) {
        return;
    }
    if (label == kCustomChannelsItem) {
        // The number -1 asks for the removal of all the node's custom channels.
        RemoveCustomChannel(CurrentPort(), nodeID, -1);
    } else {
        long number = 0;
        // The number is the text after the last blank, so "Channel 12" gives 12. `AfterLast`
        // returns the whole text when there is no blank, hence the extra `Find` test.
        if (!label.AfterLast(' ').ToLong(&number, 10) || label.Find(' ') == wxNOT_FOUND) {
            number = 0;
        }
        RemoveCustomChannel(CurrentPort(), nodeID, static_cast<int>(number));
        if (number != -1) {
            // Moves the selection to the parent entry, because the selected channel's own entry is
            // gone after the rebuild.
            SelectInTree(kCustomChannelsItem);
        }
    }
    CallAfter([this] { OnNodeListUpdate(kMarkerFullRefresh); });
}
