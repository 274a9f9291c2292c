// The pages that drive the motion views and the library's orientation
// estimation: Orientation (with the two parameter dialogs and, from the
// Advanced page, the step-tracking one), Tracker and, in the expert mode,
// Body.
#include "wx/layouts/PreferencesDialog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/CallJournal.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/MessageBox.h"
#include "wx/controls/BodySegment.h"
#include "wx/files/ExportSettingsDialog.h"
#include "wx/filters/OrientationParametersDialog.h"
#include "wx/filters/PDRParametersDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/CustomObjectCheck.h"
#include "wx/layouts/PreferencesControls.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/TrackerDialog.h"

namespace {

// Each filter is a description and its patterns, split by a bar. The extension is given in both
// cases because file matching can be case-sensitive, as it is on Linux.
const char* const kPreferencesModelWildcard = "Wavefront OBJ File (*.obj)|*.obj;*.OBJ|All Files (*.*)|*.*";
// The settings and sliders hold whole centimetres, the figure's tables metres as floats;
// BodySizeCm goes the other way.
constexpr float kPreferencesMetresPerCm = 0.01f;

// The mounting offsets by orientation: none, then 180 degrees about X, Y, Z.
tavorin::Quaternion BodyOffsetQuaternion(std::uint32_t orientation)
{
    // Components are in the order w, x, y, z. A half turn has w = cos 90° = 0 and 1 on its axis,
    // hence the single 1.0 in each case. Numbers above 3 get the same quaternion as 0.
    switch (orientation) {
    case 1:
        return tavorin::Quaternion(0.0, 1.0, 0.0, 0.0);
    case 2:
        return tavorin::Quaternion(0.0, 0.0, 1.0, 0.0);
    case 3:
        return tavorin::Quaternion(0.0, 0.0, 0.0, 1.0);
    default:
        return tavorin::Quaternion();
    }
}

// Which of the four offsets a quaternion is, tested in the order w, x, y, z;
// none for any other turn.
int BodyOffsetSelection(const tavorin::Quaternion& offset)
{
    // Exact comparison is enough for the offsets written by BodyOffsetQuaternion, whose components
    // are the literals 0.0 and 1.0. An equal turn with the opposite sign, such as x = -1.0, is not
    // matched.
    if (offset.w == 1.0) {
        return 0;
    }
    if (offset.x == 1.0) {
        return 1;
    }
    if (offset.y == 1.0) {
        return 2;
    }
    if (offset.z == 1.0) {
        return 3;
    }
    return wxNOT_FOUND;
}

// The part is cast without a range check, so callers pass only numbers below kBodySegmentCount:
// ApplyBody gets them through SelectedBodyPart, RevertBody filters the stored ones.
void WriteBodyTables(std::uint32_t part, const BodySettings& body)
{
    // A length of 45 cm goes into the table as about 0.45 m.
    const float size[3] = {static_cast<float>(body.length) * kPreferencesMetresPerCm,
                           static_cast<float>(body.width) * kPreferencesMetresPerCm,
                           static_cast<float>(body.depth) * kPreferencesMetresPerCm};
    BodySegment::Set(
        BodySegment(body.nodeID, static_cast<BodySegments_t>(part), size, BodyOffsetQuaternion(body.orientation)));
}

// Centimetres of a size in metres: rounded, since 0.08f times 100 lies just
// below 8 and truncating would shrink the part at every round trip.
int BodySizeCm(float metres) { return static_cast<int>(std::lround(static_cast<double>(metres) * 100.0)); }

// Clamping comes before the cast, since -1 as an unsigned 32-bit number would be 4294967295. The
// tracker scale goes through here as well.
std::uint32_t SliderCm(const wxSlider& slider) { return static_cast<std::uint32_t>(std::max(0, slider.GetValue())); }

}  // namespace

// ---- Orientation page ----

bool PreferencesDialog::OrientationControlsFound(const char* operation) const
{
    const Controls& c = *m_controls;
    return ControlsFound({c.orientationEnable, c.orientationCompass, c.orientationResetInRest, c.orientationYaw,
                          c.orientationAlgorithm},
                         operation);
}

