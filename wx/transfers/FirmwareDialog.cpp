// The firmware dialog's shell and file side: construction, showing and
// closing, the details pane, the validation switches, the rules that enable
// the controls, the firmware file and the library requests.
#include "wx/app/FindControl.h"
#include "wx/app/FirstShowFit.h"
#include "wx/transfers/FirmwareDialog.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/collheaderctrl.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "dll/FirmwareSettings.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/MessageBox.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/FirmwareTree.h"

namespace {

// User modes below it are the default (novice) mode.
constexpr int kExpertMode = 2;

// These are control names looked up in the dialog's layout, so each must match the layout letter
// for letter.
const char* const kResetBox = "firmware_reset_factory_defautls";
const char* const kValidateEnable = "firmware_validate_enable";
const char* const kValidateHwID = "firmware_validate_hwid";
const char* const kValidateHwRev = "firmware_validate_hwrev";
const char* const kValidateFwID = "firmware_validate_fwid";

// Borrowed pointers to the three detail switches; the dialog owns the controls. Check Complete
// before using any of them.
struct ValidationBoxes {
    wxCheckBox* hardwareID;
    wxCheckBox* hardwareRevision;
    wxCheckBox* firmwareID;
    bool Complete() const { return hardwareID != nullptr && hardwareRevision != nullptr && firmwareID != nullptr; }
};

ValidationBoxes FindValidationBoxes(const wxWindow* dialog)
{
    // The order must follow the members of ValidationBoxes, since the braces fill them by
    // position.
    return {FindControl<wxCheckBox>(dialog, kValidateHwID), FindControl<wxCheckBox>(dialog, kValidateHwRev),
            FindControl<wxCheckBox>(dialog, kValidateFwID)};
}

// Reads the switches as they stand at the time of the call, so the boxes must be complete. The
// result holds its own copies and can be carried into a deferred call.
tavorin::FirmwareSettings MakeSettings(const ValidationBoxes& boxes, bool reset, const wxString& file,
                                       const std::vector<unsigned>& components)
{
    tavorin::FirmwareSettings settings;
    settings.resetDefaults = reset;
    settings.firmwareFile = file.ToStdWstring();
    settings.validateHardwareID = boxes.hardwareID->IsChecked();
    settings.validateHardwareRevision = boxes.hardwareRevision->IsChecked();
    settings.validateFirmwareID = boxes.firmwareID->IsChecked();
    settings.validateComponents = true;
    settings.components.assign(components.begin(), components.end());
    return settings;
}

}  // namespace

