// The calibration dialog: its settings and their checks, the runs of the
// library's calibration, the results view, the plot and the transfer.
#include "wx/app/FirstShowFit.h"
#include "wx/devices/CalibrationDialog.h"

#include <array>
#include <set>
#include <utility>

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/infobar.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/GuiLibrary.h"
#include "wx/app/MessageBox.h"
#include "wx/devices/CalibrationRules.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/GraphDialog.h"
#include "wx/tracking/GraphSpec.h"

namespace {

// Red marks a missing file, a field that failed its check or a value that blocks the transfer.
// Orange is a caution that blocks nothing.
const wxColour kCalibrationRed(255, 0, 0);
const wxColour kCalibrationOrange(255, 128, 0);

const char* const kCalibrationFileText = "config_calibration_logfile_textbox";
const char* const kCalibrationNodeChoice = "config_calibration_node";
const char* const kCalibrationNotebook = "config_calibration_results";

// Accelerometer, compass, gyroscope.
const std::array<const char*, 3> kCalibrationFilterBoxes{
    "config_calibration_accel_filter", "config_calibration_compass_filter", "config_calibration_gyro_filter"};
// Index i means the same sensor here and in the filter boxes. In the number fields that sensor has
// its threshold at i and its target at 3 + i.
const std::array<const char*, 3> kCalibrationZeroBoxes{"config_calibration_accel_zero", "config_calibration_compass_zero",
                                                       "config_calibration_gyro_zero"};
// Thresholds, then targets: the order in which they are checked.
const std::array<const char*, 6> kCalibrationNumberFields{
    "config_calibration_accel_threshold", "config_calibration_compass_threshold", "config_calibration_gyro_threshold",
    "config_calibration_accel_target",    "config_calibration_compass_target",    "config_calibration_gyro_target"};

// One notebook page: the start of its labels' names, the key of its results, and the word for it
// in error lines.
struct CalibrationSensorView {
    const char* prefix;
    tavorin::ValueType type;
    const char* name;
};
// The order has to match the notebook's pages, because GetValueType indexes this array with the
// page number. FillResults also hands its three flags to PageSound in this order.
const std::array<CalibrationSensorView, 3> kCalibrationSensorViews{{
    {"config_calibration_accel_", tavorin::VALUE_ACCELERATION, "accelerometer"},
    {"config_calibration_compass_", tavorin::VALUE_COMPASS, "compass"},
    {"config_calibration_gyro_", tavorin::VALUE_GYROSCOPE, "gyroscope"},
}};

struct CalibrationTooltip {
    const char* control;
    const char* text;
};
const std::array<CalibrationTooltip, 19> kCalibrationTooltips{{
    {"config_calibration_logfile_textbox", "Select a logfile containing calibration data."},
    {"config_calibration_logfile_button", "Browse the filesystem."},
    {"config_calibration_node", "Select the node ID for which calibration settings should be calculated."},
    {"config_calibration_accel_threshold", "Acceleration values above this threshold will be ignored."},
    {"config_calibration_compass_threshold", "Compass values above this threshold will be ignored."},
    {"config_calibration_gyro_threshold", "Gyroscope values above this threshold will be ignored."},
    {"config_calibration_accel_target", "The target value used for calibration of the accelerometer (gravity)."},
    {"config_calibration_compass_target",
     "The target value used for calibration of the compass (earth magnetic field)."},
    {"config_calibration_gyro_target", "The target value used for calibration of the gyroscope (degrees in a circle)."},
    {"config_calibration_accel_filter", "Filter fast movements from the logfile data."},
    {"config_calibration_compass_filter", "Filter fast movements from the logfile data."},
    {"config_calibration_gyro_filter", "Filter fast movements from the logfile data."},
    {"config_calibration_accel_zero", "Calculate the zero-offset of the average acceleration data."},
    {"config_calibration_compass_zero", "Calculate the zero-offset of the average compass data."},
    {"config_calibration_gyro_zero", "Calculate the zero-offset of the average gyroscope data."},
    {"config_calibration_show_plot", "Show a plot with detailed information"},
    {"config_calibration_use_result", "Copy these results to the sensor configuration settings."},
    {"config_calibration_start", "Calculate the calibration values."},
    {"config_calibration_load_defaults", "Load the default calibration settings."},
}};

// Searches the parent's descendants by name. The result is null both when no window has the name
// and when the window is of another class, so callers need one test for either case.
template <class Control>
Control* CalibrationFind(const wxWindow* parent, const char* name)
{
    return dynamic_cast<Control*>(parent->FindWindow(name));
}

// The check boxes and number fields the settings live in; all found or none.
struct CalibrationControls {
    wxTextCtrl* file = nullptr;
    std::array<wxCheckBox*, 3> filters{};
    std::array<wxCheckBox*, 3> zeros{};
    std::array<wxComboBox*, 6> numbers{};

