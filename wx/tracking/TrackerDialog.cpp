/*
 * Runs the tracker window: it shows node orientations in an OpenGL pane and keeps the node list,
 * view, zoom and window place. The pane exists only from the first show on, and on Wayland only
 * while shown, so the controls and the configuration hold the lasting state and Init replays it
 * into the pane. AddSample feeds the pane, while Update asks for a redraw and lets one later
 * sample rewrite the angle text. Some handlers double as refresh functions and are called with
 * made-up events. Entry k of the node choice stands for m_nodeIDs[k].
 */
#include "wx/tracking/TrackerDialog.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/glcanvas.h>
#include <wx/panel.h>
#include <wx/rearrangectrl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/WindowPlacement.h"
#include "wx/app/WindowRules.h"
#include "wx/controls/GlPane.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// Eye distance exp((max - value) * k + c): 2.3 at the slider's top end, 30
// one hundred steps below, growing geometrically in between.
constexpr double kZoomSlope = 0.025682882587270518;
constexpr double kZoomOffset = 0.8329091229351039;
constexpr int kDegreeSign = 176;

// Built on the first call, so it can be used whatever the order in which static objects are set
// up. Empty means that the real display is asked.
TrackerDialog::DisplayServerTest& WaylandTest()
{
    static TrackerDialog::DisplayServerTest test;
    return test;
}

TrackerDialog::PixelFormatTest& PixelFormatCheck()
{
    static TrackerDialog::PixelFormatTest test;
    return test;
}

bool IsWayland()
{
    if (WaylandTest()) {
        return WaylandTest()();
    }
    return wxGetDisplayInfo().type == wxDisplayWayland;
}

bool IsPixelFormatSupported(const wxGLAttributes& attributes)
{
    if (PixelFormatCheck()) {
        return PixelFormatCheck()(attributes);
    }
    return wxGLCanvas::IsDisplaySupported(attributes);
}

bool ViewByName(const wxString& name, TrackerViews_t& view)
{
    // Counts through the enum, so its values must run without a gap from the first view to the
    // last. On failure `view` keeps the caller's value.
    for (int each = TRACKER_VIEW_NORMAL; each <= TRACKER_VIEW_BODY; ++each) {
        if (name == GetTrackerViewName(static_cast<TrackerViews_t>(each))) {
            view = static_cast<TrackerViews_t>(each);
            return true;
        }
    }
    return false;
}

}  // namespace

// Hands back the replaced test, so that a caller can restore it later; passing an empty one brings
// back the toolkit's answer.
TrackerDialog::DisplayServerTest TrackerDialog::SetWaylandTest(DisplayServerTest test)
{
    DisplayServerTest previous = std::move(WaylandTest());
    WaylandTest() = std::move(test);
    return previous;
}

TrackerDialog::PixelFormatTest TrackerDialog::SetPixelFormatTest(PixelFormatTest test)
{
    PixelFormatTest previous = std::move(PixelFormatCheck());
    PixelFormatCheck() = std::move(test);
    return previous;
}