// Builds the dialog in a fixed order: load the layout, check the controls, bind the handlers, add
// the controls the layout lacks, then set the initial state through the same handlers the user
// triggers.
FirmwareDialog::FirmwareDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    {
        // Events raised while the layout loads don't reach the dialog. The braces end the blocking
        // before the rest of the set-up.
        wxEventBlocker quiet(this);
        TavorinStudio::LoadDialog(this, mainFrame, "Firmware");
    }
    // A missing parent is the sign that loading did not create the window.
    if (GetParent() == nullptr) {
        // Without its layout the dialog still exists as a window, empty.
        Create(mainFrame, wxID_ANY, "Firmware");
    }
    auto* fileBox = FindControl<wxTextCtrl>(this, "firmware_file_textbox");
    auto* detailsText = FindControl<wxStaticText>(this, "firmware_details_text");
    auto* validateEnable = FindControl<wxCheckBox>(this, kValidateEnable);
    auto* detailsPanel = FindControl<wxPanel>(this, "firmware_details_button_panel");
    auto* clearButton = FindControl<wxBitmapButton>(this, "firmware_file_clear");
    auto* refreshButton = FindControl<wxBitmapButton>(this, "firmware_refresh_button");
    auto* placeholder = FindControl<wxStaticText>(this, "firmware_tree_placeholder");
    // All of these are used below without another test, and the placeholder's sizer is needed to
    // put the tree in its place. Returning here leaves the dialog without bound handlers.
    if (fileBox == nullptr || detailsText == nullptr || validateEnable == nullptr || detailsPanel == nullptr ||
        clearButton == nullptr || refreshButton == nullptr || placeholder == nullptr ||
        placeholder->GetContainingSizer() == nullptr) {
        ReportUnavailable("Constructor");
        return;
    }

    FitOnFirstShow(*this);
    Bind(wxEVT_SHOW, &FirmwareDialog::OnShow, this);
    Bind(wxEVT_CLOSE_WINDOW, &FirmwareDialog::OnClose, this);
    Bind(wxEVT_SIZE, &FirmwareDialog::OnSize, this);
    Bind(wxEVT_BUTTON, &FirmwareDialog::OnButtonSelectFile, this, XRCID("firmware_file_button"));
    Bind(wxEVT_BUTTON, &FirmwareDialog::OnButtonClearFile, this, XRCID("firmware_file_clear"));
    Bind(wxEVT_BUTTON, &FirmwareDialog::OnButtonRefresh, this, XRCID("firmware_refresh_button"));
    Bind(wxEVT_BUTTON, &FirmwareDialog::OnButtonReprogram, this, XRCID("firmware_reprogram_button"));
    Bind(wxEVT_BUTTON, &FirmwareDialog::OnButtonClose, this, XRCID("firmware_close_button"));
    // Escape thereby takes the same way out as the close button, including the question about a
    // running update.
    SetEscapeId(XRCID("firmware_close_button"));
    Bind(wxEVT_CHECKBOX, &FirmwareDialog::OnResetDefaultsCheckbox, this, XRCID(kResetBox));
    Bind(wxEVT_CHECKBOX, &FirmwareDialog::OnValidateEnable, this, XRCID(kValidateEnable));
    for (const char* name : {kValidateFwID, kValidateHwID, kValidateHwRev}) {
        Bind(wxEVT_CHECKBOX, &FirmwareDialog::OnValidateCheckbox, this, XRCID(name));
    }

    TavorinStudioConfig& settings = mainFrame->GetConfig();
    m_detailsHeader = new wxCollapsibleHeaderCtrl(detailsPanel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                                  wxDefaultSize, wxBORDER_NONE);
    m_detailsHeader->Bind(wxEVT_COLLAPSIBLEHEADER_CHANGED, &FirmwareDialog::OnComponentDetails, this);
    // Restores the pane as last left; OnComponentDetails writes the setting back on each change.
    m_detailsHeader->SetCollapsed(!settings.showFwDetails);
    // The header needs a sizer to fill the panel, and the layout may not have given it one.
    if (detailsPanel->GetSizer() == nullptr) {
        detailsPanel->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    }
    detailsPanel->GetSizer()->Add(m_detailsHeader, 1, wxEXPAND);

    const wxSize buttonImage(20, 20);
    clearButton->SetBitmap(TavorinStudio::GetBitmapBundle("edit-undo-5", buttonImage, false));
    clearButton->SetBitmapDisabled(TavorinStudio::GetBitmapBundle("edit-undo-5", buttonImage, true));
    clearButton->SetBitmapPosition(wxLEFT);
    refreshButton->SetBitmap(TavorinStudio::GetBitmapBundle("view-refresh", buttonImage, false));
    refreshButton->SetBitmapDisabled(TavorinStudio::GetBitmapBundle("view-refresh", buttonImage, true));
    refreshButton->SetBitmapPosition(wxLEFT);

    // The tree is made in code and takes over the placeholder's minimum size and its position in
    // the sizer.
    m_tree = new MyTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HIDE_ROOT | wxTR_TWIST_BUTTONS);
    m_tree->SetMinSize(placeholder->GetMinSize());
    placeholder->GetContainingSizer()->Replace(placeholder, m_tree, true);
    // Replacing a window in a sizer only detaches it, so the placeholder has to be destroyed
    // separately.
    placeholder->Destroy();
    // Collapsing an item and changing the selection share one handler, which therefore has to cope
    // with both kinds of event.
    m_tree->Bind(wxEVT_TREE_ITEM_COLLAPSING, &FirmwareDialog::OnNodeSelecting, this);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGING, &FirmwareDialog::OnNodeSelecting, this);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &FirmwareDialog::OnNodeSelect, this);
    CreateImageList();
    CreateList();

    // The set-up of the pane, without a validation.
    wxCommandEvent setUp(wxEVT_NULL, 0);
    // The id of 0 is what tells OnComponentDetails not to queue a validation.
    OnComponentDetails(setUp);

    // ChangeValue sets the text without sending a text event.
    fileBox->ChangeValue(settings.fwuFile);
    validateEnable->SetValue(true);
    wxCommandEvent checked(wxEVT_CHECKBOX, validateEnable->GetId());
    checked.SetInt(1);
    // Setting a checkbox from code sends no event, so the handler is called directly to tick the
    // three detail switches. The validation it queues comes to nothing if the dialog is still
    // hidden when it runs.
    OnValidateEnable(checked);
    InitializeTooltips();
}

