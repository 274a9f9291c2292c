/*
 * Lets the user edit the stored MAT export settings and writes them back on Apply. Construction
 * looks up the controls, binds the handlers and shows the stored values; m_columns then holds the
 * column choice to which Close returns. Typing marks a text field and sets its tooltip, using the
 * same StructNameProblem and ParseSampleCount tests that Apply runs before it stores anything from
 * those fields. Apply and Close hide the window rather than destroy it, so the dialog can be shown
 * again, which is why Close puts the stored values back.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/files/MATSettings.h"

#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/files/DataFileDialogKit.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

const char* const kNameTip = "The name of the struct in the MAT file containing all the data.";
const char* const kCountTip =
    "The maximum number of samples per node to include in the MAT file.\n"
    "Only used when logging directly to MAT format. When exporting, all samples are included.";
const char* const kVersionTip = "The MAT-file version to use.";
const char* const kCountProblem = "Invalid number of samples!";

bool IsAsciiLetter(wxUniChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(wxUniChar c) { return c >= '0' && c <= '9'; }

// The cast makes the argument match %llu, since std::uint64_t is unsigned long on some platforms.
wxString CountText(std::uint64_t count) { return wxString::Format("%llu", static_cast<unsigned long long>(count)); }

}  // namespace

MATSettings::MATSettings(TavorinStudio* mainFrame)
    : ExportSettingsDialog(mainFrame, "MATsettings", "MATSettings"),
      m_columnBoxes(*this, "mat",
                    {{"mat_column_gps", "Include structs with GNSS data in the file.", &tavorin::LogColumns::gps},
                     {"mat_columns_status_raw", "Include structs with raw status data in the file.",
                      &tavorin::LogColumns::statusRaw},
                     {"mat_columns_sensors", "Include structs with data per sensorID.",
                      &tavorin::LogColumns::sensors}})
{
    m_name = FindControl<wxTextCtrl>(this, "mat_settings_structname");
    m_count = FindControl<wxTextCtrl>(this, "mat_settings_samplecount");
    m_version = FindControl<wxChoice>(this, "mat_settings_version");
    m_nameLabel = FindControl<wxStaticText>(this, "mat_settings_structname_text");
    m_countLabel = FindControl<wxStaticText>(this, "mat_settings_samplecount_text");
    m_versionLabel = FindControl<wxStaticText>(this, "mat_settings_version_text");
    m_apply = FindControl<wxButton>(this, "mat_settings_apply");
    m_close = FindControl<wxButton>(this, "mat_settings_close");
    wxCheckBox* const expertBoxes[] = {m_columnBoxes.Box("custom"), m_columnBoxes.Box("mat_columns_status_raw"),
                                       m_columnBoxes.Box("mat_columns_sensors")};
    bool found = FieldsFound();
    for (const wxCheckBox* box : expertBoxes) {
        found = found && box != nullptr;
    }
    // Returning here leaves the handlers below unbound, so no event of an incomplete dialog
    // reaches them.
    if (!found) {
        Report("Constructor");
        return;
    }
    FitOnFirstShow(*this);
    Bind(wxEVT_CLOSE_WINDOW, &MATSettings::OnClose, this);
    Bind(wxEVT_BUTTON, &MATSettings::OnButtonApply, this, XRCID("mat_settings_apply"));
    Bind(wxEVT_BUTTON, &MATSettings::OnButtonClose, this, XRCID("mat_settings_close"));
    Bind(wxEVT_TEXT, &MATSettings::OnTextChanged, this, XRCID("mat_settings_structname"));
    Bind(wxEVT_TEXT, &MATSettings::OnTextChanged, this, XRCID("mat_settings_samplecount"));

    ShowStoredFields();
    // A copy, not a reference: ticking boxes leaves it alone until SaveColumnSettings runs, so
    // Close can go back to it.
    m_columns = m_mainFrame->GetConfig().matSettings.columns;
    LoadColumnSettings(m_columns);
    const bool expert = IsExpertMode();
    for (wxCheckBox* box : expertBoxes) {
        box->Show(expert);
    }
    InitializeTooltips();
}

MATSettings::~MATSettings() = default;

// Labels and buttons are left out because only the tooltips need them; InitializeTooltips tests
// those itself.
bool MATSettings::FieldsFound() const { return m_name != nullptr && m_count != nullptr && m_version != nullptr; }

bool MATSettings::IsMatKeyword(const wxString& name)
{
    // The lookup is case-sensitive, so "end" is refused and "End" is accepted.
    static const std::set<wxString> matKeyWords{
        "break", "case",     "catch",  "classdef", "continue",  "else",   "elseif", "end",    "for",    "function",
        "global", "if",      "otherwise", "parfor", "persistent", "return", "spmd",  "switch", "try",    "while"};
    return matKeyWords.count(name) != 0;
}

wxString MATSettings::StructNameProblem(const wxString& name)
{
    // This test has to come first, as name[0] below needs at least one character.
    if (name.empty()) {
        return "Invalid name (empty)!";
    }
    if (!IsAsciiLetter(name[0])) {
        return "Invalid name. A Matlab stuct should start with an alphabetic letter!";
    }
    if (IsMatKeyword(name)) {
        return "Invalid name. This is a Matlab keyword!";
    }
    // Index 0 has already passed the stricter letter test, so the loop starts at 1. "run_2"
    // passes, while "run-2" fails at index 3.
    for (size_t index = 1; index < name.length(); ++index) {
        const wxUniChar c = name[index];
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') {
            return "Invalid name. A Matlab struct should only contain alphanumeric characters  (decimal, letter) or "
                   "'_'!";
        }
    }
    return wxString();
}

bool MATSettings::ParseSampleCount(const wxString& text, std::uint64_t& count)
{
    // ToLongLong succeeds only if the whole text is a number, so "12x" and an empty text fail,
    // while "0" is accepted. On failure count keeps the caller's value.
    wxLongLong_t value = 0;
    if (!text.ToLongLong(&value, 10) || value < 0) {
        return false;
    }
    count = static_cast<std::uint64_t>(value);
    return true;
}

void MATSettings::ShowStoredFields()
{
    const tavorin::LogWriterMATSettings& stored = m_mainFrame->GetConfig().matSettings;
    // ChangeValue raises no text event, so filling the fields does not run OnTextChanged.
    m_name->ChangeValue(stored.structName);
    m_count->ChangeValue(CountText(stored.sampleCount));
    SelectStoredIndex(m_version, static_cast<int>(stored.matFileVersion));
}

void MATSettings::LoadColumnSettings(const tavorin::LogColumns& columns)
{
    if (!m_columnBoxes.Complete()) {
        Report("LoadColumnSettings");
        return;
    }
    m_columnBoxes.Show(columns);
}

// Takes the boxes into m_columns only; OnButtonApply copies that into the stored settings
// afterwards. With a box missing, m_columns stays as it was.
void MATSettings::SaveColumnSettings()
{
    if (!m_columnBoxes.Complete()) {
        Report("SaveColumnSettings");
        return;
    }
    m_columnBoxes.Store(m_columns);
}

void MATSettings::InitializeTooltips()
{
    if (!m_columnBoxes.TooltipsComplete() || !FieldsFound() || m_nameLabel == nullptr || m_countLabel == nullptr ||
        m_versionLabel == nullptr || m_apply == nullptr || m_close == nullptr) {
        Report("InitializeTooltips");
        return;
    }
    m_columnBoxes.SetTooltips();
    m_name->SetToolTip(kNameTip);
    m_nameLabel->SetToolTip(kNameTip);
    m_count->SetToolTip(kCountTip);
    m_countLabel->SetToolTip(kCountTip);
    m_version->SetToolTip(kVersionTip);
    m_versionLabel->SetToolTip(kVersionTip);
    m_apply->SetToolTip("Apply the settings and close the window.");
    m_close->SetToolTip("Close the window, ignore any changes.");
}

void MATSettings::OnTextChanged(wxCommandEvent& /*event*/)
{
    if (m_name == nullptr || m_count == nullptr) {
        Report("OnTextChanged");
        return;
    }
    // Both fields are tested again whichever of them changed, so OnButtonApply can call this
    // handler to mark them too.
    const wxString problem = StructNameProblem(m_name->GetValue());
    MarkField(m_name, problem.empty());
    m_name->SetToolTip(problem.empty() ? wxString(kNameTip) : problem);
    std::uint64_t count = 0;
    const bool countValid = ParseSampleCount(m_count->GetValue(), count);
    MarkField(m_count, countValid);
    m_count->SetToolTip(countValid ? kCountTip : kCountProblem);
    Refresh();
}

