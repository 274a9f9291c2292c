// The map window's side of its page: the address, the web view made on the
// first show, loading and navigation, the one script path, the view choice
// and the panel switches that act on the page.
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include "dll/DebugLog.h"
#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/MapPageText.h"

namespace {

// One name serves three places that must agree: the page's address, the handler registered for the
// web view and the address of a local image.
constexpr const char* kScheme = "wxfs";
// Relative to the resource directory and, equally, to the root of the archive; InitURL appends it
// to either.
constexpr const char* kPage = "leaflet/mapview.html";
// The page posts its messages under this name, and they arrive in OnSetStartCoord.
constexpr const char* kMessageHandler = "wx_msg";

// In the order of wxWebViewNavigationError, because OnError uses the event's number as the index.
const char* const kErrorNames[] = {"wxWEBVIEW_NAV_ERR_CONNECTION",     "wxWEBVIEW_NAV_ERR_CERTIFICATE",
                                   "wxWEBVIEW_NAV_ERR_AUTH",           "wxWEBVIEW_NAV_ERR_SECURITY",
                                   "wxWEBVIEW_NAV_ERR_NOT_FOUND",      "wxWEBVIEW_NAV_ERR_REQUEST",
                                   "wxWEBVIEW_NAV_ERR_USER_CANCELLED", "wxWEBVIEW_NAV_ERR_OTHER"};

// Spells the value as a JavaScript literal for the scripts built below.
const char* BoolText(bool value) { return value ? "true" : "false"; }

}  // namespace

void MapDialog::InitURL()
{
    wxFileName directory = wxFileName::DirName(TavorinStudio::GetResourceDir());
    directory.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    wxString base = directory.GetFullPath();
    if (!wxFileName::FileExists(base + kPage)) {
        // The ;protocol=zip suffix is how wxWidgets' archive handler is told to look inside a
        // file.
        base += "tavorin.xrs;protocol=zip/";
    }
    base.Replace("\\", "/");
    m_pageUrl = wxString::Format("%s:///%s%s", kScheme, base, kPage);
}

bool MapDialog::IsServed(const wxString& address) const
{
    // The configuration is read at each request, so a newly applied image source counts without
    // registering the handler again.
    return IsPageFileAllowed(address, TavorinStudio::GetResourceDir(), m_mainFrame->GetConfig().mapImageSource);
}

// Creates the web view when the window first appears and not in the constructor. The flag is
// cleared before anything can fail, so there is a single attempt. The event is skipped in every
// case to let the default handling go on.
void MapDialog::OnShow(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown() || !m_firstShow) {
        return;
    }
    m_firstShow = false;
    auto* panel = FindControl<wxPanel>(this, "map_webview_panel");
    if (panel == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: OnShow resource unavailable");
        return;
    }
    // WEBKIT_DISABLE_DMABUF_RENDERER is set by the application before any thread starts.
    m_webView = CreateMapWebView();
    m_webViewWindow = m_webView->Create(panel);
    if (m_webViewWindow == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "MapDialog: the web view could not be created");
        // Leaves both the view and its window pointer null, the state the other methods test for
        // before they use the view.
        m_webView.reset();
        return;
    }
    // Has to precede LoadURL, since the page's own address already uses this scheme.
    m_webView->RegisterArchiveHandler(kScheme, [this](const wxString& address) { return IsServed(address); });
    m_webView->LoadURL(m_pageUrl);
    m_webView->EnableContextMenu(false);
    // Binding with the view's id keeps these handlers to events of this one view.
    const int id = m_webViewWindow->GetId();
    Bind(wxEVT_WEBVIEW_NAVIGATING, &MapDialog::OnNavigationRequest, this, id);
    Bind(wxEVT_WEBVIEW_LOADED, &MapDialog::OnPageLoaded, this, id);
    Bind(wxEVT_WEBVIEW_ERROR, &MapDialog::OnError, this, id);
    Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, &MapDialog::OnScriptResult, this, id);
    m_webView->AddScriptMessageHandler(kMessageHandler);
    Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &MapDialog::OnSetStartCoord, this, id);
    wxWebViewEvent created;
    OnWebViewCreated(created);
    if (panel->GetSizer() == nullptr) {
        // The panel may come without a sizer, and the view needs one to fill the panel and follow
        // its size.
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    panel->GetSizer()->Add(m_webViewWindow, 1, wxEXPAND, 0);
    panel->Layout();
}

void MapDialog::OnWebViewCreated(wxWebViewEvent&)
{
    if (!m_webView) {
        return;
    }
    // Puts the program's name and version in front of the agent text the view already has. A
    // second call would add the prefix again; OnShow calls it once per view.
    m_webView->SetUserAgent("TavorinStudio/" + wxString(GetGuiLibrary().GetLibraryVersion()) + " " +
                            m_webView->GetUserAgent());
}