FirmwareDialog::~FirmwareDialog() = default;

// Leaves a debug line in the log and nothing on screen; the handlers that call it then return
// without doing their work.
void FirmwareDialog::ReportUnavailable(const char* handler) const
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("FirmwareDialog: ") + handler + " resource unavailable");
}

void FirmwareDialog::QueueValidation()
{
    // Runs after the current event has been handled and looks the record up only then, so a
    // selection changed in between is respected.
    CallAfter([this] { ValidateFile(GetDevice(0)); });
}

void FirmwareDialog::InitializeTooltips()
{
    struct Tip {
        const char* control;
        const char* text;
    };
    // A new entry needs a control that exists in the layout: one missing control leaves the whole
    // dialog without tooltips.
    static const Tip kTips[] = {
        {"firmware_file_textbox", "The Firmware Update File."},
        {"firmware_file_button", "Select a Firmware Update File..."},
        {"firmware_file_clear", "Clear the selected file."},
        {"firmware_refresh_button", "Refresh the devices list."},
        {kResetBox, "Reset the device to its default factory settings."},
        {"firmware_reprogram_button", "Reprogram (and/or reset) the firmware of the device."},
        {"firmware_close_button", "Close this dialog."},
    };
    std::vector<wxWindow*> controls;
    for (const Tip& tip : kTips) {
        controls.push_back(FindWindow(tip.control));
    }
    if (m_tree == nullptr || std::count(controls.begin(), controls.end(), nullptr) > 0) {
        ReportUnavailable("InitializeTooltips");
        return;
    }
    m_tree->SetToolTip("Select the device to update its firmware.");
    // Both sequences were filled in the same order, so one index serves control and text.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        controls[i]->SetToolTip(kTips[i].text);
    }
}

// ---- Show, size and close ----

void FirmwareDialog::OnShow(wxShowEvent& event)
{
    // Lets other handlers of the show event run as well.
    event.Skip();
    if (!event.IsShown()) {
        return;
    }
    // Deferred so that the show is finished before the device list is rebuilt.
    CallAfter([this] { RefreshDevices(true); });
}

void FirmwareDialog::OnSize(wxSizeEvent& event)
{
    // The columns are fitted after the skipped event has been handled, when the list has its new
    // size.
    CallAfter([this] { FitListColumns(); });
    event.Skip();
}

void FirmwareDialog::OnClose(wxCloseEvent& event)
{
    // Any busy device counts, not just the selected one.
    const bool anyBusy =
        std::any_of(m_devices.begin(), m_devices.end(), [](const FirmwareDeviceInfo& record) { return record.busy; });
    if (anyBusy) {
        if (ShowMessage("Firmware Update is in progress!\nContinue? ", "Confirm", wxYES_NO, this) != wxYES) {
            // Without a "Yes" the dialog stays open, even when the event can't be vetoed.
            if (event.CanVeto()) {
                event.Veto();
            }
            return;
        }
        // The library may go on reporting; the controls are free again.
        for (FirmwareDeviceInfo& record : m_devices) {
            record.busy = false;
        }
    }
    // Closing only hides the dialog, so its device records are still there at the next show.
    Hide();
}

void FirmwareDialog::OnButtonClose(wxCommandEvent&)
{
    // A hand-made close event sends the button through OnClose, with the same question; allowing
    // the veto lets a "No" be recorded.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, GetId());
    close.SetEventObject(this);
    close.SetCanVeto(true);
    OnClose(close);
}

// ---- Details pane ----

