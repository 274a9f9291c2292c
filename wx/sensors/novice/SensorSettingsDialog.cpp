/*
 * Builds the novice sensor settings window from its XRC layout and switches its book between
 * sensor pages that are loaded one by one. A tree item text is mapped through a rule table to a
 * panel name, and `m_panelPages` then tells whether that panel already has a page in the book or
 * must be loaded first. The constructor looks up the placeholders, binds the events, builds the
 * info bar and node list and applies the stored size, in that order. Later size events write the
 * window size back to the shared configuration.
 */
#include "wx/sensors/novice/SensorSettingsDialog.h"

#include <iterator>

#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/collpane.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

struct PanelRule {
    const char* text;
    bool prefix;  // the item text starts with `text`, else it equals it
    const char* panel;
};

// `PanelName` takes the first rule that fits, top to bottom. "Input 3" and "Analog Inputs (All)"
// share AnalogPanel, and "Channel 2" leads to VyraDAQPanel. "Sampling Channels" needs its own
// exact rule because it does not start with "Channel ". A new prefix rule must not stand above a
// more specific text that it also fits.
const PanelRule kPanelRules[] = {
    {"Global", false, "GlobalPanel"},
    {"Accelerometer", true, "AccelPanel"},
    {"Compass", true, "CompassPanel"},
    {"Gyroscope", true, "GyroPanel"},
    {"Barometer", true, "PressurePanel"},
    {"Temperature", true, "TemperaturePanel"},
    {"Analog Inputs (All)", false, "AnalogPanel"},
    {"Input ", true, "AnalogPanel"},
    {"IEPE Voltage", false, "IEPEPanel"},
    {"IMA", false, "IMAPanel"},
    {"RTC", false, "RTCPanel"},
    {"GNSS", false, "GNSSPanel"},
    {"Status", false, "StatusPanel"},
    {"Sampling Channels", false, "ChannelsPanel"},
    {"vyraDAQ", false, "VyraDAQPanel"},
    {"Channel ", true, "VyraDAQPanel"},
    {"Sensor Excitation", false, "PowerManagementPanel"},
    {"Unknown ", true, "UnknownSensorPanel"},
};

// Fallback for a text no rule fits, the empty text included, and the page shown when another panel
// fails to load.
const wxString kEmptyPanel = "EmptyPanel";

// The analog inputs page fills and reads the IEPE page's controls and the
// other way round, so the two are always created together.
wxString PartnerPanel(const wxString& panel)
{
    // An empty result means the panel has no partner.
    if (panel == "AnalogPanel") {
        return "IEPEPanel";
    }
    return panel == "IEPEPanel" ? "AnalogPanel" : "";
}

}  // namespace