TrackerDialog::TrackerDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    TavorinStudio::LoadDialog(this, mainFrame, "Tracker");
    auto* viewChoice = FindControl<wxChoice>(this, "tracker_view");
    auto* angles = FindControl<wxStaticText>(this, "tracker_angles");
    auto* zoom = FindControl<wxSlider>(this, "tracker_zoom");
    // Without these controls no handler gets bound, so showing the dialog creates no pane.
    if (viewChoice == nullptr || angles == nullptr || zoom == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "TrackerDialog: Constructor resource unavailable");
        return;
    }
    Bind(wxEVT_SHOW, &TrackerDialog::OnShow, this);
    Bind(wxEVT_CLOSE_WINDOW, &TrackerDialog::OnClose, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &TrackerDialog::OnSysColourChanged, this);
    Bind(wxEVT_BUTTON, &TrackerDialog::OnButtonReset, this, XRCID("tracker_button_reset"));
    Bind(wxEVT_BUTTON, &TrackerDialog::OnButtonClose, this, XRCID("tracker_button_close"));
    SetEscapeId(XRCID("tracker_button_close"));
    Bind(wxEVT_BUTTON, &TrackerDialog::OnButtonOrder, this, XRCID("tracker_button_order"));
    Bind(wxEVT_CHOICE, &TrackerDialog::OnChangeNode, this, XRCID("tracker_node"));
    Bind(wxEVT_CHOICE, &TrackerDialog::OnChangeView, this, XRCID("tracker_view"));
    Bind(wxEVT_SLIDER, &TrackerDialog::OnSliderZoom, this, XRCID("tracker_zoom"));

    viewChoice->Clear();
    for (int view = TRACKER_VIEW_NORMAL; view <= TRACKER_VIEW_BODY; ++view) {
        viewChoice->Append(GetTrackerViewName(static_cast<TrackerViews_t>(view)));
    }
    // The enum value serves as the list position, which relies on TRACKER_VIEW_NORMAL being 0.
    // Deleting entries below can break that match, so later code selects by name.
    viewChoice->SetSelection(TRACKER_VIEW_MODEL);
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // ViewByName knows the names of deleted entries too, so a stored expert view must be replaced
    // here or OnChangeView would still apply it.
    if (m_mainFrame->GetUserMode() < 2) {
        if (settings.trackerView == "Body" || settings.trackerView == "AlongSide") {
            settings.trackerView = "Model";
        }
        for (const char* expertOnly : {"Body", "AlongSide"}) {
            // Looked up anew for each name, because a deletion shifts the entries behind it.
            const int entry = viewChoice->FindString(expertOnly, true);
            if (entry != wxNOT_FOUND) {
                viewChoice->Delete(static_cast<unsigned>(entry));
            }
        }
    }
    wxFont font = angles->GetFont();
    font.SetPointSize(12);
    angles->SetFont(font);
    angles->Hide();
    if (settings.trackerView.empty()) {
        settings.trackerView = "Model";
    }
    // These direct calls set up the order button and the choice before any pane exists.
    // OnChangeNode ignores its event; OnChangeView reads the view name from it.
    wxCommandEvent noNode(wxEVT_CHOICE);
    OnChangeNode(noNode);
    wxCommandEvent storedView(wxEVT_CHOICE);
    storedView.SetString(settings.trackerView);
    OnChangeView(storedView);
    // There is no pane to zoom yet: Init turns the slider value into an eye distance on show.
    zoom->SetValue(static_cast<int>(settings.trackerZoom));
    Move(settings.trackerX, settings.trackerY);
    if (settings.trackerX != -1 || settings.trackerY != -1) {
        KeepOwnPlace(*this);
    }
    SetSize(TavorinStudio::myFromDIP(this, wxSize(settings.trackerWidth, settings.trackerHeight)));
    GrowToBestSize(this);
    Layout();
    InitializeTooltips();
}

TrackerDialog::~TrackerDialog() = default;

void TrackerDialog::InitializeTooltips()
{
    wxWindow* node = FindWindow("tracker_node");
    wxWindow* view = FindWindow("tracker_view");
    wxWindow* reset = FindWindow("tracker_button_reset");
    wxWindow* close = FindWindow("tracker_button_close");
    if (node == nullptr || view == nullptr || reset == nullptr || close == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "TrackerDialog: InitializeTooltips resource unavailable");
        return;
    }
    node->SetToolTip("Select the node(s) for which to show the tracker.");
    view->SetToolTip("Select which type of tracker to show.");
    reset->SetToolTip("Reset the orientation algorithms to their initial orientation.");
    close->SetToolTip("Close the tracker.");
}

void TrackerDialog::OnShow(wxShowEvent& event)
{
    event.Skip();
    if (event.IsShown()) {
        Init();
    } else if (m_glPane != nullptr && IsWayland()) {
        // On Wayland a hidden window loses its surface: the view is made anew on show.
        m_glPane->Destroy();
        // Cleared so that the other methods skip the pane and Init makes a new one. Destroying the
        // window has also taken it out of the panel's sizer.
        m_glPane = nullptr;
    }
}

void TrackerDialog::Init()
{
    auto* panel = FindControl<wxPanel>(this, "tracker_panel");
    if (panel == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "TrackerDialog: Init resource unavailable");
        return;
    }
    // A pane that survived hiding is kept. When CreateView fails the pointer stays null, the calls
    // below cope with that, and the next show tries again.
    if (m_glPane == nullptr) {
        CreateView(panel);
    }
    wxCommandEvent noMove(wxEVT_SLIDER);
    OnSliderZoom(noMove);
    // UpdateNodeID passes m_nodeIDs on to UpdateNodeList, so the loop walks a copy that cannot
    // change beneath it.
    const std::vector<unsigned> nodes = m_nodeIDs;
    for (const unsigned node : nodes) {
        UpdateNodeID(static_cast<int>(node));
    }
    UpdateSettings();
    // The view is made only on show, and it asks for room of its own.
    Layout();
    GrowToBestSize(this);
}

