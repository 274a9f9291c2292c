/*
 * Builds the expert dialog's window and handles its show, size, close and update events. The
 * constructor loads the layout, finds the placeholders, binds the events and creates the info bar,
 * node list and node menu before it clears m_initializing. The window size makes a round trip
 * through the settings: the constructor applies the stored values, OnSize() writes them back, and
 * OnShow() fits the window to its pages when a stored value is -1. Incoming configurations are
 * passed on to the shared update code, and a switch of the configuration type refills the shown
 * page.
 */
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// One row of the node menu. A null handler marks the row that the constructor binds to
// OnButtonGetAll() through a lambda.
struct MenuEntry {
    const char* text;
    void (SensorConfigExpertDialog::*handler)(wxCommandEvent&);
};

}  // namespace

// The order matters: the placeholders must be found before the info bar and node list are built on
// them, the list must exist before its id is used for bindings, and m_initializing is cleared
// last.
SensorConfigExpertDialog::SensorConfigExpertDialog(TavorinStudio* mainFrame) : SensorConfigDialog(mainFrame)
{
    TavorinStudio::LoadDialog(this, mainFrame, "SensorSettingsExpert");
    if (GetHandle() == nullptr) {
        // Without its layout the dialog is still a window that can be shown and destroyed.
        Create(mainFrame, wxID_ANY, "Sensor Settings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    }
    TavorinStudioConfig& settings = mainFrame->GetConfig();
    auto* listPlaceholder = dynamic_cast<wxStaticText*>(FindNamed(*this, "sensor_settings_node_list_placeholder"));
    auto* listPanel = dynamic_cast<wxPanel*>(FindNamed(*this, "sensor_settings_node_list_panel"));
    // Only the placeholder on the side chosen in the settings is looked up, so the other one may
    // be absent from the layout.
    auto* infoPlaceholder = dynamic_cast<wxStaticText*>(FindNamed(
        *this, settings.infobarOnTop ? "sensor_settings_infobar_placeholder_top" : "sensor_settings_infobar_placeholder_bottom"));
    if (listPlaceholder == nullptr || listPanel == nullptr || infoPlaceholder == nullptr) {
        // m_initializing stays set: the dialog then ignores tree and list events.
        ReportUnavailable("Constructor");
        return;
    }

    Bind(wxEVT_SHOW, &SensorConfigExpertDialog::OnShow, this);
    Bind(wxEVT_SIZE, &SensorConfigExpertDialog::OnSize, this);
    // Through the virtual operations, so that a further derived dialog gets the events.
    Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) { OnTreeSelect(event); }, XRCID("sensor_settings_tree"));
    Bind(wxEVT_BUTTON, &SensorConfigExpertDialog::OnButtonSetAll, this, XRCID("sensor_settings_apply"));
    Bind(wxEVT_BUTTON, &SensorConfigExpertDialog::OnButtonGet, this, XRCID("sensor_settings_node_list_request"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { OnButtonGetAll(event); },
         XRCID("sensor_settings_node_list_request_all"));
    Bind(wxEVT_BUTTON, &SensorConfigExpertDialog::OnButtonClose, this, XRCID("sensor_settings_close"));
    // Makes the Escape key act as a press of the close button, so both ways out run
    // OnButtonClose().
    SetEscapeId(XRCID("sensor_settings_close"));
    Bind(wxEVT_CHECKBOX, &SensorConfigExpertDialog::OnCheckBroadcast, this,
         XRCID("sensor_settings_node_list_broadcast"));

    InitializeInfoBar(infoPlaceholder);
    InitializeNodeList(listPanel, listPlaceholder);
    // Reads the id from the list itself, so InitializeNodeList() has to run first. The three
    // bindings below are limited to this id and ignore events of other lists in the dialog.
    const int listID = m_nodeList->GetId();
    Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& event) { OnNodeListClicked(event); }, listID);
    Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &SensorConfigExpertDialog::OnNodeListRightClicked, this, listID);
    Bind(wxEVT_LIST_COL_RIGHT_CLICK, &SensorConfigExpertDialog::OnNodeListColumnRightClicked, this, listID);
    listPanel->Layout();

    // The handler is run once by hand with an empty event, because no click has yet brought the
    // dialog in line with the broadcast box.
    wxCommandEvent broadcast;
    OnCheckBroadcast(broadcast);

    static const MenuEntry kMenu[] = {
        {"Request selected config", &SensorConfigExpertDialog::OnButtonGet},
        {"Apply selected config", &SensorConfigExpertDialog::OnButtonSet},
        {"Request default config", &SensorConfigExpertDialog::OnButtonGetDefault},
        {"Apply default config", &SensorConfigExpertDialog::OnButtonSetDefault},
        {"Request all configs", nullptr},
    };
    for (const MenuEntry& entry : kMenu) {
        // Each item gets a fresh id, which is what ties its menu event to its own handler in the
        // Bind() calls below.
        const wxMenuItem* item = m_nodeMenu.Append(wxWindow::NewControlId(), entry.text, wxEmptyString, wxITEM_NORMAL);
        if (entry.handler != nullptr) {
            Bind(wxEVT_MENU, entry.handler, this, item->GetId());
        } else {
            Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnButtonGetAll(event); }, item->GetId());
        }
    }

    // Loads these pages up front without turning the book to them. With createDialogsOnUse set
    // this is left out, and a page is loaded when it is first needed.
    if (!settings.createDialogsOnUse) {
        for (const char* label :
             {"", "Global", "Radio", "Accelerometer", "Compass", "Gyroscope", "Barometer", "Temperature", "GNSS",
              "Status"}) {
            SelectPanel(label, wxEmptyString, true);
        }
    }
    // Comes after the preloading, since tooltips can only be set on controls that already exist.
    InitializeTooltips();

    // The stored size is in device-independent pixels and is converted for this window; OnSize()
    // does the reverse.
    SetSize(TavorinStudio::myFromDIP(this, wxSize(settings.sensorSettingsExWidth, settings.sensorSettingsExHeight)));
    Layout();
    // Tree and list events raised by the steps above are ignored up to this point, so new set-up
    // steps belong before this line.
    m_initializing = false;
}