SensorConfigNoviceDialog::SensorConfigNoviceDialog(TavorinStudio* mainFrame) : SensorConfigDialog(mainFrame)
{
    // Stays true until the last line of the constructor, so handlers can tell changes made while
    // building from those of the user.
    m_initializing = true;
    TavorinStudio::LoadDialog(this, mainFrame, "SensorSettingsNovice");
    // No native window exists if the layout could not be loaded, and the calls below need one.
    if (GetHandle() == nullptr) {
        // Without its layout the dialog is still a window that can be shown and destroyed.
        Create(mainFrame, wxID_ANY, "Sensor Settings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    }
    TavorinStudioConfig& settings = mainFrame->GetConfig();
    auto* listPlaceholder = dynamic_cast<wxStaticText*>(FindNamed(*this, "sensor_settings_novice_node_list_placeholder"));
    auto* listPanel = dynamic_cast<wxPanel*>(FindNamed(*this, "sensor_settings_novice_node_list_panel"));
    auto* infoPlaceholder = dynamic_cast<wxStaticText*>(
        FindNamed(*this, settings.infobarOnTop ? "sensor_settings_novice_infobar_placeholder_top"
                                          : "sensor_settings_novice_infobar_placeholder_bottom"));
    // Returning here leaves the dialog without event bindings, node list or pages, and
    // `m_initializing` remains true.
    if (listPlaceholder == nullptr || listPanel == nullptr || infoPlaceholder == nullptr) {
        ReportUnavailable("Constructor");
        return;
    }

    Bind(wxEVT_SHOW, &SensorConfigNoviceDialog::OnShow, this);
    Bind(wxEVT_SIZE, &SensorConfigNoviceDialog::OnSize, this);
    // Through the virtual operations, so that a further derived dialog gets the events.
    Bind(
        wxEVT_TREE_SEL_CHANGED,
        [this](wxTreeEvent& event) {
            // The toolkit's own tree selects its hidden root once the selected
            // item is gone: no page, and no choice of the user.
            const auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
            if (tree != nullptr && event.GetItem().IsOk() && event.GetItem() == tree->GetRootItem()) {
                return;
            }
            OnTreeSelect(event);
        },
        XRCID("sensor_settings_novice_tree"));
    Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonApply, this, XRCID("sensor_settings_novice_apply"));
    Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonGet, this, XRCID("sensor_settings_novice_request"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { OnButtonGetAll(event); },
         XRCID("sensor_settings_novice_request_all"));
    Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonRestore, this, XRCID("sensor_settings_novice_restore"));
    Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonRestoreAll, this,
         XRCID("sensor_settings_novice_restore_all"));
    Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonStoreAll, this, XRCID("sensor_settings_novice_store_all"));
    Bind(wxEVT_BUTTON, &SensorConfigNoviceDialog::OnButtonClose, this, XRCID("sensor_settings_novice_close"));
    // Escape acts as a press of the close button, so it runs through `OnButtonClose` as well.
    SetEscapeId(XRCID("sensor_settings_novice_close"));

    InitializeInfoBar(infoPlaceholder);
    InitializeNodeList(listPanel, listPlaceholder);
    // Must follow `InitializeNodeList`, since the binding needs the id of the finished list.
    Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& event) { OnNodeListClicked(event); }, m_nodeList->GetId());
    listPanel->Layout();

    // Creates the common pages up front, the empty one first, without selecting them. The
    // remaining panels are still loaded on first use.
    if (!settings.createDialogsOnUse) {
        for (const char* page :
             {"", "Global", "Accelerometer", "Compass", "Gyroscope", "Barometer", "Temperature", "GNSS", "Status"}) {
            SelectPanel(page, wxEmptyString, true);
        }
    }
    CreateBitmapButtons();
    // Needed here even though `SelectPanel` does the same after a load: with pages created on use,
    // no page has been loaded yet.
    InitializeTooltips();

    // -1 means no stored value. Each direction is judged separately, and `wxSIZE_USE_EXISTING`
    // keeps the current extent for one passed as `wxDefaultCoord`.
    const int width = settings.sensorSettingsNvWidth;
    const int height = settings.sensorSettingsNvHeight;
    SetSize(wxDefaultCoord, wxDefaultCoord, width == -1 ? wxDefaultCoord : TavorinStudio::myFromDIP(this, width),
            height == -1 ? wxDefaultCoord : TavorinStudio::myFromDIP(this, height), wxSIZE_USE_EXISTING);
    Layout();
    m_initializing = false;
}

SensorConfigNoviceDialog::~SensorConfigNoviceDialog() = default;

void SensorConfigNoviceDialog::ReportUnavailable(const char* operation)
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("SensorConfig: ") + operation + " resource unavailable");
}

void SensorConfigNoviceDialog::CreateBitmapButtons()
{
    struct Look {
        const char* button;
        const char* image;
    };
    static const Look kLooks[] = {
        {"sensor_settings_novice_request", "view-refresh"},
        {"sensor_settings_novice_restore", "edit-undo-7-red"},
        {"sensor_settings_novice_request_all", "view-refresh"},
        {"sensor_settings_novice_restore_all", "edit-undo-7-red"},
        {"sensor_settings_novice_store_all", "document-save-5"},
    };
    // All five buttons are looked up before the first one is changed, so a missing button leaves
    // every one as the layout made it.
    wxAnyButton* buttons[std::size(kLooks)] = {};
    for (std::size_t index = 0; index < std::size(kLooks); ++index) {
        buttons[index] = dynamic_cast<wxAnyButton*>(FindNamed(*this, kLooks[index].button));
        if (buttons[index] == nullptr) {
            ReportUnavailable("CreateBitmapButtons");
            return;
        }
    }
    const wxSize size(24, 24);
    for (std::size_t index = 0; index < std::size(kLooks); ++index) {
        const wxBitmapBundle plain = TavorinStudio::GetBitmapBundle(kLooks[index].image, size, false);
        wxAnyButton& button = *buttons[index];
        button.SetBitmapLabel(plain);
        button.SetBitmapPressed(plain);
        button.SetBitmapCurrent(plain);
        button.SetBitmapFocus(plain);
        button.SetBitmapDisabled(TavorinStudio::GetBitmapBundle(kLooks[index].image, size, true));
    }
}