void MapDialog::OnPageLoaded(wxWebViewEvent& event)
{
    // The view first reports its own start page.
    if (event.GetURL() != m_pageUrl) {
        return;
    }
    // From here on RunJavaScript lets scripts through, so this must be set before OnMapSelection
    // starts to build the page's content.
    m_pageLoaded = true;
    // Deferred so that the scripts start after the view's own load event has returned.
    CallAfter([this] {
        wxCommandEvent noEvent;
        OnMapSelection(noEvent);
    });
}

// Once the page is loaded, movement within it by a # fragment passes, and any other target is
// vetoed. While m_pageLoaded is false nothing is vetoed, which lets the first load and a reload
// through.
void MapDialog::OnNavigationRequest(wxWebViewEvent& event)
{
    const wxString url = event.GetURL();
    if (url.BeforeFirst('#') == m_pageUrl || !m_pageLoaded) {
        return;
    }
    event.Veto();
    // Only web addresses leave the page, and only for the desktop browser.
    const wxString scheme = url.BeforeFirst(':').Lower();
    // BeforeFirst returns the whole text when there is no colon, so a bare "http" would pass the
    // comparison without the first test. The scheme was lowered beforehand, so HTTPS: matches too,
    // whereas mailto: ends in the log.
    if (url.Contains(":") && (scheme == "http" || scheme == "https")) {
        if (m_webView) {
            m_webView->OpenInBrowser(url);
        }
        return;
    }
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: navigation refused: " + url);
}

void MapDialog::OnError(wxWebViewEvent& event)
{
    const int number = event.GetInt();
    // A number outside the table gives an empty name instead of reading past its end: 4 yields the
    // NOT_FOUND entry, 8 an empty text.
    const bool known = number >= 0 && number < static_cast<int>(std::size(kErrorNames));
    const wxString name = known ? kErrorNames[number] : "";
    m_mainFrame->AddLog(LOGLEVEL_ERROR,
                        wxString::Format("Error; url='%s', error='%s (%s)'", event.GetURL(), name, event.GetString()));
}

// Scripts run asynchronously, so a failure shows up here and not at the RunJavaScript call.
// Results of successful scripts are dropped.
void MapDialog::OnScriptResult(wxWebViewEvent& event)
{
    if (event.IsError()) {
        TAVORIN_LOG(0, L"MapDialog: script failed: " << event.GetString().ToStdWstring());
    }
}

void MapDialog::OnReload(wxCommandEvent&)
{
    // Cleared before loading so that scripts are held back until OnPageLoaded sets it again, which
    // also has the view rebuilt through OnMapSelection.
    m_pageLoaded = false;
    if (m_webView) {
        m_webView->LoadURL(m_pageUrl);
    }
}

void MapDialog::RunJavaScript(const wxString& script)
{
    // Before the page has loaded nothing is lost: every load rebuilds the page's state.
    if (script.empty() || !m_pageLoaded || !m_webView) {
        return;
    }
    m_webView->RunScriptAsync(script);
}

