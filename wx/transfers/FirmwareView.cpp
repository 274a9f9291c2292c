// The firmware dialog's view side: the component list and the device view.
#include <algorithm>
#include <cstdlib>

#include <wx/arrstr.h>

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "wx/app/MessageBox.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/transfers/FirmwareDialog.h"

namespace {

// Label, then the record's text it shows, in field order; the last three are
// the progress lines.
struct LabelText {
    const char* control;
    // A pointer to member, so ShowDeviceInfo can read the text for any label with record.*text and
    // needs no code per label.
    wxString FirmwareDeviceInfo::*text;
};

const LabelText kLabels[] = {
    {"firmware_device_hardware", &FirmwareDeviceInfo::deviceHardware},
    {"firmware_device_rev", &FirmwareDeviceInfo::deviceRevision},
    {"firmware_device_version", &FirmwareDeviceInfo::deviceVersion},
    {"firmware_device_version_details", &FirmwareDeviceInfo::deviceVersionDetails},
    {"firmware_device_fwid", &FirmwareDeviceInfo::deviceFwID},
    {"firmware_file_hardware", &FirmwareDeviceInfo::fileHardware},
    {"firmware_file_rev", &FirmwareDeviceInfo::fileRevision},
    {"firmware_file_version", &FirmwareDeviceInfo::fileVersion},
    {"firmware_file_version_details", &FirmwareDeviceInfo::fileVersionDetails},
    {"firmware_file_fwid", &FirmwareDeviceInfo::fileFwID},
    {"firmware_fwu_version", &FirmwareDeviceInfo::fwuVersion},
    {"firmware_progress_validate", &FirmwareDeviceInfo::validateText},
    {"firmware_progress_upload", &FirmwareDeviceInfo::uploadText},
    {"firmware_progress_reprogram", &FirmwareDeviceInfo::reprogramText},
};
// ShowDeviceInfo splits kLabels by position: with 14 entries and 3 progress lines, indexes 0 to 10
// are device and file texts and 11 to 13 are progress. A progress line added to the table must go
// at its end and raise this count.
constexpr std::size_t kProgressLines = 3;
constexpr std::uint32_t kFirmwareResetReport = 17;
constexpr std::uint32_t kFirmwareUpdateReport = 15;

// User modes below it are the default (novice) mode.
constexpr int kFirmwareExpertMode = 2;
// Fields of a component line that the list uses; further ones are ignored.
constexpr std::size_t kFirmwareComponentFields = 8;
// The check column takes position 0, so the eighth field of a component line lands in column 8.
// This must stay in step with the header order in CreateList and the cell order in FillList.
constexpr int kFirmwareDataNameColumn = 8;

// A board number as the device reports it, in decimal: leading blanks
// skipped, reading ends at the first non-digit; shown in hexadecimal.
wxString FirmwarePcaText(const wxString& field)
{
    // A field without a number stays blank, while one that is present but holds no digits comes
    // out as 0x000000.
    if (field.empty()) {
        return wxEmptyString;
    }
    auto at = field.begin();
    while (at != field.end() && (*at == ' ' || *at == '\t')) {
        ++at;
    }
    // Only the digits after the blanks count: " 10040" gives 10040 and is shown as 0x002738, and
    // "12a" gives 12, shown as 0x00000c.
    std::uint64_t number = 0;
    for (; at != field.end() && *at >= '0' && *at <= '9'; ++at) {
        // Wraps modulo 2^64, which keeps the low 32 bits exact.
        number = number * 10 + static_cast<std::uint64_t>(*at - '0');
    }
    // Six digits is the minimum width; a number above 0xffffff is shown with seven or eight.
    return wxString::Format("0x%06x", static_cast<std::uint32_t>(number));
}

}  // namespace

// Puts the list into the panel that the layout reserves for it. Without that panel no list is
// created, which is why FitListColumns, FillList and GetIndexesFromList test the pointer first.
void FirmwareDialog::CreateList()
{
    auto* panel = dynamic_cast<wxPanel*>(FindWindow("firmware_components_panel"));
    if (panel == nullptr) {
        ReportUnavailable("CreateList");
        return;
    }
    m_componentList = new wxCheckedListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                            wxLC_REPORT | wxLC_SINGLE_SEL | wxCLIP_CHILDREN);
    m_componentList->SetMinSize(wxSize(-1, TavorinStudio::myFromDIP(this, 100)));
    m_componentList->EnableHeaderCheckbox(false);
    m_componentList->Bind(wxEVT_LIST_COL_BEGIN_DRAG, &FirmwareDialog::OnListColumnResize, this);
    // The list control reports a box being ticked as the start of a label edit and a box being
    // cleared as its end. OnListCheck tells the two apart by event type.
    m_componentList->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &FirmwareDialog::OnListCheck, this);
    m_componentList->Bind(wxEVT_LIST_END_LABEL_EDIT, &FirmwareDialog::OnListCheck, this);
    if (panel->GetSizer() == nullptr) {
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    panel->GetSizer()->Add(m_componentList, 1, wxEXPAND);
    panel->GetSizer()->Layout();
    // The starting width of 1 here and below matters only in that it is not 0, since
    // FitListColumns takes 0 to mean a hidden column.
    m_componentList->InsertCheckColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, 1);
    int column = 1;
    for (const char* header :
         {"Index", "Device Name", "File Name", "Device Version", "File Version", "Device PCA", "File PCA", "Data Name"}) {
        m_componentList->InsertColumn(column++, header, wxLIST_FORMAT_LEFT, 1);
    }
    FitListColumns();
}