    // The pointers belong to the dialog's windows, not to this struct. It is built anew in each
    // method that needs it, and a control that was not found stays null until one of the tests
    // below reports it.
    explicit CalibrationControls(const wxWindow* dialog)
    {
        file = CalibrationFind<wxTextCtrl>(dialog, kCalibrationFileText);
        for (std::size_t i = 0; i < 3; ++i) {
            filters[i] = CalibrationFind<wxCheckBox>(dialog, kCalibrationFilterBoxes[i]);
            zeros[i] = CalibrationFind<wxCheckBox>(dialog, kCalibrationZeroBoxes[i]);
        }
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            numbers[i] = CalibrationFind<wxComboBox>(dialog, kCalibrationNumberFields[i]);
        }
    }
    // Leaves the file box out, so that the two enabling rules, which do not touch it, work without
    // it.
    bool BoxesComplete() const
    {
        for (std::size_t i = 0; i < 3; ++i) {
            if (filters[i] == nullptr || zeros[i] == nullptr) {
                return false;
            }
        }
        for (const wxComboBox* number : numbers) {
            if (number == nullptr) {
                return false;
            }
        }
        return true;
    }
    bool Complete() const { return file != nullptr && BoxesComplete(); }
};

// The null colour makes a label fall back to its default colour, which removes the mark of an
// earlier result. The references are to objects that outlive the call.
const wxColour& CalibrationColourOf(calibration_rules::ValueColour colour)
{
    switch (colour) {
        case calibration_rules::ValueColour::Red:
            return kCalibrationRed;
        case calibration_rules::ValueColour::Orange:
            return kCalibrationOrange;
        default:
            return wxNullColour;
    }
}

}  // namespace

