// The firmware dialog's view side: the component list and the device view.
#include <algorithm>

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "wx/FirmwareDialog.h"
#include "wx/TavorinStudio.h"
#include "wx/controls/CheckedListCtrl.h"

namespace {

// Label, then the record's text it shows, in field order; the last three are
// the progress lines.
struct LabelText {
    const char* control;
    // A pointer to member, so the one table can be applied to whichever record is being shown.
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
// Must match the number of progress entries at the end of kLabels. With 14 entries, ShowDeviceInfo
// splits at 14 - 3 = 11, the index of the validate line.
constexpr std::size_t kProgressLines = 3;

}  // namespace

// Builds the component list inside a panel taken from the layout. If that panel is missing,
// m_componentList is not set here, which is why the other list methods test it for null.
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
    // A panel that already has a sizer keeps it, and the list is added to that one.
    if (panel->GetSizer() == nullptr) {
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    panel->GetSizer()->Add(m_componentList, 1, wxEXPAND);
    panel->GetSizer()->Layout();
    m_componentList->InsertCheckColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, 1);
    // Column 0 is the checkbox column, so the eight text columns take 1 to 8. They start one pixel
    // wide and get their real width from FitListColumns, which does nothing until the dialog is
    // shown.
    int column = 1;
    for (const char* header :
         {"Index", "Device Name", "File Name", "Device Version", "File Version", "Device PCA", "File PCA", "Data Name"}) {
        m_componentList->InsertColumn(column++, header, wxLIST_FORMAT_LEFT, 1);
    }
    FitListColumns();
}

// The veto stops the drag before it begins, so users cannot change the fitted widths.
void FirmwareDialog::OnListColumnResize(wxListEvent& event) { event.Veto(); }

// Sets each column to the wider of its content and its header: a content of 40 under a header of
// 62 gives 62. The list is frozen meanwhile, so the trial widths are not painted.
void FirmwareDialog::FitListColumns()
{
    if (m_componentList == nullptr || !IsShown()) {
        return;
    }
    m_componentList->Freeze();
    for (int column = 0; column < m_componentList->GetColumnCount(); ++column) {
        // Read before the trial sizing overwrites it: a width of 0 marks a hidden column, which
        // must end at 0 again.
        const int width = m_componentList->GetColumnWidth(column);
        m_componentList->SetColumnWidth(column, wxLIST_AUTOSIZE);
        const int content = m_componentList->GetColumnWidth(column);
        m_componentList->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        const int header = m_componentList->GetColumnWidth(column);
        m_componentList->SetColumnWidth(column, width == 0 ? 0 : std::max(content, header));
    }
    m_componentList->Thaw();
}

void FirmwareDialog::FillList(FirmwareDeviceInfo&)
{
    if (m_componentList != nullptr) {
        m_componentList->DeleteAllItems();
    }
}

std::vector<unsigned> FirmwareDialog::GetIndexesFromList(const FirmwareDeviceInfo&) const { return {}; }

// Copies a record into the controls. The fixed texts are written when the progress type has
// changed or force is set, while the progress lines are written on every accepted call.
void FirmwareDialog::ShowDeviceInfo(FirmwareDeviceInfo& record, bool force)
{
    auto* resetBox = dynamic_cast<wxCheckBox*>(FindWindow("firmware_reset_factory_defautls"));
    std::vector<wxStaticText*> labels;
    for (const LabelText& label : kLabels) {
        labels.push_back(dynamic_cast<wxStaticText*>(FindWindow(label.control)));
    }
    // A label that is missing or not a static text is nullptr here, and then nothing is written at
    // all.
    if (resetBox == nullptr || std::count(labels.begin(), labels.end(), nullptr) > 0) {
        ReportUnavailable("ShowDeviceInfo");
        return;
    }
    // A record of another address is ignored, so a background device cannot overwrite the view.
    // Address 0 is exempt and always shown.
    if (record.addrID != 0 && static_cast<std::int64_t>(record.addrID) != GetAddrID()) {
        return;
    }
    const std::size_t firstProgress = labels.size() - kProgressLines;
    // lastProgressType is only read here; until it is updated elsewhere, further calls count as
    // changed too.
    const bool changed = record.progressType != record.lastProgressType;
    if (changed || force) {
        resetBox->SetValue(record.resetDefaults);
        for (std::size_t i = 0; i < firstProgress; ++i) {
            labels[i]->SetLabel(record.*kLabels[i].text);
        }
        if (record.progressType == 0 || record.progressType == 12 || force) {
            FillList(record);
        }
        // Stays inside this branch, so mere progress updates do not lay out the whole dialog
        // again.
        Layout();
    }
    for (std::size_t i = firstProgress; i < labels.size(); ++i) {
        labels[i]->SetLabel(record.*kLabels[i].text);
    }
}