void TrackerDialog::CreateView(wxWindow* panel)
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().Defaults().EndList();
    bool supported = IsPixelFormatSupported(attributes);
    if (!supported) {
        // Reset drops the first list with its end mark; otherwise the second set would be appended
        // behind that mark and go unread.
        attributes.Reset();
        attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
        supported = IsPixelFormatSupported(attributes);
    }
    if (!supported) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to create OpenGL context for tracker.");
        return;
    }
    m_glPane = new BasicGLPane(panel, attributes);
    // The view has no size of its own; this much shows a body or a model.
    m_glPane->SetMinSize(TavorinStudio::myFromDIP(this, wxSize(320, 240)));
    // The sizer outlives a destroyed pane, so it is made once and reused for the next.
    if (panel->GetSizer() == nullptr) {
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    panel->GetSizer()->Add(m_glPane, 1, wxEXPAND, 0);
    panel->Layout();
}

void TrackerDialog::OnSliderZoom(wxCommandEvent&)
{
    auto* zoom = FindControl<wxSlider>(this, "tracker_zoom");
    if (zoom == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "OnSliderZoom resource unavailable");
        return;
    }
    // Clamped because the setting is unsigned. It is stored even without a pane; Init reads the
    // slider again on show.
    m_mainFrame->GetConfig().trackerZoom = static_cast<std::uint32_t>(std::max(zoom->GetValue(), 0));
    if (m_glPane != nullptr) {
        // Fifty steps below the top give exp(50 * 0.02568 + 0.8329), about 8.3, and each step down
        // moves the eye away by about 2.6 percent.
        const double steps = static_cast<double>(zoom->GetMax() - zoom->GetValue());
        m_glPane->SetLookAtEyeZ(std::exp(steps * kZoomSlope + kZoomOffset));
    }
}

void TrackerDialog::UpdateSettings()
{
    if (m_glPane == nullptr) {
        return;
    }
    auto* viewChoice = FindControl<wxChoice>(this, "tracker_view");
    auto* angles = FindControl<wxStaticText>(this, "tracker_angles");
    if (viewChoice == nullptr || angles == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "TrackerDialog: UpdateSettings resource unavailable");
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    angles->Show(settings.showTrackerAngles);
    m_glPane->UpdateSettings(settings.showTrackerNodes, settings.showTrackerFrame, settings.showTrackerAxes,
                             settings.showTrackerCustomObj ? settings.trackerObjName : wxString(),
                             settings.trackerScaleFactor);
    wxCommandEvent selected(wxEVT_CHOICE);
    selected.SetString(viewChoice->GetStringSelection());
    OnChangeView(selected);
    // Sends device info and colours to the pane again. Each update also goes through OnChangeNode,
    // which empties the angle text until a later sample rewrites it.
    const std::vector<unsigned> nodes = m_nodeIDs;
    for (const unsigned node : nodes) {
        UpdateNodeID(static_cast<int>(node));
    }
    Layout();
}

void TrackerDialog::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    UpdateSettings();
    event.Skip();
}

void TrackerDialog::AddSample(unsigned node, const tavorin::Sample& sample)
{
    auto* angles = FindControl<wxStaticText>(this, "tracker_angles");
    if (angles == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "TrackerDialog: UpdateNode resource unavailable");
        return;
    }
    if (m_glPane == nullptr) {
        return;
    }
    m_glPane->AddSample(node, sample);
    unsigned selected = GetNodeID();
    // Without orientation support the selection does not count, so any node's sample may write the
    // text.
    if (!GetGuiLibrary().OrientationIsEnabled()) {
        selected = 0;
    }
    if (!m_mainFrame->GetConfig().showTrackerAngles) {
        if (angles->IsShown()) {
            angles->Hide();
            Layout();
        }
        return;
    }
    // With the whole list selected, the text shows for up to two entries. The first may be a
    // gateway labelled "All", so two entries can mean a gateway and one further node.
    const bool visible = m_nodeIDs.size() <= 2 || selected != 0;
    // At most one rewrite follows each Update, and a selected node accepts only its own samples.
    const bool rewrite = m_refreshAngles && visible && (selected == 0 || selected == node);
    const bool visibilityChanged = angles->IsShown() != visible;
    if (visibilityChanged) {
        angles->Show(visible);
    }
    if (!rewrite) {
        if (visibilityChanged) {
            Layout();
        }
        return;
    }
    // With all nodes selected, the first sample after each update decides whose angles show.
    m_refreshAngles = false;
    const bool wasEmpty = angles->GetLabel().empty();
    // A sample without Euler angles has still used up the refresh, so the old text stays until a
    // sample after the next Update.
    if (sample.eulerValid) {
        angles->SetLabel(wxString::Format("roll: %1$.2f%4$c  pitch: %2$.2f%4$c  yaw: %3$.2f%4$c", sample.euler[0],
                                          sample.euler[1], sample.euler[2], wxUniChar(kDegreeSign)));
    }
    // Laid out only when the text appears or is first written.
    if (visibilityChanged || wasEmpty) {
        Layout();
    }
}

