// The firmware update dialog (layout "Firmware"): a tree of the connections
// and the devices seen on them, the firmware update file, the validation
// switches and the factory reset. Every change of file, device or option
// asks the library to validate the file against the selected device; the
// Reprogram button starts the update. The library answers with progress
// reports that land in the device records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/dialog.h>

#include "wx/transfers/FirmwareDeviceInfo.h"

namespace tavorin {
class ServiceResponse;
}  // namespace tavorin

class MyTreeCtrl;
class TavorinStudio;
class wxCheckedListCtrl;
class wxCollapsibleHeaderCtrl;
class wxListEvent;
class wxShowEvent;
class wxTreeEvent;

class FirmwareDialog : public wxDialog {
public:
    explicit FirmwareDialog(TavorinStudio* mainFrame);
    ~FirmwareDialog() override;

    // ---- What the main window calls ----
    // Makes the path the firmware file, validates it and shows the dialog.
    void LoadFile(const wxString& path);
    void OnNodeUpdate(const wxString& port, int node, bool removed);
    // The third flag is not used; nothing happens unless statusChanged.
    void OnSerialUpdate(const wxString& port, bool connected, bool selectionChanged, bool statusChanged);
    void OnServiceResponse(const wxString& port, unsigned node,
                           const std::shared_ptr<tavorin::ServiceResponse>& response);

    // ---- Device records and tree ----
    // The selected item's address; -1 when nothing is selected.
    int GetAddrID() const;
    // The record of the address, or of the selection for 0; the file-only
    // record when none matches.
    FirmwareDeviceInfo& GetDevice(std::uint32_t addressingID);
    void UpdatePageTitle(const FirmwareDeviceInfo& record);
    void RefreshDevices(bool force);
    // Widens the device tree to its widest row, growing the window as needed.
    void ShowWholeTree();
    void CreateImageList();

    // ---- File side ----
    void UpdateControlsState();
    // Clears the view and queues a validation of the chosen file against the record.
    void ValidateFile(FirmwareDeviceInfo& record);

    // ---- Component list and device view ----
    void CreateList();
    void FitListColumns();
    void FillList(FirmwareDeviceInfo& record);
    void ShowDeviceInfo(FirmwareDeviceInfo& record, bool force);
    std::vector<unsigned> GetIndexesFromList(const FirmwareDeviceInfo& record) const;

    // ---- Event handlers ----
    void OnShow(wxShowEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnButtonSelectFile(wxCommandEvent& event);
    void OnButtonClearFile(wxCommandEvent& event);
    void OnButtonReprogram(wxCommandEvent& event);
    void OnButtonRefresh(wxCommandEvent& event);
    void OnResetDefaultsCheckbox(wxCommandEvent& event);
    void OnValidateEnable(wxCommandEvent& event);
    void OnValidateCheckbox(wxCommandEvent& event);
    void OnComponentDetails(wxCommandEvent& event);
    void OnNodeSelecting(wxTreeEvent& event);
    void OnNodeSelect(wxTreeEvent& event);
    void OnListColumnResize(wxListEvent& event);
    // A row's check box changed: begin-label-edit checked, end-label-edit unchecked.
    void OnListCheck(wxListEvent& event);
    void InitializeTooltips();

    // ---- For tests ----
    std::vector<FirmwareDeviceInfo>& GetDevices() { return m_devices; }
    FirmwareDeviceInfo& GetNoDevice() { return m_noDevice; }
    MyTreeCtrl* GetTree() const { return m_tree; }
    wxCheckedListCtrl* GetComponentList() const { return m_componentList; }
    wxCollapsibleHeaderCtrl* GetDetailsHeader() const { return m_detailsHeader; }

private:
    void ReportUnavailable(const char* handler) const;
    // The node's record (or, below 1, every record on the port) brought up
    // to date without a rebuild; false when the port is not one to list.
    bool UpdateRecords(const wxString& port, int node, bool removed);
    // Queues ValidateFile of the record selected when the call runs.
    void QueueValidation();
    // A device's identity answer arrived: its record takes the name the main window now knows.
    void FollowIdentity(const wxString& port, unsigned node);

    TavorinStudio* m_mainFrame;
    wxCheckedListCtrl* m_componentList = nullptr;
    wxCollapsibleHeaderCtrl* m_detailsHeader = nullptr;
    MyTreeCtrl* m_tree = nullptr;
    std::vector<wxBitmapBundle> m_treeImages;
    // The library's validation waiting on the event loop; empty when none.
    std::function<void()> m_pendingValidation;
    bool m_warnValidateOff = true;
    FirmwareDeviceInfo m_noDevice;
    std::vector<FirmwareDeviceInfo> m_devices;
};