// The event is neither skipped nor answered with Destroy, so the window survives and closing it
// acts like the Close button.
void MATSettings::OnClose(wxCloseEvent& /*event*/)
{
    wxCommandEvent none;
    OnButtonClose(none);
}

void MATSettings::OnButtonApply(wxCommandEvent& event)
{
    if (!FieldsFound()) {
        Report("OnButtonApply");
        return;
    }
    SaveColumnSettings();
    tavorin::LogWriterMATSettings& stored = m_mainFrame->GetConfig().matSettings;
    // Nothing selected (a stored version the choice does not list) keeps it.
    stored.matFileVersion =
        static_cast<std::uint32_t>(SelectedIndexOr(m_version, static_cast<int>(stored.matFileVersion)));
    stored.columns = m_columns;
    const bool nameValid = StructNameProblem(m_name->GetValue()).empty();
    // Each text field is stored on its own result. With the name "1abc" and the count 500, the
    // count is stored, the old name stays and the window remains open.
    if (nameValid) {
        stored.structName = m_name->GetValue().ToStdWstring();
    }
    std::uint64_t count = 0;
    const bool countValid = ParseSampleCount(m_count->GetValue(), count);
    if (countValid) {
        stored.sampleCount = count;
    }
    // Marks whichever field failed, since the user still sees the window in that case.
    OnTextChanged(event);
    if (nameValid && countValid) {
        Hide();
    }
}

void MATSettings::OnButtonClose(wxCommandEvent& /*event*/)
{
    if (!FieldsFound()) {
        Report("OnButtonClose");
        return;
    }
    LoadColumnSettings(m_columns);
    ShowStoredFields();
    // ChangeValue raised no event, so the marks and messages left by rejected text have to be
    // removed here.
    MarkField(m_name, true);
    m_name->SetToolTip(kNameTip);
    MarkField(m_count, true);
    m_count->SetToolTip(kCountTip);
    Hide();
}