// Vetoing the start of the drag keeps the user from changing widths, so a column hidden by
// FillList cannot be pulled open.
void FirmwareDialog::OnListColumnResize(wxListEvent& event) { event.Veto(); }

// Gives each visible column the larger of its content and header widths. The control reports a
// width only after it has been applied, so both are set in turn and read back: content 40 and
// header 62 end as 62.
void FirmwareDialog::FitListColumns()
{
    if (m_componentList == nullptr || !IsShown()) {
        return;
    }
    // Holds back repainting, so the trial widths set in the loop do not flicker on screen.
    m_componentList->Freeze();
    for (int column = 0; column < m_componentList->GetColumnCount(); ++column) {
        // Read before the trial widths overwrite it: a column that was 0 wide goes back to 0 and
        // stays hidden.
        const int width = m_componentList->GetColumnWidth(column);
        m_componentList->SetColumnWidth(column, wxLIST_AUTOSIZE);
        const int content = m_componentList->GetColumnWidth(column);
        m_componentList->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        const int header = m_componentList->GetColumnWidth(column);
        m_componentList->SetColumnWidth(column, width == 0 ? 0 : std::max(content, header));
    }
    m_componentList->Thaw();
}

// Rebuilds the rows from the record's targetInfo, one component per line with tab-separated
// fields, and stores each row's tick in record.components. Ticks already stored there win over the
// defaults worked out here.
void FirmwareDialog::FillList(FirmwareDeviceInfo& record)
{
    if (m_componentList == nullptr) {
        return;
    }
    m_componentList->DeleteAllItems();
    std::vector<wxArrayString> lines;
    // The '\0' turns off wxSplit's escape character, so a backslash in a name stays as it is and
    // does not swallow the separator after it.
    for (const wxString& line : wxSplit(record.targetInfo, '\n', '\0')) {
        if (!line.empty()) {
            lines.push_back(wxSplit(line, '\t', '\0'));
        }
    }
    const bool novice = m_mainFrame->GetUserMode() < kFirmwareExpertMode;
    bool anyDataName = false;
    for (const wxArrayString& fields : lines) {
        if (fields.size() < kFirmwareComponentFields) {
            // The rows so far stay, unsorted.
            return;
        }
        // A line without an index gets -1. Such rows cannot be ticked by the user, and
        // GetIndexesFromList leaves them out.
        const bool hasIndex = !fields[0].empty();
        const std::int64_t index =
            hasIndex ? static_cast<std::int32_t>(std::wcstol(fields[0].wc_str(), nullptr, 10)) : -1;
        const long row = m_componentList->InsertItem(m_componentList->GetItemCount(), wxEmptyString);
        // Sorting moves the rows, so the component index travels with the row as item data.
        // OnListCheck and GetIndexesFromList look up the record by it, not by row number.
        m_componentList->SetItemData(row, static_cast<long>(index));
        // The columns pair device and file values, while the line lists its fields in another
        // order: the file name is field 4 and the device version field 3, for example. Both board
        // numbers are reformatted on the way.
        const wxString cells[] = {fields[0], fields[1],         fields[4],         fields[3],
                                  fields[6], FirmwarePcaText(fields[2]), FirmwarePcaText(fields[5]), fields[7]};
        int column = 1;
        for (const wxString& cell : cells) {
            m_componentList->SetItem(row, column++, cell);
        }

        const bool hasDataName = !fields[7].empty();
        // The default tick starts from the data name, and the first matching case below may change
        // it. Where no case matches, a row with a data name stays ticked.
        bool checked = hasDataName;
        if (!hasIndex) {
            checked = false;
        } else if (!fields[2].empty() && !fields[5].empty() && fields[2] != fields[5]) {
            // Built for another board: only a data component goes by default.
            checked = hasDataName;
        } else if ((fields[1] == fields[4] || lines.size() == 1) && !fields[3].empty() && !fields[6].empty()) {
            // Same name on device and in file, or the only component there is, with both versions
            // known. A single line "app" against "main" is thus ticked if both versions are filled
            // in.
            checked = true;
        }
        anyDataName = anyDataName || hasDataName;
        const auto remembered = record.components.find(index);
        // An earlier choice, by the user or a former fill, survives the refill.
        if (remembered != record.components.end()) {
            checked = remembered->second.second;
        }
        m_componentList->Enable(row, hasIndex && !novice);
        m_componentList->Check(row, checked);
        // A row with no device name, board number, version or data name gets no entry here.
        // GetIndexesFromList then skips it, even if ticked, unless the record already has one.
        if (!fields[1].empty() || !fields[2].empty() || !fields[3].empty() || hasDataName) {
            record.components[index] = {hasIndex, checked};
        }
    }
    // Must come before FitListColumns, which keeps a width of 0 and measures any other.
    m_componentList->SetColumnWidth(kFirmwareDataNameColumn, anyDataName ? 1 : 0);
    m_componentList->SortItems(IntCompareFunction, 1);
    FitListColumns();
}