void TrackerDialog::Update()
{
    // The angle text is rewritten no more often than this method is called, however fast samples
    // arrive.
    m_refreshAngles = true;
    if (m_glPane != nullptr) {
        m_glPane->Refresh(true);
    }
}

void TrackerDialog::OnSerialUpdate(const wxString& port, bool, bool refreshNodes, bool)
{
    if (refreshNodes && port == m_mainFrame->GetSerial()) {
        UpdateNodeID(-1);
    }
}

void TrackerDialog::OnNodeUpdate(const wxString& port, int node, bool removed)
{
    if (port != m_mainFrame->GetSerial()) {
        return;
    }
    // A negative number names no single node, so it goes to UpdateNodeID even when `removed` is
    // set.
    if (node >= 0 && removed) {
        RemoveNodeID(static_cast<unsigned>(node));
    } else {
        UpdateNodeID(node);
    }
}

void TrackerDialog::UpdateNodeID(int node)
{
    auto* choice = FindControl<wxChoice>(this, "tracker_node");
    if (choice == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "TrackerDialog: UpdateNodeID resource unavailable");
        return;
    }
    // Only the placeholder "All" can be there.
    if (m_nodeIDs.empty()) {
        choice->Clear();
    }
    const wxString port = m_mainFrame->GetSerial();
    if (m_glPane != nullptr) {
        if (node == -1) {
            m_glPane->ClearNodeIDs();
        } else if (node >= 0) {
            const auto addressingID = static_cast<unsigned>(node);
            m_glPane->UpdateNode(addressingID, m_mainFrame->GetDeviceInfo(port, addressingID),
                                 m_mainFrame->GetNodeColour(addressingID));
        }
    }
    m_mainFrame->UpdateNodeList(choice, m_nodeIDs, node, port);
    if (!m_nodeIDs.empty() && m_mainFrame->GetDeviceInfo(port, m_nodeIDs.front()).IsGateway(true)) {
        choice->SetString(0, "All");
    }
    // Keeps one entry selected when there are no nodes. The next call clears this placeholder,
    // which has no counterpart in m_nodeIDs.
    if (m_nodeIDs.empty()) {
        choice->SetSelection(choice->Append("All"));
    }
    wxCommandEvent noNode(wxEVT_CHOICE);
    // The list may have moved the selection, so the pane, angle text and order button are brought
    // in line.
    OnChangeNode(noNode);
}

void TrackerDialog::RemoveNodeID(unsigned node)
{
    auto* choice = FindControl<wxChoice>(this, "tracker_node");
    if (choice == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "TrackerDialog: RemoveNodeID resource unavailable");
        return;
    }
    const auto found = std::find(m_nodeIDs.begin(), m_nodeIDs.end(), node);
    if (found == m_nodeIDs.end()) {
        return;
    }
    // One position serves both lists, and both must lose the entry; otherwise GetNodeID would
    // return the wrong node for later entries.
    const auto entry = static_cast<unsigned>(found - m_nodeIDs.begin());
    if (entry < choice->GetCount()) {
        choice->Delete(entry);
    }
    m_nodeIDs.erase(found);
}

unsigned TrackerDialog::GetNodeID()
{
    auto* choice = FindControl<wxChoice>(this, "tracker_node");
    if (choice == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "TrackerDialog: GetNodeID resource unavailable");
        return 0;
    }
    const int selection = choice->GetSelection();
    if (selection == wxNOT_FOUND) {
        return 0;
    }
    // Entry 0 stands for all nodes only when there are several.
    if (selection == 0 && m_nodeIDs.size() >= 2) {
        return 0;
    }
    const auto entry = static_cast<std::size_t>(selection);
    return entry < m_nodeIDs.size() ? m_nodeIDs[entry] : 0;
}

// Both change handlers call this, often with nothing to change, so the layout runs only when the
// button appears or disappears.
void TrackerDialog::ShowOrderButton(wxWindow* button, bool shown)
{
    if (button->IsShown() != shown) {
        button->Show(shown);
        Layout();
    }
}