void FirmwareDialog::OnComponentDetails(wxCommandEvent& event)
{
    // The labels and the version line are tested before anything is changed, so the pane never
    // ends up half switched. The component list is optional and tested on its own.
    wxWindow* details[] = {FindWindow("firmware_device_rev"), FindWindow("firmware_device_fwid"),
                           FindWindow("firmware_file_rev"), FindWindow("firmware_file_fwid")};
    wxWindow* fwuVersion = FindWindow("firmware_fwu_version");
    if (m_detailsHeader == nullptr || fwuVersion == nullptr ||
        std::count(std::begin(details), std::end(details), nullptr) > 0) {
        ReportUnavailable("OnComponentDetails");
        return;
    }
    const bool expanded = !m_detailsHeader->IsCollapsed();
    for (wxWindow* label : details) {
        label->Show(expanded);
    }
    if (m_componentList != nullptr) {
        m_componentList->Show(expanded);
    }
    // The version line needs both an open pane and expert mode; with user mode 1 it stays hidden
    // even when expanded.
    fwuVersion->Show(expanded && m_mainFrame->GetUserMode() >= kExpertMode);
    m_mainFrame->GetConfig().showFwDetails = expanded;

    // Grows and shrinks in height with the pane, never narrower.
    const int width = GetSize().GetWidth();
    // The old minimum has to go first, or Fit could not make the dialog smaller after the pane
    // closes.
    SetMinSize(wxDefaultSize);
    Layout();
    Fit();
    const wxSize fitted = GetSize();
    SetMinSize(fitted);
    // A dialog 700 wide whose content fits in 500 by 400 becomes 700 by 400, so a width chosen by
    // the user is kept.
    SetSize(std::max(width, fitted.GetWidth()), fitted.GetHeight());

    // Only the constructor's set-up call carries id 0; a real change of the pane validates again.
    if (event.GetId() != 0) {
        QueueValidation();
    }
}

// ---- Validation switches ----

void FirmwareDialog::OnValidateEnable(wxCommandEvent&)
{
    auto* master = FindControl<wxCheckBox>(this, kValidateEnable);
    const ValidationBoxes boxes = FindValidationBoxes(this);
    if (master == nullptr || !boxes.Complete()) {
        ReportUnavailable("OnValidateEnable");
        return;
    }
    // Switching the master on forces all three checks on. Switching it off leaves them as they
    // are; UpdateControlsState then lets the user change them one by one.
    if (master->IsChecked()) {
        boxes.hardwareID->SetValue(true);
        boxes.hardwareRevision->SetValue(true);
        boxes.firmwareID->SetValue(true);
    } else if (m_warnValidateOff) {
        if (m_mainFrame->GetUserMode() < kExpertMode) {
            ShowMessage("Only disable these checks if you are instructed to do so.", " Warning",
                        wxOK | wxICON_WARNING, nullptr);
        }
        // Cleared in expert mode too, so the warning is spent by the first switch-off even if the
        // mode changes later.
        m_warnValidateOff = false;
    }
    QueueValidation();
}

// Nothing is stored here, because MakeSettings reads the boxes when the validation is prepared.
void FirmwareDialog::OnValidateCheckbox(wxCommandEvent&) { QueueValidation(); }

// ---- Controls state ----

void FirmwareDialog::UpdateControlsState()
{
    // Sets every control from the selected record and the switches, without relying on earlier
    // states, so it can be called after any change. If one control is missing, none is touched.
    auto* reprogram = FindControl<wxButton>(this, "firmware_reprogram_button");
    auto* fileButton = FindControl<wxButton>(this, "firmware_file_button");
    auto* clearButton = FindControl<wxButton>(this, "firmware_file_clear");
    auto* resetBox = FindControl<wxCheckBox>(this, kResetBox);
    auto* master = FindControl<wxCheckBox>(this, kValidateEnable);
    const ValidationBoxes boxes = FindValidationBoxes(this);
    if (reprogram == nullptr || fileButton == nullptr || clearButton == nullptr || resetBox == nullptr ||
        master == nullptr || !boxes.Complete()) {
        ReportUnavailable("UpdateControlsState");
        return;
    }
    const FirmwareDeviceInfo& record = GetDevice(0);
    const wxString port = record.GetPort();
    const auto& portStates = m_mainFrame->GetConfig().portStates;
    const auto state = portStates.find(port);
    // A reset alone is possible when no firmware file is set and the device's port is open. An
    // empty port, or one whose name starts with "log:", rules it out.
    const bool resetMode = !port.empty() && !port.StartsWith("log:") && state != portStates.end() &&
                           state->second == PORT_OPEN && !record.busy && record.fwuPath.empty();
    const bool resetLabel = resetMode && resetBox->IsChecked();
    reprogram->SetLabel(resetLabel ? "Reset" : "Reprogram");
    // Programming needs a record that is no longer marked invalid; a plain reset has no file to
    // validate and does without that.
    reprogram->Enable(!record.busy && (!record.invalid || resetLabel));
    fileButton->Enable(!record.busy);
    clearButton->Enable(!record.busy);
    master->Enable(!record.busy);
    resetBox->Enable(!record.busy && !record.resetLocked);
    // While the master switch is on, the three checks are locked in their ticked state.
    const bool detailsFree = !record.busy && !master->IsChecked();
    boxes.hardwareID->Enable(detailsFree);
    boxes.hardwareRevision->Enable(detailsFree);
    boxes.firmwareID->Enable(detailsFree);
    if (m_componentList != nullptr) {
        const bool novice = m_mainFrame->GetUserMode() < kExpertMode;
        for (long row = 0; row < m_componentList->GetItemCount(); ++row) {
            // The item data holds the component's key in the record, which need not equal the row
            // number.
            const auto index = static_cast<std::int64_t>(m_componentList->GetItemData(row));
            const auto entry = record.components.find(index);
            // A row whose component the record doesn't know is disabled, just like one that can't
            // be chosen.
            const bool choosable = entry != record.components.end() && entry->second.first;
            m_componentList->Enable(row, !record.busy && choosable && !novice);
        }
    }
}