CalibrationDialog::CalibrationDialog(TavorinStudio* mainFrame) : mainFrame(mainFrame)
{
    {
        // Events sent to the dialog while its layout loads are swallowed. The block ends the
        // blocker before the handlers below are bound.
        wxEventBlocker quiet(this);
        TavorinStudio::LoadDialog(this, mainFrame, "Calibration");
    }
    // Creating a window sets its parent, so a null parent shows that the load made none.
    if (GetParent() == nullptr) {
        // Without its layout the dialog still exists as a window, empty.
        Create(mainFrame, wxID_ANY, "Calibration");
    }
    // The layout has one placeholder at the top and one at the bottom. The configuration picks
    // which of them gives its place to the info bar.
    const char* placeholderName = mainFrame->GetConfig().infobarOnTop ? "config_calibration_infobar_placeholder_top"
                                                                      : "config_calibration_infobar_placeholder_bottom";
    auto* placeholder = CalibrationFind<wxStaticText>(this, placeholderName);
    if (placeholder == nullptr) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "CalibrationDialog: Constructor resource unavailable");
        // Leaving here means that no handler is bound and no info bar is made, which is why the
        // methods using the bar test its pointer.
        return;
    }

    FitOnFirstShow(*this);
    Bind(wxEVT_CLOSE_WINDOW, &CalibrationDialog::OnClose, this);
    Bind(wxEVT_BUTTON, &CalibrationDialog::OnButtonFileSource, this, XRCID("config_calibration_logfile_button"));
    Bind(wxEVT_BUTTON, &CalibrationDialog::OnButtonCalibrate, this, XRCID("config_calibration_start"));
    Bind(wxEVT_BUTTON, &CalibrationDialog::OnButtonClose, this, XRCID("config_calibration_dialog_close"));
    // Escape then acts as a press of the close button and takes the same way through CloseDialog.
    SetEscapeId(XRCID("config_calibration_dialog_close"));
    Bind(wxEVT_BUTTON, &CalibrationDialog::OnButtonShowPlot, this, XRCID("config_calibration_show_plot"));
    Bind(wxEVT_BUTTON, &CalibrationDialog::OnButtonUseResult, this, XRCID("config_calibration_use_result"));
    Bind(wxEVT_BUTTON, &CalibrationDialog::OnLoadDefaults, this, XRCID("config_calibration_load_defaults"));
    Bind(wxEVT_CHOICE, &CalibrationDialog::OnNodeSelect, this, XRCID(kCalibrationNodeChoice));
    for (std::size_t i = 0; i < 3; ++i) {
        Bind(wxEVT_CHECKBOX, &CalibrationDialog::OnUseFilter, this, XRCID(kCalibrationFilterBoxes[i]));
        Bind(wxEVT_CHECKBOX, &CalibrationDialog::OnUseZeroOffset, this, XRCID(kCalibrationZeroBoxes[i]));
    }
    // The event that follows the change is bound, not the one before it, so GetValueType already
    // sees the new page.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CalibrationDialog::OnSensorSelect, this, XRCID(kCalibrationNotebook));

    infoBar = new wxInfoBar(this, wxID_ANY);
    infoBar->AddButton(kInfoBarHideId, "Hide");
    // By default a button of the bar merely dismisses it. This handler also clears the remembered
    // text and fits the dialog to its smaller contents.
    infoBar->Bind(wxEVT_BUTTON, &CalibrationDialog::OnHideInfoBar, this, kInfoBarHideId);
    infoBar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
    // Only the dialog's own sizer is searched, not the ones nested in it.
    if (GetSizer() != nullptr) {
        GetSizer()->Replace(placeholder, infoBar, false);
    }
    // Replace takes the placeholder out of the sizer without destroying it. It remains a child of
    // the dialog and would otherwise still be drawn.
    placeholder->Hide();

    // The settings go in before UpdateGUI runs. With no results yet, that call turns the plot and
    // transfer buttons off.
    LoadSettings(true);
    InitializeTooltips();
    UpdateGUI(true);
}

CalibrationDialog::~CalibrationDialog() = default;

// A reference into the main window's configuration: what is written through it changes the
// configuration at once.
tavorin::CalibrationSettings& CalibrationDialog::Stored() { return mainFrame->GetConfig().calibrationSettings; }

tavorin::CalibrationResults& CalibrationDialog::ResultsFor(unsigned id, tavorin::ValueType type)
{
    // Indexing adds a default entry for an unknown node or type. Callers therefore make sure of
    // the node first, since a stray entry would make results non-empty, and UpdateGUI enables
    // buttons by that.
    return results[id][type];
}

void CalibrationDialog::SetResults(
    const std::map<unsigned, std::map<tavorin::ValueType, tavorin::CalibrationResults>>& shown)
{
    // Replaces everything held before, so the node list has to be rebuilt as well.
    results = shown;
    UpdateGUI(true);
}

// ---- Settings ----

void CalibrationDialog::LoadSettings(bool loadFile)
{
    const CalibrationControls c(this);
    if (!c.Complete()) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "CalibrationDialog: LoadSettings resource unavailable");
        return;
    }
    const tavorin::CalibrationSettings& s = Stored();
    if (loadFile) {
        // ChangeValue sends no text event, unlike SetValue.
        c.file->ChangeValue(s.logfile);
    }
    // These arrays follow the index order of the control arrays, so position i of each is written
    // to control i.
    const std::array<bool, 3> filters{s.accelFilter, s.compassFilter, s.gyroFilter};
    const std::array<bool, 3> zeros{s.accelZeroOffset, s.compassZeroOffset, s.gyroZeroOffset};
    const std::array<double, 6> numbers{s.accelThresh, s.compassThresh, s.gyroThresh,
                                        s.accelTarget, s.compassTarget, s.gyroTarget};
    for (std::size_t i = 0; i < 3; ++i) {
        c.filters[i]->SetValue(filters[i]);
        c.zeros[i]->SetValue(zeros[i]);
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // %g keeps six significant digits and drops trailing zeros: 9.80665 appears in full and
        // 360.0 as 360.
        c.numbers[i]->SetValue(wxString::Format("%g", numbers[i]));
        // Removes the red that a failed check left behind.
        c.numbers[i]->SetBackgroundColour(wxNullColour);
    }
    c.file->SetBackgroundColour(wxNullColour);
    // Setting a check box from code sends no event, so the fields that depend on the boxes have to
    // be enabled or disabled here.
    ApplyFilterRule();
    ApplyZeroOffsetRule();
    Refresh();
}

