// The main window's dialog registry, its menu handlers and the small menu
// editing functions.
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "dll/LogSettings.h"
#include "wx/app/AboutDialog.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/GuiListener.h"
#include "wx/devices/CalibrationDialog.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/ConnectionWatcher.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/NodeConfirm.h"
#include "wx/devices/SchedulerDialog.h"
#include "wx/devices/ServiceDialog.h"
#include "wx/devices/SocketDialog.h"
#include "wx/devices/TEDSHandler.h"
#include "wx/files/BVHSettings.h"
#include "wx/files/CSVSettings.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/FillLossDialog.h"
#include "wx/files/MATSettings.h"
#include "wx/files/ReplayDialog.h"
#include "wx/files/TvlogSettings.h"
#include "wx/files/V3DSettings.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/layouts/PreferencesDialog.h"
#include "wx/layouts/ProjectManagerDialog.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/StatusDialog.h"
#include "wx/tracking/TOFDialog.h"
#include "wx/tracking/TrackerDialog.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/LoggingDialog.h"
#include "wx/transfers/UploadDialog.h"

namespace {

// The one rule of every getter: made with the main window when asked to,
// missing and allowed.
template <typename Object>
std::shared_ptr<Object>& Obtain(std::shared_ptr<Object>& member, bool create, TavorinStudio* frame,
                                bool allowed = true)
{
    // The permission only matters when the object is made; one that already exists is returned
    // whatever the mode is now. The result is a reference to the member itself, so it may be empty
    // and callers have to test it.
    if (create && !member && allowed) {
        member = std::make_shared<Object>(frame);
    }
    return member;
}

// The name-clash choice texts by `tavorin::ExistBehaviour` value.
const char* const kExistTexts[] = {"Overwrite", "Append to File", "Auto-Number", "Date (local) in Filename",
                                   "Date (UTC) in Filename"};

}  // namespace

// ---- Getters ----

std::shared_ptr<SocketDialog>& TavorinStudio::GetSocketDialog(bool create)
{
    // In user modes 0 and 1 the dialog is not made, so the result stays empty unless it was
    // created earlier.
    return Obtain(m_socketDialog, create, this, m_userMode > 1);
}

std::shared_ptr<ConnectionWatcher>& TavorinStudio::GetConnectionWatcher(bool create)
{
    return Obtain(m_connectionWatcher, create, this);
}

std::shared_ptr<ConnectionDialog>& TavorinStudio::GetConnectionDialog(bool create)
{
    return Obtain(m_connectionDialog, create, this);
}

std::shared_ptr<SensorConfigDialog>& TavorinStudio::GetSensorConfigDialog(bool create)
{
    // The class is fixed when the dialog is made, whatever the mode becomes.
    if (create && !m_sensorConfigDialog) {
        // The member is typed by the base class and the mode picks the derived one, which Obtain
        // cannot do because it makes the member's own type.
        if (m_userMode < 2) {
            m_sensorConfigDialog = std::make_shared<SensorConfigNoviceDialog>(this);
        } else {
            m_sensorConfigDialog = std::make_shared<SensorConfigExpertDialog>(this);
        }
    }
    return m_sensorConfigDialog;
}

std::shared_ptr<CalibrationDialog>& TavorinStudio::GetCalibrationDialog(bool create)
{
    return Obtain(m_calibrationDialog, create, this);
}

std::shared_ptr<NodeConfirm>& TavorinStudio::GetNodeConfirmDialog(bool create)
{
    return Obtain(m_nodeConfirmDialog, create, this);
}

std::shared_ptr<ReplayDialog>& TavorinStudio::GetReplayDialog(bool create)
{
    return Obtain(m_replayDialog, create, this);
}

std::shared_ptr<DownloadDialog>& TavorinStudio::GetDownloadDialog(bool create)
{
    return Obtain(m_downloadDialog, create, this);
}

std::shared_ptr<UploadDialog>& TavorinStudio::GetUploadDialog(bool create)
{
    // Uploading needs user mode 2 or higher, and below that OnLoggingUpload ends in the
    // unavailable report.
    return Obtain(m_uploadDialog, create, this, m_userMode > 1);
}

std::shared_ptr<ConvertDialog>& TavorinStudio::GetConvertDialog(bool create)
{
    return Obtain(m_convertDialog, create, this);
}

