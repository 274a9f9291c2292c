#include "wx/app/WindowRules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "wx/app/GuiClock.h"
#include "wx/app/WindowPlacement.h"

// Last: the windowing system's headers define names others use.
#include <gtk/gtk.h>

namespace {

constexpr int kAcceleratorModifiers = wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT;
// How often a settling window is placed again from one reported place.
constexpr int kPlacingsFromOnePlace = 3;

// A window's place and size with its parent's, as the rules see them.
using Situation = std::array<int, 8>;

// What the rules know of a window from its first show (or from the
// place it restores) until it is destroyed.
struct Placement {
    // On the GUI clock, in nanoseconds: until then the window settles, as a
    // window manager places a window only once it maps it, after the
    // toolkit's show, and the parent's own place may reach the toolkit
    // later still.
    std::int64_t settlingUntil = 0;
    // Where the rules put the window since its show, with the sizes its
    // centre depends on: a report of one of them is where the rules want it.
    // The frame's extents change the window's size and read position late,
    // so a place at another size, or beside the parent's former place, is
    // another one.
    std::set<Situation> placed;
    // Other places reported since its show, with how often the rules placed
    // the window again from each: the window manager reports moves late and
    // more than once, or may keep a place of its own; a few placings from
    // each end a dispute. A window hidden at a place neither placed nor
    // reported was moved by the user.
    std::map<Situation, int> reported;
    // Where the window goes when it shows, else none (centred on its parent).
    std::optional<wxPoint> ownPlace;
    // The window restores a place of its own: the program's moves before
    // its first show give that place.
    bool restoresOwnPlace = false;
    bool shownBefore = false;
};

std::map<const wxWindow*, Placement>& Placements()
{
    static std::map<const wxWindow*, Placement> placements;
    return placements;
}

// The placements' windows that settle now, looked at on every move and size.
std::set<wxTopLevelWindow*>& SettlingWindows()
{
    static std::set<wxTopLevelWindow*> settling;
    return settling;
}

// The window's placement, made with its first use; it goes as the window is
// destroyed, so a later window at the same address starts afresh.
Placement& PlacementOf(wxTopLevelWindow& window)
{
    const auto found = Placements().find(&window);
    if (found != Placements().end()) {
        return found->second;
    }
    window.Bind(wxEVT_DESTROY, [&window](wxWindowDestroyEvent& event) {
        event.Skip();
        // Children's destruction passes here too.
        if (event.GetEventObject() == &window) {
            Placements().erase(&window);
            SettlingWindows().erase(&window);
        }
    });
    return Placements()[&window];
}

Situation SituationOf(const wxTopLevelWindow& window)
{
    const wxRect rect = window.GetRect();
    const wxWindow* parent = window.GetParent();
    const wxRect outer = parent != nullptr ? parent->GetScreenRect() : wxRect();
    return {rect.x, rect.y, rect.width, rect.height, outer.x, outer.y, outer.width, outer.height};
}

// Every corner of the window at that place lies on a display.
bool FitsOnScreen(const wxTopLevelWindow& window, const wxPoint& place)
{
    const wxRect rect(place, window.GetSize());
    for (const wxPoint& corner : {rect.GetTopLeft(), rect.GetTopRight(), rect.GetBottomLeft(), rect.GetBottomRight()}) {
        if (wxDisplay::GetFromPoint(corner) == wxNOT_FOUND) {
            return false;
        }
    }
    return true;
}

// The parent's outer rectangle as the display shows it, with the frame the
// window manager drew: the toolkit may give a top-level window's place
// without its title bar. A move the program asked for that has not reached
// the display yet counts at the extents known now (the toolkit's place is
// then neither the display's inside nor its outer corner).
wxRect OuterRectOf(const wxWindow& parent)
{
    GdkWindow* own = parent.IsTopLevel() && parent.IsShown() ? gtk_widget_get_window(parent.GetHandle()) : nullptr;
    if (own == nullptr || !gdk_window_is_viewable(own)) {
        return parent.GetScreenRect();
    }
    GdkRectangle frame{};
    gdk_window_get_frame_extents(own, &frame);
    wxPoint inside;
    gdk_window_get_origin(own, &inside.x, &inside.y);
    const wxPoint asked = parent.GetPosition();
    const wxRect outer(frame.x, frame.y, frame.width, frame.height);
    if (asked == inside || asked == outer.GetPosition()) {
        return outer;
    }
    // The toolkit moves a window's outer corner to the place asked.
    return {asked, outer.GetSize()};
}

void CentreOnParentFrame(wxTopLevelWindow& window)
{
    // A window of its own whose restored place no longer fits.
    if (window.GetParent() == nullptr) {
        window.CentreOnScreen(wxBOTH);
        return;
    }
    const wxRect outer = OuterRectOf(*window.GetParent());
    CentreAt(&window, outer.GetPosition() + outer.GetSize() / 2);
}

void PlaceAndNote(wxTopLevelWindow& window, Placement& placement)
{
    // Placing may change the size (a late size report below the window's
    // least size is raised to it), and the centre moves with it; the size
    // event comes while the rules place, which skip it, so they place again.
    constexpr int kPlacings = 3;
    for (int placing = 0; placing < kPlacings; ++placing) {
        const wxSize size = window.GetSize();
        if (placement.ownPlace) {
            window.Move(*placement.ownPlace);
        } else {
            CentreOnParentFrame(window);
        }
        if (window.GetSize() == size) {
            break;
        }
    }
    placement.placed.insert(SituationOf(window));
}

// Each show: a window the user has not moved is centred on its parent's
// place of now, one the user moved goes back to that place while it fits on
// the screen; then it settles there.
void PlaceOnShow(wxTopLevelWindow& window)
{
    const auto known = Placements().find(&window);
    if (known == Placements().end() && window.GetParent() == nullptr) {
        return;
    }
    Placement& placement = known != Placements().end() ? known->second : PlacementOf(window);
    // A restored place was fitted on the display by its window.
    if (placement.shownBefore && placement.ownPlace && !FitsOnScreen(window, *placement.ownPlace)) {
        placement.ownPlace.reset();
    }
    placement.shownBefore = true;
    placement.placed.clear();
    placement.reported.clear();
    placement.settlingUntil = GetGuiClock().Nanoseconds() + kWindowSettlingMilliseconds * 1000000;
    SettlingWindows().insert(&window);
    PlaceAndNote(window, placement);
}

// The window manager's map of a window the program hid before the map came
// (a key ended it first on a busy machine) reaches the toolkit as a show:
// the window stays hidden, also on the display.
void StayHidden(wxTopLevelWindow& window)
{
    window.wxWindowBase::Show(false);
    if (GdkWindow* own = gtk_widget_get_window(window.GetHandle())) {
        gdk_window_withdraw(own);
    }
}

// A window hidden at a place the rules neither made nor saw while it
// settled was moved there by the user: it keeps that place.
void NoteHidden(wxTopLevelWindow& window)
{
    SettlingWindows().erase(&window);
    const auto known = Placements().find(&window);
    if (known == Placements().end() || !known->second.shownBefore) {
        return;
    }
    Placement& placement = known->second;
    const wxPoint place = window.GetPosition();
    const auto there = [&place](const Situation& seen) { return seen[0] == place.x && seen[1] == place.y; };
    const bool seen = std::any_of(placement.placed.begin(), placement.placed.end(), there) ||
                      std::any_of(placement.reported.begin(), placement.reported.end(),
                                  [&there](const auto& report) { return there(report.first); });
    if (!seen) {
        placement.ownPlace = place;
    }
}

// A settling window reported where the rules did not put it at that size
// beside its parent's place of now (the window manager's place, or one of
// the rules' former places read late), or one whose parent moves or changes
// size (the parent's late place), or that changes size itself (a late
// layout, the frame's extents), is centred again, or put back at its own
// place. Past its settling time a window's place is the user's.
void KeepSettlingWindowsPlaced(const wxTopLevelWindow& changed, bool moved)
{
    // The placing's own move comes back here before it returns.
    static bool centring = false;
    if (centring) {
        return;
    }
    centring = true;
    std::set<wxTopLevelWindow*>& windows = SettlingWindows();
    const std::int64_t now = GetGuiClock().Nanoseconds();
    for (auto entry = windows.begin(); entry != windows.end();) {
        wxTopLevelWindow* window = *entry;
        Placement& placement = Placements().at(window);
        if (now >= placement.settlingUntil || !window->IsShown()) {
            entry = windows.erase(entry);
            continue;
        }
        if (window == &changed) {
            const Situation now = SituationOf(*window);
            // A place the rules made before, at another size or beside the
            // parent's former place, is their own reported late, never the
            // window manager's: no dispute.
            const bool placedThereBefore =
                std::any_of(placement.placed.begin(), placement.placed.end(),
                            [&now](const Situation& placed) { return placed[0] == now[0] && placed[1] == now[1]; });
            if (!moved || (placement.placed.count(now) == 0 &&
                           (placedThereBefore || ++placement.reported[now] <= kPlacingsFromOnePlace))) {
                PlaceAndNote(*window, placement);
            }
        } else if (!placement.ownPlace && wxGetTopLevelParent(window->GetParent()) == &changed) {
            PlaceAndNote(*window, placement);
        }
        ++entry;
    }
    centring = false;
}

void CollectButtons(const wxWindow& window, std::vector<wxButton*>& buttons)
{
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel()) {
            continue;
        }
        if (auto* button = dynamic_cast<wxButton*>(child)) {
            buttons.push_back(button);
        }
        CollectButtons(*child, buttons);
    }
}