bool CalibrationDialog::ApplyFilterRule()
{
    const CalibrationControls c(this);
    if (!c.BoxesComplete()) {
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // A threshold can be edited only while its sensor's filter is on. The field keeps its text
        // when disabled.
        c.numbers[i]->Enable(c.filters[i]->IsChecked());
    }
    return true;
}

bool CalibrationDialog::ApplyZeroOffsetRule()
{
    const CalibrationControls c(this);
    if (!c.BoxesComplete()) {
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // The targets start at index 3, so the gyroscope's box, i = 2, governs field 5. The sense
        // is the reverse of the filters': a checked box disables its target.
        c.numbers[3 + i]->Enable(!c.zeros[i]->IsChecked());
    }
    return true;
}

void CalibrationDialog::OnUseFilter(wxCommandEvent&)
{
    if (!ApplyFilterRule()) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "CalibrationDialog: OnUseFilter resource unavailable");
    }
}

void CalibrationDialog::OnUseZeroOffset(wxCommandEvent&)
{
    if (!ApplyZeroOffsetRule()) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "CalibrationDialog: OnUseZeroOffset resource unavailable");
    }
}

void CalibrationDialog::OnLoadDefaults(wxCommandEvent&)
{
    tavorin::CalibrationSettings& stored = Stored();
    // The path is copied before the whole struct is overwritten, and handed back as the first
    // argument, so loading defaults does not lose the log file.
    const std::wstring logfile = stored.logfile;
    stored = tavorin::CalibrationSettings(logfile, 100, true, false, true, 2.0, 0.1, 50.0, 9.80665, 0.4905, 360.0,
                                          false, false, true);
    // With false the file box is left alone, so a path that was picked but not yet used in a run
    // survives.
    LoadSettings(false);
}

void CalibrationDialog::OnButtonFileSource(wxCommandEvent&)
{
    auto* file = CalibrationFind<wxTextCtrl>(this, kCalibrationFileText);
    if (file == nullptr) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "CalibrationDialog: OnButtonFileSource resource unavailable");
        return;
    }
    const wxFileName current(file->GetValue());
    wxFileDialog dialog(this, "Open file...", current.GetPath(), current.GetFullName(),
                        "Tavorin Log File (*.tvlog*;*.csv*)|*.tvlog*;*.csv*|All Files (*.*)|*.*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    SetFilterIndexFromName(dialog, current.GetFullName());
    if (dialog.ShowModal() == wxID_OK) {
        // Only the box changes here. The path enters the stored settings when a run has passed its
        // checks.
        file->ChangeValue(dialog.GetPath());
        file->SetBackgroundColour(wxNullColour);
    }
    Refresh();
}

// ---- Runs ----