std::shared_ptr<FillLossDialog>& TavorinStudio::GetFillLossDialog(bool create)
{
    return Obtain(m_fillLossDialog, create, this);
}

std::shared_ptr<PreferencesDialog>& TavorinStudio::GetPreferencesDialog(bool create)
{
    return Obtain(m_preferencesDialog, create, this);
}

std::shared_ptr<LayoutWizardDialog>& TavorinStudio::GetLayoutWizard(bool create)
{
    return Obtain(m_layoutWizard, create, this);
}

std::shared_ptr<AboutDialog>& TavorinStudio::GetAboutDialog(bool create)
{
    return Obtain(m_aboutDialog, create, this);
}

std::shared_ptr<TrackerDialog>& TavorinStudio::GetTrackerDialog(bool create)
{
    return Obtain(m_trackerDialog, create, this);
}

std::shared_ptr<TOFDialog>& TavorinStudio::GetTOFDialog(bool create)
{
    // The setting opens this dialog to lower user modes too. The renderer choice is handed over
    // once, right after the dialog is made, which is why Obtain is not used here.
    if (create && !m_tofDialog && (m_userMode > 1 || m_settings.enableTofDialog)) {
        m_tofDialog = std::make_shared<TOFDialog>(this);
        JournalCall("TOFDialog", "SetHardwareAcceleration", m_settings.graphicsRenderer);
        m_tofDialog->SetHardwareAcceleration(m_settings.graphicsRenderer);
    }
    return m_tofDialog;
}

std::shared_ptr<StatusDialog>& TavorinStudio::GetStatusDialog(bool create)
{
    return Obtain(m_statusDialog, create, this);
}

std::shared_ptr<MapDialog>& TavorinStudio::GetMapDialog(bool create) { return Obtain(m_mapDialog, create, this); }

std::shared_ptr<LoggingDialog>& TavorinStudio::GetLoggingDialog(bool create)
{
    return Obtain(m_loggingDialog, create, this);
}

std::shared_ptr<FirmwareDialog>& TavorinStudio::GetFirmwareDialog(bool create)
{
    return Obtain(m_firmwareDialog, create, this);
}

std::shared_ptr<CSVSettings>& TavorinStudio::GetCSVSettingsDialog(bool create)
{
    return Obtain(m_csvSettingsDialog, create, this);
}

std::shared_ptr<BVHSettings>& TavorinStudio::GetBVHSettingsDialog(bool create)
{
    return Obtain(m_bvhSettingsDialog, create, this);
}

std::shared_ptr<MATSettings>& TavorinStudio::GetMATSettingsDialog(bool create)
{
    return Obtain(m_matSettingsDialog, create, this);
}

std::shared_ptr<V3DSettings>& TavorinStudio::GetV3DSettingsDialog(bool create)
{
    return Obtain(m_v3dSettingsDialog, create, this);
}

std::shared_ptr<TvlogSettings>& TavorinStudio::GetTvlogSettingsDialog(bool create)
{
    return Obtain(m_tvlogSettingsDialog, create, this);
}

std::shared_ptr<ProjectManagerDialog>& TavorinStudio::GetProjectManager(bool create)
{
    // Also held back below user mode 2, so OnProjectManager has to handle an empty pointer.
    return Obtain(m_projectManager, create, this, m_userMode > 1);
}

std::shared_ptr<ServiceDialog>& TavorinStudio::GetServiceDialog(bool create)
{
    // Same limit as the project manager: user mode 2 or higher.
    return Obtain(m_serviceDialog, create, this, m_userMode > 1);
}

std::shared_ptr<SchedulerDialog>& TavorinStudio::GetSchedulerDialog(bool create)
{
    // Same limit again; OnScheduler reports the dialog as unavailable in the lower modes.
    return Obtain(m_schedulerDialog, create, this, m_userMode > 1);
}

std::shared_ptr<IOConfigDialog>& TavorinStudio::GetIOConfigDialog(bool create)
{
    return Obtain(m_ioConfigDialog, create, this);
}

std::shared_ptr<TEDSHandler>& TavorinStudio::GetTEDSHandler(bool create)
{
    return Obtain(m_tedsHandler, create, this);
}