void EndAsCancel(wxDialog& dialog)
{
    wxButton* button = CancelButtonOf(dialog);
    if (button == nullptr) {
        dialog.Close();
        return;
    }
    if (button->IsEnabled() && button->IsShown()) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
}

int NormalKeyCode(int code) { return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code; }

int AcceleratorFlagsOf(const wxKeyEvent& key)
{
    return (key.ControlDown() ? wxACCEL_CTRL : 0) | (key.AltDown() ? wxACCEL_ALT : 0) |
           (key.ShiftDown() ? wxACCEL_SHIFT : 0);
}

wxMenuItem* ItemForKey(const wxMenu& menu, int code, int flags)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (const wxMenu* submenu = item->GetSubMenu()) {
            if (wxMenuItem* found = ItemForKey(*submenu, code, flags)) {
                return found;
            }
            continue;
        }
        const std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
        if (accelerator && NormalKeyCode(accelerator->GetKeyCode()) == code &&
            (accelerator->GetFlags() & kAcceleratorModifiers) == flags) {
            return item;
        }
    }
    return nullptr;
}

}  // namespace

WindowRules::WindowRules(wxApp& app) : m_app(app)
{
    wxEvtHandler::AddFilter(this);
    m_app.Bind(wxEVT_CHAR_HOOK, &WindowRules::OnCharHook, this);
}