void SensorConfigNoviceDialog::OnShow(wxShowEvent& event)
{
    // Show events also arrive on hiding and on each later showing; only the first showing may fit
    // the size.
    if (!event.IsShown() || !m_firstShow) {
        return;
    }
    m_firstShow = false;
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // One missing extent is enough to fit the window to its pages.
    if (settings.sensorSettingsNvWidth == -1 || settings.sensorSettingsNvHeight == -1) {
        // Once the show is complete, so that the layout's needs are known.
        CallAfter([this] {
            if (auto* book = dynamic_cast<wxBookCtrlBase*>(FindNamed(*this, "sensor_settings_novice_sensors"))) {
                FitToPages(*book);
            }
        });
    }
}

void SensorConfigNoviceDialog::OnSize(wxSizeEvent& event)
{
    // A maximized size is not stored, so the configuration keeps the last normal size.
    if (!IsMaximized()) {
        TavorinStudioConfig& settings = m_mainFrame->GetConfig();
        const wxSize size = TavorinStudio::myToDIP(this, GetSize());
        settings.sensorSettingsNvWidth = size.GetWidth();
        settings.sensorSettingsNvHeight = size.GetHeight();
    }
    // Lets the default size handling, which lays out the contents, still run.
    event.Skip();
}

void SensorConfigNoviceDialog::OnCollapse(wxCollapsiblePaneEvent&)
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(FindNamed(*this, "sensor_settings_novice_sensors"));
    if (book == nullptr) {
        ReportUnavailable("OnCollapse");
        return;
    }
    // An opened or closed pane changes its height, so the page around it has to be arranged again.
    // The book may have no current page.
    if (wxWindow* page = book->GetCurrentPage()) {
        page->Layout();
    }
}

void SensorConfigNoviceDialog::OnDontShowSaveSettings(wxCommandEvent& event)
{
    m_mainFrame->GetConfig().showSaveSettingsInfoMessage = false;
    // The event arrives with the id of its own button, so it is given the hide id before being
    // passed on as a hide request.
    event.SetId(kInfoBarHideId);
    OnHideInfoBar(event);
}

// ---- Page selection ----

wxString SensorConfigNoviceDialog::PanelName(const wxString& page)
{
    for (const PanelRule& rule : kPanelRules) {
        if (rule.prefix ? page.StartsWith(rule.text) : page == rule.text) {
            return rule.panel;
        }
    }
    return kEmptyPanel;
}

bool SensorConfigNoviceDialog::CreatePanel(wxBookCtrlBase& book, const wxString& panel)
{
    // The handlers are bound only after a successful load and once per page, because `SelectPanel`
    // calls this only for panels not yet in `m_panelPages`.
    wxPanel* loaded = AddPanelPage(book, panel);
    if (loaded == nullptr) {
        return false;
    }
    BindPanelHandlers(panel, *loaded);
    return true;
}

void SensorConfigNoviceDialog::SelectPanel(const wxString& page, const wxString&, bool createOnly)
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(FindNamed(*this, "sensor_settings_novice_sensors"));
    if (book == nullptr) {
        ReportUnavailable("SelectPanel");
        return;
    }
    const wxString panel = PanelName(page);
    if (const auto known = m_panelPages.find(panel); known != m_panelPages.end()) {
        const int index = static_cast<int>(known->second);
        // `ChangeSelection` switches without sending page-change events, unlike `SetSelection`.
        if (!createOnly && book->GetSelection() != index) {
            book->ChangeSelection(known->second);
        }
        return;
    }
    if (!CreatePanel(*book, panel)) {
        ReportUnavailable("SelectPanel");
        // Falls back to the empty page by one recursive call. The test against `kEmptyPanel` ends
        // the recursion when that page cannot be loaded either.
        if (!createOnly && panel != kEmptyPanel) {
            SelectPanel(wxEmptyString, wxEmptyString, false);
        }
        return;
    }
    const wxString partner = PartnerPanel(panel);
    // A partner that fails is only logged, and the requested page is still shown. If IEPEPanel
    // failed beside AnalogPanel and is selected later, it is tried again, while the count check
    // keeps AnalogPanel from being added twice.
    if (!partner.empty() && m_panelPages.count(partner) == 0 && !CreatePanel(*book, partner)) {
        ReportUnavailable("SelectPanel");
    }
    InitializeTooltips();
    if (!createOnly) {
        // Relies on the load having entered the page index: for a missing key, `operator[]` would
        // insert 0 and select the first page.
        book->ChangeSelection(m_panelPages[panel]);
    }
}