// Only fills the controls from the settings in memory; unlike ApplyOrientation it makes no call to
// the library.
void PreferencesDialog::RevertOrientation()
{
    const Controls& c = *m_controls;
    if (!OrientationControlsFound("RevertOrientation")) {
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const tavorin::OrientationSettings& orientation = settings.orientationSettings;
    c.orientationEnable->SetValue(settings.enableOrientation);
    c.orientationCompass->SetValue(orientation.useCompass);
    c.orientationResetInRest->SetValue(orientation.resetInRest);
    // ChangeValue, unlike SetValue, sends no text event, so filling the box does not look like
    // typing.
    c.orientationYaw->ChangeValue(wxString::Format("%g", orientation.initialYaw));
    // A filter number of a later version has no entry: none is chosen.
    c.orientationAlgorithm->SetSelection(orientation.algorithm < c.orientationAlgorithm->GetCount()
                                             ? static_cast<int>(orientation.algorithm)
                                             : wxNOT_FOUND);
}

void PreferencesDialog::ApplyOrientation()
{
    const Controls& c = *m_controls;
    if (!OrientationControlsFound("ApplyOrientation")) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    tavorin::OrientationSettings& orientation = settings.orientationSettings;
    settings.enableOrientation = c.orientationEnable->GetValue();
    orientation.useCompass = c.orientationCompass->GetValue();
    orientation.resetInRest = c.orientationResetInRest->GetValue();
    const int algorithm = c.orientationAlgorithm->GetSelection();
    // With nothing chosen the stored number stays. That keeps a number RevertOrientation could not
    // show: with 3 entries and a stored 5, the choice is empty and Apply leaves the 5 alone.
    if (algorithm != wxNOT_FOUND) {
        orientation.algorithm = static_cast<std::uint32_t>(algorithm);
    }
    double yaw = 0.0;
    // "nan" and "inf" read as numbers, but no filter can start from them.
    if (c.orientationYaw->GetValue().ToDouble(&yaw) && std::isfinite(yaw)) {
        // Text that does not read as a finite number leaves the former yaw in the settings, while
        // the other fields of the page are applied all the same.
        orientation.initialYaw = yaw;
    }
    GuiLibrary& library = GetGuiLibrary();
    // The settings follow the switch in both cases, so the library also receives them when the
    // estimation is turned off.
    library.OrientationEnable(settings.enableOrientation);
    library.OrientationUpdateSettings(orientation, L"", 0, true);
}

void PreferencesDialog::OnOrientationParameters(wxCommandEvent& event)
{
    const Controls& c = *m_controls;
    if (!ControlsFound({c.orientationAlgorithm}, "OnOrientationParameters")) {
        return;
    }
    // Made at the first press and kept in the member, so later presses, from either button, reach
    // the same dialog.
    if (!m_orientationParameters) {
        m_orientationParameters = std::make_shared<OrientationParametersDialog>(this, m_mainFrame);
        m_orientationParameters->CentreOnParent(wxBOTH);
    }
    // The bias page follows the filter pages; the filter page is the one of
    // the choice as it stands, applied or not.
    const int selected = c.orientationAlgorithm->GetSelection();
    // One handler serves two buttons and tells them apart by the event's id. With 3 filters in the
    // choice their pages are 0 to 2, and the other button opens page 3, the entry count.
    const unsigned page = event.GetId() == XRCID("config_orientation_algorithm_parameters")
                              ? static_cast<unsigned>(selected)
                              : c.orientationAlgorithm->GetCount();
    m_orientationParameters->ShowTab(page);
}

// No control check is needed here, because none of this dialog's own controls is read.
void PreferencesDialog::OnPDRParameters(wxCommandEvent&)
{
    if (!m_pdrParameters) {
        m_pdrParameters = std::make_shared<PDRParametersDialog>(this, m_mainFrame);
        m_pdrParameters->CentreOnParent(wxBOTH);
    }
    m_pdrParameters->Show();
    // Show alone does nothing for a dialog that is already open; the focus call brings the
    // keyboard to it.
    m_pdrParameters->SetFocus();
}

// ---- Tracker page ----

bool PreferencesDialog::TrackerControlsFound(const char* operation) const
{
    const Controls& c = *m_controls;
    // The file button is not in this list because neither RevertTracker nor ApplyTracker touches
    // it directly; OnCheckCustomObj, which does, checks for it itself.
    return ControlsFound({c.trackerNodes, c.trackerAngles, c.trackerFrame, c.trackerAxes, c.trackerCustom,
                          c.trackerCustomFile, c.trackerScale},
                         operation);
}

void PreferencesDialog::UpdateTrackerView()
{
    // The pointer is tested even though the view was asked for with true; when it is null the
    // skipped call is only journalled. UpdateSettings is given no values, so ApplyTracker stores
    // its settings before coming here.
    if (const std::shared_ptr<TrackerDialog>& tracker = m_mainFrame->GetTrackerDialog(true)) {
        JournalCall("TrackerDialog", "UpdateSettings");
        tracker->UpdateSettings();
    } else {
        JournalAbsent("TrackerDialog", "UpdateSettings");
    }
}

void PreferencesDialog::RevertTracker()
{
    const Controls& c = *m_controls;
    if (!TrackerControlsFound("RevertTracker")) {
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    c.trackerNodes->SetValue(settings.showTrackerNodes);
    c.trackerAngles->SetValue(settings.showTrackerAngles);
    c.trackerFrame->SetValue(settings.showTrackerFrame);
    c.trackerAxes->SetValue(settings.showTrackerAxes);
    c.trackerCustom->SetValue(settings.showTrackerCustomObj);
    c.trackerScale->SetValue(static_cast<int>(settings.trackerScaleFactor));
    c.trackerCustomFile->ChangeValue(settings.trackerObjName);
    // Takes away the red mark a refused file may have left, as the box now shows the stored path
    // again.
    MarkField(c.trackerCustomFile, true);
    UpdateTrackerView();
    wxCommandEvent none;
    // Setting a check box from code sends no event, so the handler is called by hand to enable or
    // disable the path box and its button to match.
    OnCheckCustomObj(none);
}

void PreferencesDialog::ApplyTracker()
{
    const Controls& c = *m_controls;
    if (!TrackerControlsFound("ApplyTracker")) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    settings.showTrackerNodes = c.trackerNodes->GetValue();
    settings.showTrackerAngles = c.trackerAngles->GetValue();
    settings.showTrackerAxes = c.trackerAxes->GetValue();
    settings.showTrackerFrame = c.trackerFrame->GetValue();
    settings.showTrackerCustomObj = c.trackerCustom->GetValue();
    settings.trackerScaleFactor = SliderCm(*c.trackerScale);
    // The path is checked and stored only while the custom model is switched on; with the switch
    // off, an edited path stays in the box and the settings keep the old one.
    if (settings.showTrackerCustomObj) {
        // A refused file keeps the former path, while the switch stays on.
        const wxString path = c.trackerCustomFile->GetValue();
        if (ValidateCustomObject(path)) {
            settings.trackerObjName = path;
        }
    }
    // Runs after a refused file too, so the other changes of the page still reach the view.
    UpdateTrackerView();
}

// The event is ignored and the state read from the check box, which lets RevertTracker call this
// with an empty event.
void PreferencesDialog::OnCheckCustomObj(wxCommandEvent&)
{
    const Controls& c = *m_controls;
    if (!ControlsFound({c.trackerCustom, c.trackerCustomFile, c.trackerCustomFileButton}, "OnCheckCustomObj")) {
        return;
    }
    const bool custom = c.trackerCustom->GetValue();
    c.trackerCustomFile->Enable(custom);
    c.trackerCustomFileButton->Enable(custom);
}

void PreferencesDialog::OnButtonSelectFile(wxCommandEvent&)
{
    const Controls& c = *m_controls;
    if (!ControlsFound({c.trackerCustomFile}, "OnButtonSelectFile")) {
        return;
    }
    // Splitting the path lets the chooser open in the present file's folder with its name filled
    // in.
    const wxFileName name(c.trackerCustomFile->GetValue());
    wxFileDialog chooser(this, "Open file...", name.GetPath(), name.GetFullName(), kPreferencesModelWildcard,
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    SetFilterIndexFromName(chooser, name.GetFullName());
    if (chooser.ShowModal() == wxID_OK) {
        c.trackerCustomFile->SetValue(chooser.GetPath());
        // A newly chosen file has not been judged yet, so an earlier red mark goes. The check
        // comes with ApplyTracker, and until then the settings keep the former path.
        MarkField(c.trackerCustomFile, true);
    }
    Refresh();
}

bool PreferencesDialog::ValidateCustomObject(const wxString& path)
{
    wxTextCtrl* pathBox = m_controls->trackerCustomFile;
    if (pathBox == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "PreferencesDialog: ValidateCustomObject resource unavailable");
        return false;
    }
    const CustomObjectVerdict verdict = CheckCustomObjectFile(path);
    // Message and verdict are handled separately: text is shown whenever there is some, while the
    // mark and the result follow Accepted() alone.
    const wxString message = verdict.Message();
    if (!message.empty()) {
        ShowMessage(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    }
    MarkField(pathBox, verdict.Accepted());
    Refresh();
    return verdict.Accepted();
}

// ---- Body page ----

bool PreferencesDialog::BodyControlsFound(const char* operation) const
{
    const Controls& c = *m_controls;
    return ControlsFound({c.bodyPart, c.bodyNode, c.bodyLength, c.bodyWidth, c.bodyDepth, c.bodyOffset}, operation);
}

std::optional<std::uint32_t> PreferencesDialog::SelectedBodyPart() const
{
    // The entry's index is taken as the part's number, so the choice must list the parts in the
    // order of BodySegments_t. The control is used unchecked; callers run BodyControlsFound first.
    const int selected = m_controls->bodyPart->GetSelection();
    if (selected == wxNOT_FOUND || static_cast<unsigned>(selected) >= kBodySegmentCount) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(selected);
}

std::optional<std::uint32_t> PreferencesDialog::ReadBodyNode() const
{
    // Reading into 64 bits lets a number that is too large be refused instead of wrapping:
    // 4294967295 passes, 4294967296 does not become 0. Empty text and "12a" fail the conversion.
    long long node = -1;
    if (!m_controls->bodyNode->GetValue().ToLongLong(&node, 10) || node < 0 ||
        node > static_cast<long long>(std::numeric_limits<std::uint32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(node);
}

BodySettings PreferencesDialog::BodyFromControls(std::uint32_t part, std::uint32_t node) const
{
    const Controls& c = *m_controls;
    // With no offset chosen this is wxNOT_FOUND, -1, which the clamp below turns into 0, the entry
    // for no offset.
    const int offset = c.bodyOffset->GetSelection();
    return BodySettings(BodySegment::GetSegmentName(static_cast<BodySegments_t>(part)).ToStdWstring(), node,
                        SliderCm(*c.bodyLength), SliderCm(*c.bodyWidth), SliderCm(*c.bodyDepth),
                        static_cast<std::uint32_t>(std::max(0, offset)));
}

void PreferencesDialog::ShowBodyNode(unsigned node)
{
    wxComboBox* nodes = m_controls->bodyNode;
    const wxString text = wxString::Format("%u", node);
    if (nodes->FindString(text, true) == wxNOT_FOUND) {
        // Stays at the end unless a larger number is found. For 7 in the list 1, 2, 10 the first
        // larger entry is 10, so 7 goes in at index 2. Entries that are not numbers are passed
        // over.
        unsigned position = nodes->GetCount();
        for (unsigned entry = 0; entry < nodes->GetCount(); ++entry) {
            unsigned long long listed = 0;
            if (nodes->GetString(entry).ToULongLong(&listed, 10) && listed > node) {
                position = entry;
                break;
            }
        }
        nodes->Insert(text, position);
    }
    nodes->SetValue(text);
}

void PreferencesDialog::ShowBodySettings(const BodySettings& body)
{
    const Controls& c = *m_controls;
    ShowBodyNode(body.nodeID);
    c.bodyLength->SetValue(static_cast<int>(body.length));
    c.bodyWidth->SetValue(static_cast<int>(body.width));
    c.bodyDepth->SetValue(static_cast<int>(body.depth));
    // Only an index the choice has may be selected, and a stored orientation can be any 32-bit
    // number.
    if (body.orientation < c.bodyOffset->GetCount()) {
        c.bodyOffset->SetSelection(static_cast<int>(body.orientation));
    }
}

void PreferencesDialog::ShowBodySegment(const BodySegment& segment)
{
    const Controls& c = *m_controls;
    ShowBodyNode(segment.nodeID);
    c.bodyLength->SetValue(BodySizeCm(segment.size[0]));
    c.bodyWidth->SetValue(BodySizeCm(segment.size[1]));
    c.bodyDepth->SetValue(BodySizeCm(segment.size[2]));
    const int offset = BodyOffsetSelection(segment.offset);
    if (offset != wxNOT_FOUND) {
        c.bodyOffset->SetSelection(offset);
    }
}

void PreferencesDialog::ShowBodyPart(std::uint32_t part)
{
    // Pending values come first, so edits of a part survive a visit to another part before Apply.
    const auto pending = m_pendingBodySettings.find(part);
    if (pending != m_pendingBodySettings.end()) {
        ShowBodySettings(pending->second);
        return;
    }
    const auto& stored = m_mainFrame->GetConfig().bodies;
    // Looked up with find because operator[] would add an empty entry to the stored settings just
    // by showing the part.
    const auto found = stored.find(part);
    if (found != stored.end()) {
        ShowBodySettings(found->second);
        return;
    }
    ShowBodySegment(BodySegment::Get(static_cast<BodySegments_t>(part), false));
}

void PreferencesDialog::OnChoiceBodyPart(wxCommandEvent&)
{
    const Controls& c = *m_controls;
    if (!BodyControlsFound("OnChoiceBodyPart")) {
        return;
    }
    const std::optional<std::uint32_t> selected = SelectedBodyPart();
    if (!selected) {
        return;
    }
    // A value of -1 means the controls hold no part's edits yet, so there is nothing to save.
    // Otherwise, going from part 2 to part 5 first saves the controls under 2, then fills them for
    // 5.
    if (m_currentBodyPart >= 0) {
        const std::optional<std::uint32_t> node = ReadBodyNode();
        if (!node) {
            // The choice goes back too: the controls still hold the current
            // part, and an Apply must not store them under the new one.
            c.bodyPart->SetSelection(m_currentBodyPart);
            return;
        }
        const auto current = static_cast<std::uint32_t>(m_currentBodyPart);
        m_pendingBodySettings[current] = BodyFromControls(current, *node);
    }
    ShowBodyPart(*selected);
    // Set only after the new part is shown; from here on the controls belong to it.
    m_currentBodyPart = static_cast<std::int32_t>(*selected);
}

void PreferencesDialog::OnDefaultBodyPart(wxCommandEvent&)
{
    if (!BodyControlsFound("OnDefaultBodyPart")) {
        return;
    }
    const std::optional<std::uint32_t> selected = SelectedBodyPart();
    if (!selected) {
        return;
    }
    ShowBodySegment(BodySegment::Get(static_cast<BodySegments_t>(*selected), true));
    // Must precede the call below, which saves the controls under the current part. Left at -1,
    // nothing would be saved and ShowBodyPart would replace the defaults with older values; left
    // at another part, the defaults would be saved under that one.
    m_currentBodyPart = static_cast<std::int32_t>(*selected);
    // Moves the defaults into the pending settings; Apply makes them real.
    wxCommandEvent none;
    OnChoiceBodyPart(none);
}

void PreferencesDialog::ApplyBody()
{
    const Controls& c = *m_controls;
    if (!BodyControlsFound("ApplyBody")) {
        return;
    }
    const std::optional<std::uint32_t> selected = SelectedBodyPart();
    if (!selected) {
        return;
    }
    // An unreadable node stops the whole page: edits of other parts are not stored either and stay
    // pending.
    const std::optional<std::uint32_t> node = ReadBodyNode();
    if (!node) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING, "Preferences: invalid nodeID: " + c.bodyNode->GetValue());
        return;
    }
    // The part on show is in the controls only, since OnChoiceBodyPart saves a part when it is
    // left, so it joins the pending ones before the loop.
    m_pendingBodySettings[*selected] = BodyFromControls(*selected, *node);
    // Kept after Apply: a later Apply writes them again.
    std::map<std::uint32_t, BodySettings>& stored = m_mainFrame->GetConfig().bodies;
    for (const auto& [pendingPart, body] : m_pendingBodySettings) {
        // operator[] makes the entry for a part that had no stored settings. Parts without pending
        // edits are not touched.
        stored[pendingPart].UpdateSettings(body);
        WriteBodyTables(pendingPart, body);
    }
}

void PreferencesDialog::RevertBody()
{
    // Both resets must come before OnChoiceBodyPart: with a current part still set it would save
    // the discarded edits as pending again, and with pending entries left ShowBodyPart would show
    // them instead of the stored values.
    m_pendingBodySettings.clear();
    m_currentBodyPart = -1;
    wxCommandEvent none;
    OnChoiceBodyPart(none);
    for (const auto& [part, body] : m_mainFrame->GetConfig().bodies) {
        // A settings file may name parts the figure does not have; they stay stored.
        if (part < kBodySegmentCount) {
            // Brings the figure's tables back to the stored values. A part without a stored entry
            // keeps what its table holds.
            WriteBodyTables(part, body);
        }
    }
}