WindowRules::~WindowRules()
{
    m_app.Unbind(wxEVT_CHAR_HOOK, &WindowRules::OnCharHook, this);
    wxEvtHandler::RemoveFilter(this);
}

int WindowRules::FilterEvent(wxEvent& event)
{
    // Seen before the window's own handlers, which cannot keep it from being placed.
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SHOW) {
        if (auto* window = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject())) {
            if (static_cast<wxShowEvent&>(event).IsShown()) {
                if (!gtk_widget_get_visible(window->GetHandle())) {
                    StayHidden(*window);
                    return Event_Processed;
                }
                PlaceOnShow(*window);
            } else {
                NoteHidden(*window);
            }
        }
    } else if (type == wxEVT_MOVE && !Placements().empty()) {
        // The program's own moves before the first show, as to keep it on the display.
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        const auto known = Placements().find(window);
        if (known != Placements().end() && known->second.restoresOwnPlace && !known->second.shownBefore &&
            !window->IsShown()) {
            known->second.ownPlace = static_cast<wxMoveEvent&>(event).GetPosition();
        }
    }
    if ((type == wxEVT_MOVE || type == wxEVT_SIZE) && !SettlingWindows().empty()) {
        if (auto* window = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject())) {
            KeepSettlingWindowsPlaced(*window, type == wxEVT_MOVE);
        }
    }
    return Event_Skip;
}

