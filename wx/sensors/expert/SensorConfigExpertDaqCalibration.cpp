// The expert dialog's data-acquisition channel page: its user-calibration
// tool, which sends one channel command to the checked nodes (or to all
// nodes) at once. Clearing or cutting a calibration table cannot be undone
// on the node, so those two ask first.
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/command/GccCommands.h"
#include "data/TavorinCommands.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/MessageBox.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/frame/TavorinStudio.h"

namespace {

// Destination address used in place of a node list when the broadcast box is set, so the send loop
// runs once for all nodes.
constexpr unsigned kCalibrationAllNodes = 0xFFFF;
// Bounded by the one-byte channel mask: channel 8 takes the top bit, 1 << 7 = 128, and a ninth
// would no longer fit.
constexpr unsigned kCalibrationChannels = 8;
const wxColour kCalibrationInvalid(255, 0, 0);

// Gives null both when no window of that name is found and when the window found is of another
// class, so callers need a single null test before they use the control.
template <class Control>
Control* CalibrationControl(const wxWindow& dialog, const char* name)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)));
}

// Passing wxNullColour puts the default background back, so the same call sets and removes the
// red. The caller repaints with Refresh().
void CalibrationMark(wxTextCtrl& field, bool invalid)
{
    field.SetBackgroundColour(invalid ? kCalibrationInvalid : wxNullColour);
}

}  // namespace

// Takes the number from the item's text, so the labels of the tree are part of the contract:
// "vyraDAQ Channel 3" yields 3. AfterLast() returns the whole text when there is no blank, and a
// text that is not entirely a number fails ToULong() and yields 0. Callers treat 0 as "no single
// channel" and must test for it before they subtract 1.
unsigned SensorConfigExpertDialog::SelectedDaqChannel() const
{
    auto* tree = CalibrationControl<wxTreeCtrl>(*this, "sensor_settings_tree");
    if (tree == nullptr || !tree->GetSelection().IsOk()) {
        return 0;
    }
    unsigned long channel = 0;
    return tree->GetItemText(tree->GetSelection()).AfterLast(' ').ToULong(&channel) ? static_cast<unsigned>(channel)
                                                                                     : 0;
}

// Offset and gain belong to the add command and the index to the remove command; the other
// commands take no entry, so all three fields are disabled for them. Only the enabled state
// changes, and typed text survives a switch between commands.
void SensorConfigExpertDialog::OnVyraUserCalibrationCommandType(wxCommandEvent&)
{
    auto* add = CalibrationControl<wxRadioButton>(*this, "m_radioButton11251");
    auto* remove = CalibrationControl<wxRadioButton>(*this, "m_radioButton11252");
    auto* offset = CalibrationControl<wxTextCtrl>(*this, "m_textCtrl11262");
    auto* gain = CalibrationControl<wxTextCtrl>(*this, "m_textCtrl11261");
    auto* index = CalibrationControl<wxTextCtrl>(*this, "m_textCtrl11264");
    if (add == nullptr || remove == nullptr || offset == nullptr || gain == nullptr || index == nullptr) {
        ReportUnavailable("OnVyraUserCalibrationCommandType");
        return;
    }
    offset->Enable(add->GetValue());
    gain->Enable(add->GetValue());
    index->Enable(remove->GetValue());
}