void CalibrationDialog::OnButtonCalibrate(wxCommandEvent&)
{
    const CalibrationControls c(this);
    if (!c.Complete()) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "CalibrationDialog: OnButtonCalibrate resource unavailable");
        return;
    }
    // Old results go before the checks, so a run that is turned down leaves no values from earlier
    // settings on show and both result buttons off.
    results.clear();
    UpdateGUI(true);
    DismissInfoBar();
    // DismissInfoBar does not resize the dialog, so the room the bar took is given back here.
    Fit();

    wxString errors;
    wxString warning;
    const wxString path = c.file->GetValue();
    const bool exists = wxFileName::FileExists(path);
    if (!exists) {
        errors += "File does not exists!\n";
        c.file->SetBackgroundColour(kCalibrationRed);
    }
    // A CSV file is accepted with a warning. Orange is set just for a file that exists, so a
    // missing one keeps the red from above, and its error is shown in place of the warning.
    if (GetFileTypeFromStr(path) == tavorin::LOG_FILE_CSV) {
        warning = "Use a .tvlog file so any existing calibration settings\non the node can be compensated for.";
        if (exists) {
            c.file->SetBackgroundColour(kCalibrationOrange);
        }
    } else if (exists) {
        c.file->SetBackgroundColour(wxNullColour);
    }
    calibration_rules::FieldTexts texts;
    // All six texts are read and checked, those of disabled fields included. A bad threshold
    // therefore stops the run even when its filter is off.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = c.numbers[i]->GetValue();
    }
    const calibration_rules::FieldCheck check = calibration_rules::CheckFields(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The null colour clears the mark of a field that has been corrected since the last run.
        c.numbers[i]->SetBackgroundColour(check.valid[i] ? wxNullColour : kCalibrationRed);
    }
    errors += check.errors;
    Refresh();

    // File and field errors are gathered first and shown together. Nothing has been stored yet, so
    // a failed check leaves the previous settings as they were.
    if (!errors.empty()) {
        ShowInfoBar(errors, wxICON_ERROR);
        return;
    }
    // The text is empty unless the file is a CSV, and ShowInfoBar ignores empty text.
    ShowInfoBar(warning, wxICON_WARNING);

    GuiLibrary& library = GetGuiLibrary();
    tavorin::CalibrationSettings& stored = Stored();
    // This has to come before the assignment below, while stored.logfile still names the previous
    // file. Running the same file again skips the removal.
    if (stored.logfile != path.ToStdWstring()) {
        // The library forgets what it read from the previous file.
        library.CalibrateRemove(stored.logfile);
    }
    stored.logfile = path.ToStdWstring();
    stored.accelFilter = c.filters[0]->IsChecked();
    stored.compassFilter = c.filters[1]->IsChecked();
    stored.gyroFilter = c.filters[2]->IsChecked();
    // The values keep the order of the number fields: 0 to 2 are the thresholds, 3 to 5 the
    // targets, each in the order accelerometer, compass, gyroscope.
    stored.accelThresh = check.values[0];
    stored.compassThresh = check.values[1];
    stored.gyroThresh = check.values[2];
    stored.accelTarget = check.values[3];
    stored.compassTarget = check.values[4];
    stored.gyroTarget = check.values[5];
    stored.accelZeroOffset = c.zeros[0]->IsChecked();
    stored.compassZeroOffset = c.zeros[1]->IsChecked();
    stored.gyroZeroOffset = c.zeros[2]->IsChecked();

    std::set<unsigned> nodes;
    {
        // Gone whatever the library does, an exception included.
        const wxBusyInfo busy("Please wait, parsing file...", this);
        const wxBusyCursor cursor;
        // The call blocks the dialog until it returns the ids of the nodes to calibrate. An empty
        // set skips the loop below and leaves results empty.
        nodes = library.CalibrateUpdate(stored);
    }
    {
        // A separate block, so the first notice has gone before this one appears.
        const wxBusyInfo busy("Please wait, calibrating...", this);
        const wxBusyCursor cursor;
        for (const unsigned id : nodes) {
            for (const tavorin::ValueType type :
                 {tavorin::VALUE_ACCELERATION, tavorin::VALUE_COMPASS, tavorin::VALUE_GYROSCOPE}) {
                // All three sensors are fetched for each node, whichever page is open, so changing
                // the node or the page later needs no new run.
                results[id][type] = library.CalibrateGetResults(stored.logfile, id, type);
            }
        }
    }
    // One line per failed fit, such as "Node 5, compass: no result, ..." followed by the library's
    // reason. The other sensors of that node stay usable.
    wxString refused;
    for (const auto& [id, byType] : results) {
        for (const CalibrationSensorView& view : kCalibrationSensorViews) {
            const auto found = byType.find(view.type);
            if (found != byType.end() && !found->second.error.empty()) {
                refused += wxString::Format("Node %u, %s: no result, %s\n", id, view.name,
                                            wxString(found->second.error));
            }
        }
    }
    UpdateGUI(true);
    // Failures take the place of a CSV warning shown earlier. When there are none the text is
    // empty, the call does nothing and the warning stays.
    ShowInfoBar(refused, wxICON_ERROR);
}