const std::shared_ptr<GuiListener>& TavorinStudio::GetGuiListener()
{
    // There is no create flag, so the first call always makes the listener. The reference is
    // const, which keeps callers from replacing or resetting it.
    if (!m_listener) {
        m_listener = std::make_shared<GuiListener>(this);
    }
    return m_listener;
}

// ---- Menu handlers ----

void TavorinStudio::ShowOrReport(wxTopLevelWindow* dialog, const char* className, const char* handler)
{
    // The getters give null when the dialog is not allowed in this user mode. That case is
    // journalled as absent and reported under the handler's name, so menu entries need no check of
    // their own.
    if (dialog == nullptr) {
        JournalAbsent(className, "ShowOnTop");
        ReportUnavailable(handler);
        return;
    }
    JournalCall(className, "ShowOnTop");
    ShowOnTop(dialog);
}

void TavorinStudio::OnConnectionDialog(wxCommandEvent&)
{
    // The common shape of the handlers below: ask the getter to create the dialog, then let
    // ShowOrReport raise it or report that it is missing.
    ShowOrReport(GetConnectionDialog(true).get(), "ConnectionDialog", "OnConnectionDialog");
}

void TavorinStudio::OnLoggingConfig(wxCommandEvent& event)
{
    const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(true);
    // The two record entries lead straight to their page, 0 for file and 1 for flash, the same
    // numbers OnLogTimerSelect uses. Other ids, and a missing dialog, go on to ShowOrReport.
    if (logging && (event.GetId() == XRCID("menu_file_record_file") || event.GetId() == XRCID("menu_file_record_flash"))) {
        const unsigned page = event.GetId() == XRCID("menu_file_record_flash") ? 1 : 0;
        JournalCall("LoggingDialog", "ShowTab", page);
        logging->ShowTab(page);
        return;
    }
    ShowOrReport(logging.get(), "LoggingDialog", "OnLoggingConfig");
}

void TavorinStudio::OnLoggingDownload(wxCommandEvent&)
{
    ShowOrReport(GetDownloadDialog(true).get(), "DownloadDialog", "OnLoggingDownload");
}

void TavorinStudio::OnLoggingUpload(wxCommandEvent&)
{
    // The getter may refuse by user mode, and the null pointer then turns into a report.
    ShowOrReport(GetUploadDialog(true).get(), "UploadDialog", "OnLoggingUpload");
}

void TavorinStudio::OnLoggingConvert(wxCommandEvent&)
{
    ShowOrReport(GetConvertDialog(true).get(), "ConvertDialog", "OnLoggingConvert");
}

void TavorinStudio::OnLoggingFillLoss(wxCommandEvent&)
{
    ShowOrReport(GetFillLossDialog(true).get(), "FillLossDialog", "OnLoggingFillLoss");
}

void TavorinStudio::OnReplay(wxCommandEvent&)
{
    ShowOrReport(GetReplayDialog(true).get(), "ReplayDialog", "OnReplay");
}

void TavorinStudio::OnSocketDialog(wxCommandEvent&)
{
    const std::shared_ptr<SocketDialog>& socket = GetSocketDialog(true);
    // This dialog is shown and given the focus directly instead of going through ShowOrReport, so
    // the missing case is handled here in the same way.
    if (!socket) {
        JournalAbsent("SocketDialog", "Show");
        ReportUnavailable("OnSocketDialog");
        return;
    }
    JournalCall("SocketDialog", "Show");
    socket->Show(true);
    socket->SetFocus();
}

void TavorinStudio::OnProjectManager(wxCommandEvent&)
{
    const std::shared_ptr<ProjectManagerDialog>& manager = GetProjectManager(true);
    if (!manager) {
        JournalAbsent("ProjectManagerDialog", "ShowModal");
        ReportUnavailable("OnSessionManager");
        return;
    }
    JournalCall("ProjectManagerDialog", "ShowModal");
    // Modal: the handler does not return until the manager is closed, though other events still
    // run in the meantime.
    manager->ShowModal();
}

