// The dialog in which the user picks the port through which the GUI talks
// to a gateway or node: the detected and stored ports in a sortable list,
// each port's stored connection settings, and the summary of what the
// computer offers.
#pragma once

#include <map>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "wx/frame/TavorinStudio.h"

namespace tavorin {
class ConnectionSettings;
}  // namespace tavorin

class wxCollapsiblePaneEvent;
class wxListCtrl;
class wxListEvent;
class wxShowEvent;

class ConnectionDialog : public wxDialog {
public:
    explicit ConnectionDialog(TavorinStudio* mainFrame);
    ~ConnectionDialog() override;

    // Port detection and records.
    std::vector<ConnectionInfo> GetSerialPorts(bool includeNetwork, bool warnDriver);
    // Does nothing and returns nothing until the start-up pass has ended.
    std::vector<ConnectionInfo> UpdateSerialPorts(bool warnDriver);
    ConnectionInfo GetConnectionInfo(const wxString& port) const;
    wxString GetDeviceName(const wxString& port) const;
    wxString GetMacAddress(const wxString& port) const;
    // The port's record in the GUI settings, made when missing.
    tavorin::ConnectionSettings& GetConnectionSettings(const wxString& port);
    void OnButtonAvailable(wxCommandEvent& event);

    // The port list rebuilt from the settings, then the start-up pass: the
    // ports saved as open are opened again when they are present.
    void Initialize();
    void InitializeOpenedPorts();
    // The library's report of a port opened or closed (the two flags are
    // not read).
    void OnSerialUpdate(const wxString& port, bool connected, bool flagA, bool flagB, const wxString& text);
    // Opens the port with its stored settings; refused while a request on it is pending.
    void OpenSerial(const wxString& port);
    void CloseSerial(const wxString& port);

    // The settings controls: the selected port's record shown, and read
    // back into it (false when a control is missing or the port is empty).
    bool StoreSerialSettings(const wxString& port);
    void OnButtonConnect(wxCommandEvent& event);

    // The port list.
    void InitializePortList();
    long AddPortToList(const wxString& port, bool available, bool sort);
    void UpdatePortListSymbol(const wxString& port);
    void SortList();
    void FitListColumns();
    wxString GetPortFromList() const;
    void ClearAvailableSymbols();
    void CreateImageList();
    void InitializeTooltips();
    void UpdateButtons();

    void OnButtonClose(wxCommandEvent& event);
    void OnCollapse(wxCollapsiblePaneEvent& event);
    void OnButtonShow(wxCommandEvent& event);
    void OnListActivated(wxListEvent& event);
    void OnButtonAdd(wxCommandEvent& event);
    void OnButtonRemove(wxCommandEvent& event);
    void OnColumnClicked(wxListEvent& event);
    void OnListSelected(wxListEvent& event);
    void OnListDeselected(wxListEvent& event);

    // For tests: the list (none without its panel) and the sort keys.
    wxListCtrl* GetPortList() const { return portList; }
    const std::map<wxString, std::vector<int>>& GetSortKeys() const { return sortKeys; }
    bool IsInitializing() const { return initializing; }

private:
    // The row whose "Port" cell is the port, -1 when none.
    long FindPortRow(const wxString& port) const;
    std::map<wxString, long> PortRows() const;
    // The port's row (-1: a new one at the end) filled in; its settings
    // record is made when missing.
    long PlacePortRow(const wxString& port, bool available, long row);
    int PortStateOf(const wxString& port) const;
    // The port's name (and its device's or adapter's) written into the
    // nested record of the kind; other kinds are left alone.
    void WriteIdentity(tavorin::ConnectionSettings& record, int kind, const wxString& port) const;
    // "device [port]", or the port alone.
    wxString LabelOf(const wxString& port) const;
    // The "Connected" cell, and the buttons when the port is the selected one.
    void ShowStateOf(const wxString& port);
    void SortBy(int column, bool byUser);

    TavorinStudio* mainFrame;
    bool initializing = true;
    // Set while a sort puts the selection back.
    bool reselecting = false;
    std::map<wxString, ConnectionInfo> connections;
    wxListCtrl* portList = nullptr;
    std::map<wxString, std::vector<int>> sortKeys;
};