// ---- View ----

void CalibrationDialog::UpdateGUI(bool refreshNodes)
{
    auto* choice = CalibrationFind<wxChoice>(this, kCalibrationNodeChoice);
    auto* plot = CalibrationFind<wxButton>(this, "config_calibration_show_plot");
    auto* use = CalibrationFind<wxButton>(this, "config_calibration_use_result");
    if (choice == nullptr || plot == nullptr || use == nullptr) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "CalibrationDialog: UpdateGUI resource unavailable");
        return;
    }
    // Holds back drawing until the method returns, so the list, eighteen labels and the buttons
    // change in one step.
    const wxWindowUpdateLocker frozen(this);
    // GetAddrID uses the choice's selection as an index into nodeIds, so the two are refilled
    // together. The map yields the ids in ascending order. Handlers that react to a selection pass
    // false and leave the list as it is.
    if (refreshNodes) {
        nodeIds.clear();
        for (const auto& entry : results) {
            nodeIds.push_back(entry.first);
        }
        mainFrame->UpdateNodeList(choice, nodeIds, -2, wxString(Stored().logfile));
    }
    choice->Enable(choice->GetCount() > 0);
    // Has to follow the refill, because the labels depend on the node selected now.
    const bool sound = FillResults();
    plot->Enable(!results.empty());
    // A plot can be opened for doubtful results too, but a transfer also needs the open page to be
    // sound.
    use->Enable(sound && !results.empty());
    Refresh();
}

bool CalibrationDialog::FillResults()
{
    // Fills the labels of all three pages for the selected node. The answer concerns just the page
    // that is open.
    const unsigned id = GetAddrID();
    std::array<bool, 3> sound{};
    for (std::size_t s = 0; s < kCalibrationSensorViews.size(); ++s) {
        const CalibrationSensorView& view = kCalibrationSensorViews[s];
        // Counted instead of fetched, because ResultsFor would add an entry for a node without
        // results. kNoNode takes this path as well and shows the defaults.
        const bool present = results.count(id) > 0;
        const tavorin::CalibrationResults r =
            present ? ResultsFor(id, view.type) : tavorin::CalibrationResults();
        // A real result such as 1.0234567 appears as 1.02346, while a default gets a single
        // decimal.
        const char* format = present ? "%.5f" : "%.1f";
        // The limit for offsets is derived from the target, so each sensor has its own.
        const double limit = calibration_rules::OffsetLimit(r.target);
        // A refused fit shows neutral values that are not to be stored.
        sound[s] = r.error.empty();
        const std::array<std::pair<const char*, double>, 3> scales{
            {{"scale_x", r.scaleX}, {"scale_y", r.scaleY}, {"scale_z", r.scaleZ}}};
        const std::array<std::pair<const char*, double>, 3> offsets{
            {{"offset_x", r.offsetX}, {"offset_y", r.offsetY}, {"offset_z", r.offsetZ}}};
        // Writes one value and applies its verdict. Red clears the page's flag before the label is
        // looked up, so a missing label cannot hide a bad value. Orange leaves the flag alone.
        const auto show = [&](const char* suffix, double value, calibration_rules::ValueColour colour) {
            if (colour == calibration_rules::ValueColour::Red) {
                sound[s] = false;
            }
            // Prefix and suffix make the full name, for example config_calibration_accel_scale_x.
            auto* label = CalibrationFind<wxStaticText>(this, (wxString(view.prefix) + suffix).c_str());
            if (label == nullptr) {
                return;
            }
            label->SetLabel(wxString::Format(format, value));
            label->SetForegroundColour(CalibrationColourOf(colour));
        };
        for (const auto& [suffix, value] : scales) {
            show(suffix, value, calibration_rules::ScaleColour(value, present));
        }
        for (const auto& [suffix, value] : offsets) {
            show(suffix, value, calibration_rules::OffsetColour(value, limit, present));
        }
    }
    return calibration_rules::PageSound(GetValueType(), sound[0], sound[1], sound[2]);
}