void TavorinStudio::OnSensorConfig(wxCommandEvent&)
{
    const std::shared_ptr<SensorConfigDialog>& sensors = GetSensorConfigDialog(true);
    if (sensors) {
        // Looked up with find so that an unknown port is not added to the settings; it simply
        // counts as not open.
        const auto state = m_settings.portStates.find(m_serial);
        const bool open = state != m_settings.portStates.end() && state->second == PORT_OPEN;
        JournalCall("SensorConfigDialog", "OnSerialUpdate", m_serial, open, false, false);
        // The dialog gets the current port and its state before it is raised, so it comes up
        // matching the selected connection.
        sensors->OnSerialUpdate(m_serial, open, false, false);
    }
    // The journal uses the base class name for both the novice and the expert dialog.
    ShowOrReport(sensors.get(), "SensorConfigDialog", "OnSensorConfig");
}

void TavorinStudio::OnIOConfig(wxCommandEvent&)
{
    ShowOrReport(GetIOConfigDialog(true).get(), "IOConfigDialog", "OnIOConfig");
}

void TavorinStudio::OnPreferences(wxCommandEvent& event)
{
    const std::shared_ptr<PreferencesDialog>& preferences = GetPreferencesDialog(true);
    // The event's string names the tab to open. An ordinary menu click carries none and just
    // raises the dialog; code that wants a certain page sends the event with a string.
    if (preferences && !event.GetString().empty()) {
        JournalCall("PreferencesDialog", "ShowTab", event.GetString());
        preferences->ShowTab(event.GetString());
        return;
    }
    ShowOrReport(preferences.get(), "PreferencesDialog", "OnPreferences");
}

void TavorinStudio::OnCalibration(wxCommandEvent&)
{
    ShowOrReport(GetCalibrationDialog(true).get(), "CalibrationDialog", "OnCalibration");
}

void TavorinStudio::OnService(wxCommandEvent&)
{
    // Below user mode 2 this ends in a report unless the dialog was made before.
    ShowOrReport(GetServiceDialog(true).get(), "ServiceDialog", "OnService");
}

void TavorinStudio::OnScheduler(wxCommandEvent&)
{
    ShowOrReport(GetSchedulerDialog(true).get(), "SchedulerDialog", "OnScheduler");
}

void TavorinStudio::OnLayoutWizard(wxCommandEvent&)
{
    ShowOrReport(GetLayoutWizard(true).get(), "LayoutWizardDialog", "OnLayoutWizard");
}

void TavorinStudio::OnTracker(wxCommandEvent&)
{
    ShowOrReport(GetTrackerDialog(true).get(), "TrackerDialog", "OnTracker");
}

void TavorinStudio::OnTOFDialog(wxCommandEvent&)
{
    // Refused only when the user mode is below 2 and the setting is off as well.
    ShowOrReport(GetTOFDialog(true).get(), "TOFDialog", "OnTOFDialog");
}

void TavorinStudio::OnMapDialog(wxCommandEvent&)
{
    ShowOrReport(GetMapDialog(true).get(), "MapDialog", "OnMapDialog");
}

void TavorinStudio::OnDetailedStatus(wxCommandEvent&)
{
    ShowOrReport(GetStatusDialog(true).get(), "StatusDialog", "OnDetailedStatus");
}

void TavorinStudio::OnCSVSettings(wxCommandEvent&)
{
    ShowOrReport(GetCSVSettingsDialog(true).get(), "CSVSettings", "OnCSVSettings");
}

void TavorinStudio::OnBVHSettings(wxCommandEvent&)
{
    ShowOrReport(GetBVHSettingsDialog(true).get(), "BVHSettings", "OnBVHSettings");
}

void TavorinStudio::OnMATSettings(wxCommandEvent&)
{
    ShowOrReport(GetMATSettingsDialog(true).get(), "MATSettings", "OnMATSettings");
}

void TavorinStudio::OnV3DSettings(wxCommandEvent&)
{
    ShowOrReport(GetV3DSettingsDialog(true).get(), "V3DSettings", "OnV3DSettings");
}

void TavorinStudio::OnTvlogSettings(wxCommandEvent&)
{
    ShowOrReport(GetTvlogSettingsDialog(true).get(), "TvlogSettings", "OnTvlogSettings");
}

void TavorinStudio::OnFirmware(wxCommandEvent&)
{
    ShowOrReport(GetFirmwareDialog(true).get(), "FirmwareDialog", "OnFirmware");
}