void TrackerDialog::OnChangeNode(wxCommandEvent&)
{
    auto* angles = FindControl<wxStaticText>(this, "tracker_angles");
    wxWindow* order = FindWindow("tracker_button_order");
    if (angles == nullptr || order == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "TrackerDialog: OnChangeNode resource unavailable");
        return;
    }
    const unsigned id = GetNodeID();
    if (m_glPane != nullptr) {
        m_glPane->SetSelectedNode(id);
    }
    // The empty label makes AddSample lay the dialog out again when it next writes the text.
    angles->SetLabel(wxString());
    // Ordering is offered for all nodes together and not in the Body view. OnChangeView applies
    // the same rule, so change both together.
    ShowOrderButton(order, id == 0 && m_mainFrame->GetConfig().trackerView != "Body");
    Refresh();
}

void TrackerDialog::OnChangeView(wxCommandEvent& event)
{
    auto* viewChoice = FindControl<wxChoice>(this, "tracker_view");
    wxWindow* order = FindWindow("tracker_button_order");
    if (viewChoice == nullptr || order == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "TrackerDialog: OnChangeView resource unavailable");
        return;
    }
    const wxString name = event.GetString();
    TrackerViews_t view = TRACKER_VIEW_MODEL;
    if (!ViewByName(name, view)) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "Tracker: incorrect tracker view: " + name);
        return;
    }
    m_mainFrame->GetConfig().trackerView = name;
    // The two can differ when the name comes from the constructor rather than from the choice.
    // Selecting by string sends no event, so this does not recurse.
    if (viewChoice->GetStringSelection() != name) {
        viewChoice->SetStringSelection(name);
    }
    if (m_glPane != nullptr) {
        m_glPane->SetView(view);
    }
    ShowOrderButton(order, view != TRACKER_VIEW_BODY && GetNodeID() == 0);
    Refresh();
}

void TrackerDialog::OnButtonReset(wxCommandEvent&)
{
    if (m_glPane != nullptr) {
        m_glPane->Reset(m_mainFrame->GetSerial());
    }
}

void TrackerDialog::OnButtonOrder(wxCommandEvent&)
{
    if (m_glPane == nullptr) {
        return;
    }
    std::vector<unsigned> nodes;
    std::vector<bool> hidden;
    std::vector<wxString> labels;
    m_glPane->GetNodeOrder(nodes, hidden, labels);
    wxArrayString items;
    wxArrayInt order;
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        items.Add(labels[index]);
        const int item = static_cast<int>(index);
        // wxRearrangeDialog marks an unchecked item by its bitwise complement, so hidden item 2
        // becomes -3. Plain negation would not do, as it leaves item 0 unchanged.
        order.Add(hidden[index] ? ~item : item);
    }
    wxRearrangeDialog dialog(nullptr, wxString(), "Sort or hide nodes", order, items);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    // Item k is entry k of the list handed out: labels can repeat (two nodes
    // of one connection may share a node number), so they cannot name a node.
    std::vector<unsigned> newOrder;
    std::vector<bool> newHidden;
    // For nodes 5, 7 and 9, a returned order of 2, -1, 1 gives nodes 9, 5, 7 with 5 hidden.
    for (const int value : dialog.GetOrder()) {
        const auto item = static_cast<std::size_t>(value < 0 ? ~value : value);
        if (item >= nodes.size()) {
            continue;
        }
        newOrder.push_back(nodes[item]);
        newHidden.push_back(value < 0);
    }
    m_glPane->SetNodeOrder(newOrder, newHidden);
}

// Raises the close event, so the button, Escape and the window frame all end in OnClose.
void TrackerDialog::OnButtonClose(wxCommandEvent&) { Close(); }

void TrackerDialog::OnClose(wxCloseEvent&)
{
    // Closing only hides: the window keeps its nodes, view and selection.
    StoreWindowParameters();
    // The event is not skipped, so the dialog is not destroyed. Hiding raises the show event,
    // where OnShow drops the pane on Wayland.
    Hide();
}

void TrackerDialog::StoreWindowParameters()
{
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const wxPoint position = GetPosition();
    // Stored in DIPs so that the size fits a display with another scale; the constructor converts
    // it back. The position is stored as it is.
    const wxSize size = TavorinStudio::myToDIP(this, GetSize());
    settings.trackerX = position.x;
    settings.trackerY = position.y;
    settings.trackerWidth = size.x;
    settings.trackerHeight = size.y;
}