// Collects component indexes in row order. A row counts only if it is ticked in the list and also
// ticked in the record, so a list that shows other data than the record adds nothing by itself.
std::vector<unsigned> FirmwareDialog::GetIndexesFromList(const FirmwareDeviceInfo& record) const
{
    std::vector<unsigned> indexes;
    if (m_componentList == nullptr) {
        return indexes;
    }
    for (long row = 0; row < m_componentList->GetItemCount(); ++row) {
        const auto index = static_cast<long>(m_componentList->GetItemData(row));
        const auto entry = record.components.find(index);
        if (m_componentList->IsChecked(row) && index >= 0 && entry != record.components.end() &&
            entry->second.second) {
            indexes.push_back(static_cast<unsigned>(index));
        }
    }
    return indexes;
}

void FirmwareDialog::OnListCheck(wxListEvent& event)
{
    FirmwareDeviceInfo& record = GetDevice(0);
    const auto index = static_cast<long>(m_componentList->GetItemData(event.GetIndex()));
    // The begin event means ticked, the end event cleared.
    const bool checked = event.GetEventType() == wxEVT_LIST_BEGIN_LABEL_EDIT;
    const auto entry = record.components.find(index);
    if (entry == record.components.end()) {
        record.components[index] = {false, checked};
    } else {
        entry->second.second = checked;
    }
    // Comes after the entry is updated, so the check sees the new choice.
    ValidateFile(record);
}

// Shows a record in the labels and, where needed, the list. Progress lines are written on each
// call that gets past the checks, the other texts only on a change of progress type, a finished
// update or force.
void FirmwareDialog::ShowDeviceInfo(FirmwareDeviceInfo& record, bool force)
{
    auto* resetBox = dynamic_cast<wxCheckBox*>(FindWindow("firmware_reset_factory_defautls"));
    std::vector<wxStaticText*> labels;
    for (const LabelText& label : kLabels) {
        labels.push_back(dynamic_cast<wxStaticText*>(FindWindow(label.control)));
    }
    // One missing control stops the whole update before anything is written, so the loops below
    // can use the labels without testing them.
    if (resetBox == nullptr || std::count(labels.begin(), labels.end(), nullptr) > 0) {
        ReportUnavailable("ShowDeviceInfo");
        return;
    }
    // A record for another device than the selected one is not shown; address 0 passes regardless.
    // The cast widens the unsigned address before it is compared with GetAddrID.
    if (record.addrID != 0 && static_cast<std::int64_t>(record.addrID) != GetAddrID()) {
        return;
    }
    const std::size_t firstProgress = labels.size() - kProgressLines;
    // The update's "OK" follows its countdown and cleared the restarted device's former identity.
    const bool updated = record.progressType == kFirmwareUpdateReport && record.reprogramText == "OK";
    const bool changed = record.progressType != record.lastProgressType || updated;
    if (changed || force) {
        resetBox->SetValue(record.resetDefaults);
        for (std::size_t i = 0; i < firstProgress; ++i) {
            labels[i]->SetLabel(record.*kLabels[i].text);
        }
        // Refilling deletes and rebuilds all rows, so it is limited to these progress types and to
        // forced calls.
        if (record.progressType == 0 || record.progressType == 12 || force) {
            FillList(record);
        }
        Layout();
    }
    // These texts can change while the progress type stays the same, so they are written outside
    // the test above.
    for (std::size_t i = firstProgress; i < labels.size(); ++i) {
        labels[i]->SetLabel(record.*kLabels[i].text);
    }
    // A busy device shown again is no new report.
    if (force || record.progressType != kFirmwareResetReport) {
        return;
    }
    const wxString node = m_mainFrame->NodeToStr(record.addrID, record.GetPort(), 0);
    if (record.resetSucceeded) {
        m_mainFrame->AddLog(LOGLEVEL_OK, wxString::Format("Resetting %s to Factory Defaults successful.", node));
    } else {
        m_mainFrame->AddLog(LOGLEVEL_WARNING, wxString::Format("Unable to reset %s to Factory Defaults.", node));
    }
    if (record.busy) {
        return;
    }
    // Replaces the validate text written by the loop above, so it has to come after it.
    auto* validateLine = labels[firstProgress];
    validateLine->SetLabel(record.resetSucceeded ? "Restart the device!" : "Unable to reset configuration!");
    if (record.resetSucceeded) {
        ShowMessage("Please restart the device for the changes to take effect!", wxMessageBoxCaptionStr,
                    wxOK | wxCENTRE, nullptr);
    }
}