// Besides the radio buttons, OnApply and OnPageLoaded call this to bring the page up to date. The
// radio buttons decide the view; if none is set, the stored selection stays.
void MapDialog::OnMapSelection(wxCommandEvent& event)
{
    wxRadioButton* views[4] = {FindControl<wxRadioButton>(this, "map_view_map"),
                               FindControl<wxRadioButton>(this, "map_view_image"),
                               FindControl<wxRadioButton>(this, "map_view_plot_gps"),
                               FindControl<wxRadioButton>(this, "map_view_plot_pdr")};
    auto* book = FindControl<wxSimplebook>(this, "map_panels");
    if (views[0] == nullptr || views[1] == nullptr || views[2] == nullptr || views[3] == nullptr ||
        book == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: OnMapSelection resource unavailable");
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    for (int index = 0; index < 4; ++index) {
        if (views[index]->GetValue()) {
            settings.mapSelection = index;
            break;
        }
    }
    if (settings.mapSelection == 2 || settings.mapSelection == 3) {
        // The book has three pages for four views: map and image share page 0, view 2 is on page 1
        // and view 3 on page 2. ChangeSelection switches without sending page events.
        book->ChangeSelection(settings.mapSelection == 2 ? 1 : 2);
        FitLayers();
        // The plot views need nothing from the web page, so its setup is left until map or image
        // is chosen.
        return;
    }
    const bool expert = m_mainFrame->GetUserMode() >= 2;
    RunJavaScript(wxString::Format("enableContextMenu(%s);", BoolText(expert)));
    book->ChangeSelection(0);
    if (settings.mapSelection == 0) {
        // User mode 2 and above gets both layer groups whatever the configuration says; below that
        // each follows its own setting.
        const bool openStreetMap = expert || settings.mapShowOpenStreetMapHDLayers;
        const bool google = expert || settings.mapShowGoogleMapsLayers;
        RunJavaScript(wxString::Format("enableLayers(%s, %s);", BoolText(openStreetMap), BoolText(google)));
        RunJavaScript("initMap();");
    } else {
        wxString source = settings.mapImageSource;
        if (wxFileName::FileExists(source)) {
            source.Replace("\\", "/");
            source = wxString::Format("%s:///%s", kScheme, source);
        }
        using studio::map::FixedNumber;
        // Each pair has Y before X, the reverse of the settings panel: with 0;5;30;20 in the field
        // the pairs hold 5, 0 and 20, 30.
        const wxString bounds =
            wxString::Format("[[%s, %s], [%s, %s]]", FixedNumber(settings.mapImgBoundsY1),
                             FixedNumber(settings.mapImgBoundsX1), FixedNumber(settings.mapImgBoundsY2),
                             FixedNumber(settings.mapImgBoundsX2));
        // The source ends up between single quotes in the script, where a raw quote or backslash
        // would be read as syntax, so keep it going through ScriptStringText.
        RunJavaScript(wxString::Format("initImage(%s, '%s');", bounds, studio::map::ScriptStringText(source)));
    }
    // Must follow initMap or initImage, which prepare the view the tracks are drawn on.
    RedrawTracks();
    // The tracks are fitted once, on the first map or image view; later changes leave the user's
    // section of the map alone. A plot view returns earlier and does not use this up.
    if (m_fitOnFirstView) {
        OnFitTracks(event);
        m_fitOnFirstView = false;
    }
}

// Takes a position sent by the page as the PDR start point. The world map uses the parts as they
// come with 6 decimals; for the image they are swapped and get 2, so the parts 7 and 3 become 3;7.
void MapDialog::OnSetStartCoord(wxWebViewEvent& event)
{
    auto* mapStart = FindControl<wxTextCtrl>(this, "map_start_coord");
    auto* imageStart = FindControl<wxTextCtrl>(this, "map_img_start_coord");
    if (mapStart == nullptr || imageStart == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: OnSetStartCoord resource unavailable");
        return;
    }
    wxString first;
    wxString second;
    studio::map::SplitPosition(event.GetString(), first, second);
    const bool worldMap = m_mainFrame->GetConfig().mapSelection == 0;
    const unsigned decimals = worldMap ? 6 : 2;
    first = studio::map::CutDecimals(first, decimals);
    second = studio::map::CutDecimals(second, decimals);
    if (worldMap) {
        mapStart->SetValue(first + ";" + second);
    } else {
        imageStart->SetValue(second + ";" + first);
    }
    wxCommandEvent noEvent;
    // Applies the whole panel, so edits still waiting in the other fields are stored along with
    // the position.
    OnApply(noEvent);
}

void MapDialog::OnPdrGpsCheckBox(wxCommandEvent&)
{
    auto* showPdr = FindControl<wxCheckBox>(this, "map_show_pdr");
    auto* showGps = FindControl<wxCheckBox>(this, "map_show_gps");
    auto* showPdrMarkers = FindControl<wxCheckBox>(this, "map_show_pdr_markers");
    auto* showGpsMarkers = FindControl<wxCheckBox>(this, "map_show_gps_markers");
    if (showPdr == nullptr || showGps == nullptr || showPdrMarkers == nullptr || showGpsMarkers == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: OnPdrGpsCheckBox resource unavailable");
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    settings.mapShowPDRtracks = showPdr->GetValue();
    settings.mapShowGPStracks = showGps->GetValue();
    settings.mapShowPDRmarkers = showPdrMarkers->GetValue();
    settings.mapShowGPSmarkers = showGpsMarkers->GetValue();
    // The old drawing has to go first, since RedrawTracks then draws again under the new switches.
    RunJavaScript("clearTracks();");
    RedrawTracks();
}

void MapDialog::OnGPSFilter(wxCommandEvent& event)
{
    // With nothing selected the event carries -1, which would turn into a huge number in the
    // unsigned setting; max makes it 0.
    m_mainFrame->GetConfig().mapShowGPSFilter = static_cast<std::uint32_t>(std::max(event.GetInt(), 0));
}

void MapDialog::OnAutoFitGPSTrack(wxCommandEvent& event)
{
    m_mainFrame->GetConfig().mapAutoFitTrack = event.GetInt() != 0;
    // Switching in either direction resets the time of the last fit and marks both kinds of data
    // as new.
    m_lastAutoFit = 0;
    m_newGnss = true;
    m_newSteps = true;
}

void MapDialog::OnBrowseImage(wxCommandEvent&)
{
    auto* sourceField = FindControl<wxTextCtrl>(this, "map_img_src");
    if (sourceField == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: OnBrowseImage resource unavailable");
        return;
    }
    wxFileName name(sourceField->GetValue());
    // A file that is gone but whose folder remains still gives the chooser its starting folder.
    // When both are missing, the name is cleared and the chooser starts without one.
    if (!name.FileExists() && !name.DirExists()) {
        name.Clear();
    }
    wxFileDialog chooser(this, "Open file...", name.GetPath(), name.GetFullName(), "All Files (*.*)|*.*",
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    SetFilterIndexFromName(chooser, name.GetFullName());
    if (chooser.ShowModal() == wxID_OK) {
        // Changes the text field alone; the setting and the page follow when OnApply runs.
        sourceField->SetValue(chooser.GetPath());
        sourceField->SetBackgroundColour(wxNullColour);
    }
    Refresh();
}