unsigned CalibrationDialog::GetAddrID()
{
    auto* choice = CalibrationFind<wxChoice>(this, kCalibrationNodeChoice);
    if (choice == nullptr) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "CalibrationDialog: GetAddrID resource unavailable");
        return kNoNode;
    }
    const int selection = choice->GetSelection();
    // Without a selection the index is -1 and kNoNode is returned. The upper test covers a choice
    // that has more rows than nodeIds has ids.
    if (selection < 0 || std::size_t(selection) >= nodeIds.size()) {
        return kNoNode;
    }
    return nodeIds[std::size_t(selection)];
}

tavorin::ValueType CalibrationDialog::GetValueType()
{
    auto* book = CalibrationFind<wxNotebook>(this, kCalibrationNotebook);
    if (book == nullptr) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "CalibrationDialog: GetSensor resource unavailable");
        return tavorin::VALUE_DISABLED;
    }
    const int page = book->GetSelection();
    // A notebook without an open page reports -1, which is caught here before it can be used as an
    // index.
    if (page < 0 || page > 2) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, wxString::Format("CalibrationDialog: unknown sensor %d", page));
        return tavorin::VALUE_DISABLED;
    }
    return kCalibrationSensorViews[std::size_t(page)].type;
}

void CalibrationDialog::OnNodeSelect(wxCommandEvent&) { UpdateGUI(false); }

void CalibrationDialog::OnSensorSelect(wxBookCtrlEvent& event)
{
    // Skip lets other handlers of the page change still receive it.
    event.Skip();
    UpdateGUI(false);
}

// ---- Info bar, showing and closing ----

void CalibrationDialog::ShowInfoBar(const wxString& text, int flags)
{
    wxString shown = text;
    // Error texts are built from lines that each end in a line feed. The last one is removed so
    // the bar shows no blank line.
    if (shown.EndsWith("\n")) {
        shown.RemoveLast();
    }
    // Empty text does not hide a bar that is already showing. Callers that want it gone use
    // DismissInfoBar.
    if (shown.empty() || infoBar == nullptr) {
        return;
    }
    infoBar->ShowMessage(shown, flags);
    infoBarText = shown;
    infoBarFlags = flags;
    // The bar takes up room in the layout, so the dialog grows to hold it.
    Fit();
}

void CalibrationDialog::DismissInfoBar()
{
    if (infoBar != nullptr && infoBar->IsShown()) {
        infoBar->Dismiss();
    }
    // Cleared even when the bar was not showing, so the remembered text and flags never outlast a
    // dismissal. The callers do the fitting.
    infoBarText.clear();
    infoBarFlags = 0;
}

void CalibrationDialog::OnHideInfoBar(wxCommandEvent&)
{
    DismissInfoBar();
    Fit();
}

void CalibrationDialog::CloseDialog()
{
    // Closing drops this dialog's hold on its plot windows, has the library forget the file and
    // empties the results. The dialog is then hidden, not destroyed, so its fields keep their
    // contents for the next showing.
    plotWindows.clear();
    GetGuiLibrary().CalibrateRemove(Stored().logfile);
    results.clear();
    UpdateGUI(true);
    Hide();
}

// The event is not skipped, so the default close handling does not run after this.
void CalibrationDialog::OnClose(wxCloseEvent&) { CloseDialog(); }

void CalibrationDialog::OnButtonClose(wxCommandEvent&) { CloseDialog(); }

void CalibrationDialog::InitializeTooltips()
{
    // All controls are looked up before the first tooltip is set, so one missing name leaves the
    // dialog with no tooltips instead of some.
    std::array<wxWindow*, kCalibrationTooltips.size()> controls{};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        controls[i] = FindWindow(kCalibrationTooltips[i].control);
        if (controls[i] == nullptr) {
            mainFrame->AddLog(LOGLEVEL_DEBUG, "CalibrationDialog: InitializeTooltips resource unavailable");
            return;
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        controls[i]->SetToolTip(kCalibrationTooltips[i].text);
    }
}

// ---- Plot and transfer ----