void SensorConfigExpertDialog::OnVyraUserCalibrationCommand(wxCommandEvent&)
{
    auto* tree = CalibrationControl<wxTreeCtrl>(*this, "sensor_settings_tree");
    auto* broadcast = CalibrationControl<wxCheckBox>(*this, "sensor_settings_node_list_broadcast");
    auto* getAll = CalibrationControl<wxRadioButton>(*this, "m_radioButton11250");
    auto* getCurrent = CalibrationControl<wxRadioButton>(*this, "m_radioButton11256");
    auto* add = CalibrationControl<wxRadioButton>(*this, "m_radioButton11251");
    auto* remove = CalibrationControl<wxRadioButton>(*this, "m_radioButton11252");
    auto* clearAll = CalibrationControl<wxRadioButton>(*this, "m_radioButton11253");
    auto* offsetField = CalibrationControl<wxTextCtrl>(*this, "m_textCtrl11262");
    auto* gainField = CalibrationControl<wxTextCtrl>(*this, "m_textCtrl11261");
    auto* indexField = CalibrationControl<wxTextCtrl>(*this, "m_textCtrl11264");
    // Every control is checked before the first one is read, so an incomplete layout leads to a
    // log line and no command, whichever radio button is chosen.
    if (tree == nullptr || broadcast == nullptr || getAll == nullptr || getCurrent == nullptr || add == nullptr ||
        remove == nullptr || clearAll == nullptr || offsetField == nullptr || gainField == nullptr ||
        indexField == nullptr) {
        ReportUnavailable("OnVyraUserCalibrationCommand");
        return;
    }
    const unsigned channel = SelectedDaqChannel();
    // One bit per channel: channel 3 gives 1 << 2 = 4. The range test has to come before the
    // shift, because channel 0 would wrap around in the subtraction. With 0 or a number above 8
    // the mask is 0.
    const auto mask =
        static_cast<std::uint8_t>(channel >= 1 && channel <= kCalibrationChannels ? 1u << (channel - 1) : 0u);

    // Stays empty when a field is invalid or no command is chosen; that is the one test made
    // further down before anything is sent.
    std::shared_ptr<tavorin::TavorinCommand> request;
    bool offsetInvalid = false;
    bool gainInvalid = false;
    bool indexInvalid = false;
    // Doubles as a flag: it is filled only for the commands that remove data, and a question that
    // is not empty makes the handler ask first.
    wxString question;
    if (getAll->GetValue()) {
        request = std::make_shared<tavorin::GCCCommandVyraUserCalibrationGetAllRequest>(mask);
    } else if (getCurrent->GetValue()) {
        request = std::make_shared<tavorin::GCCCommandVyraUserCalibrationGetCurrentRequest>(mask);
    } else if (add->GetValue()) {
        double offset = 0;
        double gain = 0;
        offsetInvalid = !axis_fields::ParseNumber(offsetField->GetValue(), offset);
        // A gain of 0 parses as a number but is refused like unreadable text. Both fields are
        // parsed before either result is acted on, so two bad entries turn red together.
        gainInvalid = !axis_fields::ParseNumber(gainField->GetValue(), gain) || gain == 0;
        if (!offsetInvalid && !gainInvalid) {
            request = std::make_shared<tavorin::GCCCommandVyraUserCalibrationAddRequest>(
                mask, static_cast<float>(offset), static_cast<float>(gain));
        }
    } else if (remove->GetValue()) {
        long index = -1;
        // The index travels as a single byte. Without the upper limit an entry of 256 would become
        // 0 in the cast below and name a different table entry.
        indexInvalid = !indexField->GetValue().ToLong(&index) || index < 0 || index > 255;
        if (!indexInvalid) {
            request = std::make_shared<tavorin::GCCCommandVyraUserCalibrationRemoveRequest>(
                mask, static_cast<std::uint8_t>(index));
            question = wxString::Format("Are you sure you want to remove entry %ld of the user calibration of ", index);
        }
    } else if (clearAll->GetValue()) {
        request = std::make_shared<tavorin::GCCCommandVyraUserCalibrationClearAllRequest>(mask);
        question = "Are you sure you want to clear the user calibration of ";
    }
    // All three fields are marked on every press, whatever the command, so red left by an earlier
    // attempt disappears once the entry is corrected or another command is chosen.
    CalibrationMark(*offsetField, offsetInvalid);
    CalibrationMark(*gainField, gainInvalid);
    CalibrationMark(*indexField, indexInvalid);
    Refresh();
    if (!request) {
        return;
    }

    // With broadcast set the checked rows are not consulted. An empty list ends the handler before
    // the question, so the user is not asked to confirm a command that would go nowhere.
    const std::vector<unsigned> destinations =
        broadcast->GetValue() ? std::vector<unsigned>{kCalibrationAllNodes} : GetDestIDs();
    if (destinations.empty()) {
        return;
    }
    if (!question.empty()) {
        // Completes the sentence begun above, for example "Are you sure you want to remove entry 5
        // of the user calibration of vyraDAQ Channel 3 on all checked nodes?" Channel 0 leaves out
        // the channel number.
        const wxString name = channel == 0 ? wxString("vyraDAQ") : wxString::Format("vyraDAQ Channel %u", channel);
        question += name + (broadcast->GetValue() ? " on all nodes?" : " on all checked nodes?");
        if (ShowMessage(question, "Confirm", wxYES_NO, this) != wxYES) {
            return;
        }
    }
    // Read once, after the confirmation, so that all destinations of this press are addressed on
    // the same connection.
    const wxString port = m_mainFrame->GetSerial();
    const tavorin::TavorinCommands envelope(request);
    for (const unsigned node : destinations) {
        // A failed send is logged and the loop goes on, so one failure does not keep the command
        // from the remaining nodes.
        if (!GetGuiLibrary().SendCommand(port.ToStdWstring(), envelope, node)) {
            m_mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to send command to " + port + ".");
        }
    }
}