void WindowRules::OnCharHook(wxKeyEvent& event)
{
    event.Skip();
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto* top = source != nullptr ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(source)) : nullptr;
    if (top == nullptr || top->IsBeingDeleted()) {
        return;
    }
    auto* dialog = dynamic_cast<wxDialog*>(top);
    if (dialog != nullptr && event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        // A dialog that declares no escape at all keeps the key.
        if (dialog->GetEscapeId() != wxID_NONE) {
            event.Skip(false);
            EndAsCancel(*dialog);
        }
        return;
    }
    if (dialog != nullptr && dialog->IsModal()) {
        return;
    }
    wxFrame* mainWindow = MainWindowOf(*top);
    if (mainWindow != nullptr && mainWindow != top && RunMainWindowKey(*mainWindow, event)) {
        event.Skip(false);
    }
}

void KeepOwnPlace(wxTopLevelWindow& window)
{
    Placement& placement = PlacementOf(window);
    if (!placement.shownBefore) {
        placement.restoresOwnPlace = true;
        placement.ownPlace = window.GetPosition();
    }
}

wxButton* CancelButtonOf(wxDialog& dialog)
{
    std::vector<wxButton*> buttons;
    CollectButtons(dialog, buttons);
    const int escapeId = dialog.GetEscapeId();
    for (wxButton* button : buttons) {
        if (escapeId != wxID_ANY && button->GetId() == escapeId) {
            return button;
        }
    }
    for (const char* label : {"Close", "Cancel"}) {
        wxButton* only = nullptr;
        int count = 0;
        for (wxButton* button : buttons) {
            if (button->GetLabelText() == label) {
                only = button;
                ++count;
            }
        }
        if (count == 1) {
            return only;
        }
    }
    return nullptr;
}

wxFrame* MainWindowOf(const wxTopLevelWindow& window)
{
    wxWindow* outermost = window.GetParent();
    if (outermost == nullptr) {
        return nullptr;
    }
    while (outermost->GetParent() != nullptr) {
        outermost = outermost->GetParent();
    }
    return dynamic_cast<wxFrame*>(outermost);
}

bool RunMainWindowKey(wxFrame& mainWindow, const wxKeyEvent& key)
{
    if (!mainWindow.IsEnabled() || mainWindow.IsBeingDeleted()) {
        return false;
    }
    if (const wxMenuBar* bar = mainWindow.GetMenuBar()) {
        const int code = NormalKeyCode(key.GetKeyCode());
        const int flags = AcceleratorFlagsOf(key);
        for (size_t index = 0; index < bar->GetMenuCount(); ++index) {
            wxMenuItem* item = ItemForKey(*bar->GetMenu(index), code, flags);
            if (item == nullptr) {
                continue;
            }
            // A disabled command lets the key pass on, as in the main window.
            if (!bar->IsEnabledTop(index) || !item->IsEnabled()) {
                return false;
            }
            int checked = -1;
            if (item->IsCheckable()) {
                item->Check(!item->IsChecked());
                checked = item->IsChecked() ? 1 : 0;
            }
            item->GetMenu()->SendEvent(item->GetId(), checked);
            return true;
        }
    }
    // The keys the main window handles itself, before its menus.
    wxKeyEvent forwarded(wxEVT_CHAR_HOOK, key);
    forwarded.SetEventObject(&mainWindow);
    forwarded.SetId(mainWindow.GetId());
    return mainWindow.GetEventHandler()->ProcessEvent(forwarded);
}