void CalibrationDialog::OnButtonShowPlot(wxCommandEvent&)
{
    const unsigned id = GetAddrID();
    // Tested before ResultsFor, which would otherwise add an entry under kNoNode.
    if (id == kNoNode) {
        return;
    }
    const tavorin::ValueType type = GetValueType();
    const tavorin::CalibrationResults r = ResultsFor(id, type);
    const wxString logfile(Stored().logfile);
    std::vector<double> times;
    std::vector<double> norms;
    std::vector<double> calibrated;
    GetGuiLibrary().CalibrateGetData(Stored().logfile, id, r, times, norms, calibrated);
    // Each norm is plotted against the time at the same index, so the three series must be equally
    // long. With no data or unequal lengths no window opens.
    if (norms.empty() || times.size() != norms.size() || calibrated.size() != norms.size()) {
        return;
    }
    const wxString name = mainFrame->NodeToStr(id, logfile, 0);
    const wxString label(GraphSpec::GetValueTypeLabel(type));
    const wxString yLabel =
        mainFrame->GetConfig().GetLabel(GraphSpec(type, 0, 0, tavorin::GROUP_NORM, tavorin::FUNCTION_NONE), false);

    // The key is the node's name without the sensor, so plotting another sensor of the same node
    // replaces its window. A first plot starts from an empty pointer.
    std::shared_ptr<GraphDialog>& entry = plotWindows[name];
    wxSize size = wxDefaultSize;
    wxPoint position = wxDefaultPosition;
    if (entry) {
        // A window still open hands its size and place to its successor. One that was closed does
        // not, and the new window gets the defaults.
        if (entry->IsClosed()) {
            entry.reset();
        } else {
            size = entry->GetSize();
            position = entry->GetPosition();
        }
    }
    // The window held before goes when the entry takes the new one.
    entry = std::make_shared<GraphDialog>(mainFrame, this, wxString::Format("Calibration Plot - %s", name), yLabel);
    entry->SetSize(size);
    entry->SetPosition(position);
    TavorinStudio::ShowOnTop(entry.get());
    entry->AddLayer(label + " Normalized", times, norms, wxPen(wxColour(255, 0, 0), 2, wxPENSTYLE_SOLID));
    entry->AddLayer(label + " Normalized & Calibrated", times, calibrated,
                    wxPen(wxColour(0, 255, 0), 2, wxPENSTYLE_SOLID));
    // The target is a level line: its value is repeated once per sample, giving the layer as many
    // points as the other two.
    entry->AddLayer(label + " Target", times, std::vector<double>(norms.size(), r.target),
                    wxPen(wxColour(0, 0, 255), 2, wxPENSTYLE_SHORT_DASH));
}

void CalibrationDialog::OnButtonUseResult(wxCommandEvent&)
{
    // UpdateGUI keeps the button for this off while the open page has a failed fit or a red value,
    // so the transfer itself does not test the result again.
    const unsigned id = GetAddrID();
    if (id == kNoNode) {
        return;
    }
    const wxString name = mainFrame->NodeToStr(id, wxString(Stored().logfile), 0);
    const wxString port = mainFrame->GetSerial();
    const std::map<wxString, PortState>& states = mainFrame->GetConfig().portStates;
    const auto state = states.find(port);
    // The lookup may end at end(), so that is tested before state is dereferenced. A port that is
    // unknown or not open gets the same message as none selected.
    if (port.empty() || state == states.end() || state->second != PORT_OPEN) {
        ShowMessage(wxString::Format("Select and start the serial port through which %s is available.", name),
                    wxMessageBoxCaptionStr, wxOK, nullptr);
        return;
    }
    const std::shared_ptr<SensorConfigDialog>& sensors = mainFrame->GetSensorConfigDialog(true);
    if (!sensors) {
        return;
    }
    const tavorin::ValueType type = GetValueType();
    // A copy of the stored result for the open page. The other two sensors are transferred from
    // their own pages.
    const tavorin::CalibrationResults r = ResultsFor(id, type);
    if (!sensors->FillCalibrationData(port, id, r)) {
        const wxString label(GraphSpec::GetValueTypeLabel(type));
        ShowMessage(wxString::Format("Failed to update the %s calibration values. Is %s available, and does it "
                                     "contain the %s configuration?",
                                     label, name, label),
                    wxMessageBoxCaptionStr, wxOK, nullptr);
    }
}