void TavorinStudio::OnAbout(wxCommandEvent&)
{
    ShowOrReport(GetAboutDialog(true).get(), "AboutDialog", "OnAbout");
}

void TavorinStudio::OnCheckUpdates(wxCommandEvent&)
{
    // The update check belongs to the about dialog, so that object is made if needed. This handler
    // does not raise it.
    if (const std::shared_ptr<AboutDialog>& about = GetAboutDialog(true)) {
        JournalCall("AboutDialog", "CheckForUpdates", false);
        about->CheckForUpdates(false);
    } else {
        JournalAbsent("AboutDialog", "CheckForUpdates", false);
        ReportUnavailable("OnCheckUpdates");
    }
}

void TavorinStudio::OnSoftwareWebsite(wxCommandEvent&)
{
    // Again the about dialog does the work, created on demand and not raised here.
    if (const std::shared_ptr<AboutDialog>& about = GetAboutDialog(true)) {
        JournalCall("AboutDialog", "VisitSoftwareWebsite");
        about->VisitSoftwareWebsite();
    } else {
        JournalAbsent("AboutDialog", "VisitSoftwareWebsite");
        ReportUnavailable("OnSoftwareWebsite");
    }
}

void TavorinStudio::OnManual(wxCommandEvent&)
{
    // The manual too is opened through the about dialog, with the same report if it is missing.
    if (const std::shared_ptr<AboutDialog>& about = GetAboutDialog(true)) {
        JournalCall("AboutDialog", "Help");
        about->Help();
    } else {
        JournalAbsent("AboutDialog", "Help");
        ReportUnavailable("OnManual");
    }
}

// ---- Menu editing ----

namespace {

// Gives null for a missing bar as well as an unknown title, so the helpers below can be chained
// without checks in between.
wxMenu* FindTopMenu(wxMenuBar* bar, const wxString& title)
{
    if (bar == nullptr) {
        return nullptr;
    }
    const int index = bar->FindMenu(title);
    return index == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(index));
}

// The sub-menu carried by the item of that name among the menu's own items.
wxMenu* FindSubMenu(wxMenu* menu, const wxString& name)
{
    // XRCID turns the resource name into the numeric id given at load time. FindChildItem looks
    // only at the menu's own items and does not go down into sub-menus.
    wxMenuItem* item = menu != nullptr ? menu->FindChildItem(XRCID(name)) : nullptr;
    return item != nullptr ? item->GetSubMenu() : nullptr;
}

// Missing menus and items are passed over quietly. Plain items are skipped too, because wxWidgets
// does not allow Check on an item that is not checkable.
void CheckIn(wxMenu* menu, const wxString& name, bool check)
{
    wxMenuItem* item = menu != nullptr ? menu->FindChildItem(XRCID(name)) : nullptr;
    if (item != nullptr && item->IsCheckable()) {
        item->Check(check);
    }
}

}  // namespace

void TavorinStudio::MenuRemoveItem(const wxString& title, const wxString& name) const
{
    wxMenuBar* bar = GetMenuBar();
    wxMenu* menu = FindTopMenu(bar, title);
    if (menu == nullptr) {
        return;
    }
    // An empty name means the whole menu. Remove only detaches it from the bar and hands it to the
    // caller, who has to delete it.
    if (name.empty()) {
        delete bar->Remove(static_cast<size_t>(bar->FindMenu(title)));
        return;
    }
    if (wxMenuItem* item = menu->FindChildItem(XRCID(name))) {
        // Destroy deletes the item together with any sub-menu it carries, whereas Remove would
        // leave it to the caller.
        menu->Destroy(item);
    }
}

void TavorinStudio::MenuCheckSubItem(const wxString& title, const wxString& submenu, const wxString& name,
                                     const bool& check) const
{
    wxMenuBar* bar = GetMenuBar();
    if (bar == nullptr) {
        return;
    }
    // Without a sub-menu name the item is searched for in the whole bar at any depth, and the
    // title plays no part. With one, only the direct items of that sub-menu are considered.
    if (submenu.empty()) {
        wxMenuItem* item = bar->FindItem(XRCID(name));
        if (item != nullptr && item->IsCheckable()) {
            item->Check(check);
        }
        return;
    }
    CheckIn(FindSubMenu(FindTopMenu(bar, title), submenu), name, check);
}