void FirmwareDialog::OnResetDefaultsCheckbox(wxCommandEvent& event)
{
    // Kept in the record, while the button's handler reads the checkbox itself. The update is
    // needed because the tick can turn the button's label from "Reprogram" to "Reset".
    GetDevice(0).resetDefaults = event.IsChecked();
    UpdateControlsState();
}

// ---- The firmware file ----

void FirmwareDialog::OnButtonSelectFile(wxCommandEvent&)
{
    auto* fileBox = FindControl<wxTextCtrl>(this, "firmware_file_textbox");
    if (fileBox == nullptr) {
        ReportUnavailable("OnButtonSelectFile");
        return;
    }
    // Splits the current path so that the file dialog opens in the same folder with the same name.
    const wxFileName current(fileBox->GetValue());
    wxFileDialog dialog(this, "Open file...", current.GetPath(wxPATH_GET_VOLUME), current.GetFullName(),
                        "Firmware Update Files (*.fwu)|*.fwu;*.FWU|All Files (*.*)|*.*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    SetFilterIndexFromName(dialog, current.GetFullName());
    if (dialog.ShowModal() == wxID_OK) {
        const wxString path = wxFileName(dialog.GetPath()).GetFullPath();
        m_mainFrame->GetConfig().fwuFile = path;
        fileBox->ChangeValue(path);
        // The choices belong to the previous contents. Choosing the same path again would pass
        // unnoticed by ValidateFile, which clears them only when the path differs.
        GetDevice(0).components.clear();
    }
    // Also runs after a cancelled dialog, validating the unchanged file again.
    ValidateFile(GetDevice(0));
}

void FirmwareDialog::OnButtonClearFile(wxCommandEvent&)
{
    auto* fileBox = FindControl<wxTextCtrl>(this, "firmware_file_textbox");
    if (fileBox == nullptr) {
        ReportUnavailable("OnButtonClearFile");
        return;
    }
    // The setting must be emptied before the validation, since ValidateFile takes the path from
    // there and not from the text box.
    m_mainFrame->GetConfig().fwuFile.clear();
    fileBox->ChangeValue(wxEmptyString);
    ValidateFile(GetDevice(0));
}

// Sets a file from outside the dialog and brings the dialog up. If it was hidden, the validation
// here is dropped, and the one that follows the show picks the path up from the settings.
void FirmwareDialog::LoadFile(const wxString& path)
{
    auto* fileBox = FindControl<wxTextCtrl>(this, "firmware_file_textbox");
    if (fileBox == nullptr) {
        ReportUnavailable("LoadFile");
        return;
    }
    // Rebuilds the path from its parts, with the platform's own separators.
    const wxString assembled = wxFileName(path).GetFullPath();
    m_mainFrame->GetConfig().fwuFile = assembled;
    fileBox->ChangeValue(assembled);
    GetDevice(0).components.clear();
    ValidateFile(GetDevice(0));
    TavorinStudio::ShowOnTop(this);
}

// ---- Library requests ----

void FirmwareDialog::ValidateFile(FirmwareDeviceInfo& record)
{
    // Brings the view and the record up to date for the chosen file, then queues the library call.
    // The early returns are ordered: nothing happens while hidden, another device's record gets
    // only its page title, and a busy one is shown without being validated.
    const ValidationBoxes boxes = FindValidationBoxes(this);
    if (!boxes.Complete()) {
        ReportUnavailable("ValidateFile");
        return;
    }
    // Dropped while hidden: the show refreshes and validates again.
    if (!IsShown()) {
        return;
    }
    UpdatePageTitle(record);
    // An address of 0 passes this test whatever is selected.
    if (record.addrID != 0 && static_cast<std::int64_t>(record.addrID) != GetAddrID()) {
        return;
    }
    UpdateControlsState();
    if (record.busy) {
        // A device being updated keeps its current texts, and no validation is sent for it.
        ShowDeviceInfo(record, true);
        return;
    }
    FirmwareDeviceInfo blank;
    // Showing an empty record removes the previous result, so old versions don't stand beside the
    // new file while the answer is awaited.
    ShowDeviceInfo(blank, false);
    const wxString port = record.GetPort();
    const wxString& fwuFile = m_mainFrame->GetConfig().fwuFile;
    // Must be compared before the path is overwritten below; components of another file mean
    // nothing for this one.
    if (record.fwuPath != fwuFile) {
        record.components.clear();
    }
    record.fwuPath = fwuFile;
    record.invalid = true;
    // The reset is passed as off whatever its checkbox says, because this request only validates.
    const tavorin::FirmwareSettings settings =
        MakeSettings(boxes, false, record.fwuPath, GetIndexesFromList(record));
    // Port and address are copied, so the deferred call doesn't depend on the record still being
    // there or unchanged.
    const std::wstring portName = port.ToStdWstring();
    const std::uint32_t addressingID = record.addrID;
    // A show selects and refreshes at once, and the library refuses a second
    // validation while one runs: requests of one moment go out as one, the last.
    const bool queued = static_cast<bool>(m_pendingValidation);
    m_pendingValidation = [portName, addressingID, settings] {
        GetGuiLibrary().FirmwareValidate(portName, addressingID, settings);
    };
    if (!queued) {
        CallAfter([this] {
            const std::function<void()> validation = std::move(m_pendingValidation);
            // Emptied before the call, so a request made while it runs schedules a call of its
            // own. A moved-from function isn't guaranteed to be empty, hence the explicit null.
            m_pendingValidation = nullptr;
            validation();
        });
    }
}

// Sends the update, the reset or both, as the file and the checkbox say. The record is marked
// before the library call is queued, so the controls are already locked when the call goes out.
void FirmwareDialog::OnButtonReprogram(wxCommandEvent&)
{
    auto* resetBox = FindControl<wxCheckBox>(this, kResetBox);
    const ValidationBoxes boxes = FindValidationBoxes(this);
    if (resetBox == nullptr || !boxes.Complete()) {
        ReportUnavailable("OnButtonReprogram");
        return;
    }
    FirmwareDeviceInfo& record = GetDevice(0);
    const wxString port = record.GetPort();
    const std::vector<unsigned> components = GetIndexesFromList(record);
    // The library reads an empty list as every component of the file: when
    // the device offered a choice and none was taken, nothing may be sent.
    const bool offeredChoice = std::any_of(record.components.begin(), record.components.end(),
                                           [](const auto& entry) { return entry.first >= 0 && entry.second.first; });
    // Components with a negative index don't count as an offered choice. If only component 0 can
    // be chosen and it isn't ticked, the warning appears; without a file path the request passes,
    // which keeps a plain reset possible.
    if (!port.empty() && !record.fwuPath.empty() && offeredChoice && components.empty()) {
        ShowMessage("No component is selected for programming; nothing was sent to the device.", "Reprogram",
                    wxOK | wxICON_WARNING, this);
        return;
    }
    // Busy turns the button off and makes ValidateFile hold back. Marking the record invalid keeps
    // programming disabled after the update as long as the flag stays set.
    record.busy = true;
    record.invalid = true;
    const tavorin::FirmwareSettings settings =
        MakeSettings(boxes, resetBox->IsChecked(), record.fwuPath, components);
    const std::wstring portName = port.ToStdWstring();
    const std::uint32_t addressingID = record.addrID;
    // Everything is captured by value, so later changes to the record or the switches don't alter
    // what is sent.
    CallAfter(
        [portName, addressingID, settings] { GetGuiLibrary().FirmwareReprogram(portName, addressingID, settings); });
    // Applies the busy mark at once, which prevents a second click from sending the request again.
    UpdateControlsState();
}