SensorConfigExpertDialog::~SensorConfigExpertDialog() = default;

// Logs at debug level and returns normally, so the caller has to leave its own work itself.
void SensorConfigExpertDialog::ReportUnavailable(const char* operation)
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("SensorConfig: ") + operation + " resource unavailable");
}

// Acts on the first show only; hiding the dialog and showing it again leave the size alone.
void SensorConfigExpertDialog::OnShow(wxShowEvent& event)
{
    if (!event.IsShown() || !m_firstShow) {
        return;
    }
    m_firstShow = false;
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (settings.sensorSettingsExWidth == -1 || settings.sensorSettingsExHeight == -1) {
        // Once the show is complete, so that the layout's needs are known.
        CallAfter([this] {
            // Looked up inside the deferred call, so that it is the book as it exists at that
            // moment. A missing book skips the fitting.
            if (auto* book = dynamic_cast<wxBookCtrlBase*>(FindWindow(XRCID("sensor_settings_sensors")))) {
                FitToPages(*book);
            }
        });
    }
}

void SensorConfigExpertDialog::OnSize(wxSizeEvent& event)
{
    // A maximized size is not stored, so the settings keep the last normal size for the next time
    // the dialog is built.
    if (!IsMaximized()) {
        TavorinStudioConfig& settings = m_mainFrame->GetConfig();
        const wxSize size = TavorinStudio::myToDIP(this, GetSize());
        settings.sensorSettingsExWidth = size.GetWidth();
        settings.sensorSettingsExHeight = size.GetHeight();
    }
    // Lets the default size handling continue, which lays out the controls; without it they would
    // not follow the window.
    event.Skip();
}

void SensorConfigExpertDialog::OnButtonClose(wxCommandEvent&) { SensorConfigDialog::OnButtonClose(); }

// An empty configuration is dropped here, so ConfigUpdate() is not called with a null pointer.
void SensorConfigExpertDialog::OnConfigUpdate(const wxString& port, unsigned nodeID,
                                              const std::shared_ptr<tavorin::TavorinConfig>& config)
{
    if (config) {
        ConfigUpdate(port, nodeID, config);
    }
}

// Passes a marker in place of a real tree event to ask for a refill of the page already shown.
void SensorConfigExpertDialog::OnConfigType(wxCommandEvent&) { OnTreeUpdate(kMarkerPageRefill); }

// Deliberately empty as an override: a store response changes nothing in this dialog.
void SensorConfigExpertDialog::OnStoreConfigResponse(const wxString&, unsigned, bool) {}