void TavorinStudio::MenuAddSeparator(const wxString& title, const wxString& name) const
{
    wxMenu* menu = FindTopMenu(GetMenuBar(), title);
    size_t position = 0;
    // The search also fills in the item's position, and the separator goes there, just above the
    // named item. If the item is not found nothing is inserted.
    if (menu != nullptr && menu->FindChildItem(XRCID(name), &position) != nullptr) {
        menu->InsertSeparator(position);
    }
}

void TavorinStudio::MenuAddFileTypes(const wxString& title, const wxString& submenu)
{
    wxMenu* types = FindSubMenu(FindTopMenu(GetMenuBar(), title), submenu);
    // The entries are only added to a sub-menu that exists; a wrong title or name ends here
    // without any effect.
    if (types == nullptr) {
        return;
    }
    // Ties a file type to its menu text and to the handler that opens its settings dialog.
    struct Entry {
        tavorin::LogFileType type;
        const char* label;
        void (TavorinStudio::*handler)(wxCommandEvent&);
    };
    // The order here is the order in the menu. A new format needs a line in this table along with
    // its handler.
    static const Entry kEntries[] = {
        {tavorin::LOG_FILE_BVH, "BVH Settings", &TavorinStudio::OnBVHSettings},
        {tavorin::LOG_FILE_CSV, "CSV Settings", &TavorinStudio::OnCSVSettings},
        {tavorin::LOG_FILE_MAT, "MAT Settings", &TavorinStudio::OnMATSettings},
        {tavorin::LOG_FILE_V3D, "Visual3D Settings", &TavorinStudio::OnV3DSettings},
        {tavorin::LOG_FILE_TVLOG, "TVLOG Settings", &TavorinStudio::OnTvlogSettings},
    };
    const std::vector<tavorin::LogFileType> supported = GetGuiLibrary().GetSupportedFileTypes();
    for (const Entry& entry : kEntries) {
        // Formats the library does not support get no entry, so the menu may hold fewer items than
        // the table.
        if (std::find(supported.begin(), supported.end(), entry.type) == supported.end()) {
            continue;
        }
        // BVH needs the setting or user mode 2 and higher. In mode 1 with the setting off it is
        // left out even though the library supports it.
        if (entry.type == tavorin::LOG_FILE_BVH && !m_settings.enableBVHformat && m_userMode < 2) {
            continue;
        }
        // wxID_ANY gives the item a new id, and binding that id connects just this item to its
        // handler. Each call appends and binds another set of entries.
        wxMenuItem* item = types->Append(wxID_ANY, entry.label);
        Bind(wxEVT_MENU, entry.handler, this, item->GetId());
    }
}

tavorin::ExistBehaviour TavorinStudio::GetExistSelection(wxChoice* choice)
{
    if (choice != nullptr) {
        const wxString selected = choice->GetStringSelection();
        // The index in the table is the enum value, so "Auto-Number" at index 2 becomes value 2.
        // The table and the enum have to keep the same order.
        for (unsigned value = 0; value < std::size(kExistTexts); ++value) {
            if (selected == kExistTexts[value]) {
                return static_cast<tavorin::ExistBehaviour>(value);
            }
        }
    }
    // Reached for a null control, for no selection, whose text is empty, and for a text that is
    // not in the table. Numbering is the fallback, as it does not overwrite an existing file.
    return tavorin::EXIST_AUTO_NUMBER;
}

void TavorinStudio::SetExistSelection(wxChoice* choice, tavorin::ExistBehaviour value)
{
    // An empty control has no position 0 to fall back on, so it is left as it is.
    if (choice == nullptr || choice->GetCount() == 0) {
        return;
    }
    // The entry is found by its text, with case respected, and not by its value, since a control
    // may list the choices in another order or only some of them. Values beyond the table are
    // treated as not found.
    int position = value < std::size(kExistTexts) ? choice->FindString(kExistTexts[value], true) : wxNOT_FOUND;
    if (position == wxNOT_FOUND || static_cast<unsigned>(position) >= choice->GetCount()) {
        // When the control does not offer the wanted choice its first entry is selected, so
        // reading it back with GetExistSelection can give a different value from the one set.
        position = 0;
    }
    choice->SetSelection(position);
}
