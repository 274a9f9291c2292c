#include "wx/app/WindowRules.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "wx/app/GuiClock.h"

namespace {

constexpr int kAcceleratorModifiers = wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT;

// A window after its first show, until the window manager and the parent's
// place are known: a window manager places a window only once it maps it,
// after the toolkit's show, and the parent's own place may reach the
// toolkit later still.
struct Settling {
    // On the GUI clock, in nanoseconds.
    std::int64_t until = 0;
    // Where the rules put the window or saw it put: the window manager
    // reports each move late, a place already seen is no new one.
    std::set<std::pair<int, int>> places;
    // Where a window that keeps its own place stays, else none (centred).
    std::optional<wxPoint> ownPlace;
};

std::map<wxTopLevelWindow*, Settling>& SettlingWindows()
{
    static std::map<wxTopLevelWindow*, Settling> settling;
    return settling;
}

// Windows placed already, by the rules or by themselves; each leaves the set
// as it is destroyed, so a later window at the same address starts afresh.
std::unordered_set<const wxWindow*>& PlacedWindows()
{
    static std::unordered_set<const wxWindow*> placed;
    return placed;
}

// Windows that keep their own place and were not shown yet, with that
// place: under a window manager the window's first show comes after the
// manager placed it.
std::map<const wxWindow*, wxPoint>& OwnPlaceWindows()
{
    static std::map<const wxWindow*, wxPoint> own;
    return own;
}

// False when the window was placed before.
bool MarkPlaced(wxTopLevelWindow& window)
{
    if (!PlacedWindows().insert(&window).second) {
        return false;
    }
    window.Bind(wxEVT_DESTROY, [&window](wxWindowDestroyEvent& event) {
        event.Skip();
        // Children's destruction passes here too.
        if (event.GetEventObject() == &window) {
            PlacedWindows().erase(&window);
            OwnPlaceWindows().erase(&window);
            SettlingWindows().erase(&window);
        }
    });
    return true;
}

void PlaceAndNote(wxTopLevelWindow& window, Settling& settling)
{
    if (settling.ownPlace) {
        window.Move(*settling.ownPlace);
    } else {
        window.CentreOnParent(wxBOTH);
    }
    const wxPoint place = window.GetPosition();
    settling.places.emplace(place.x, place.y);
}

// A window that keeps its own place settles there: a window manager may
// place it elsewhere, as it does a window the program did not place.
void PlaceOnFirstShow(wxTopLevelWindow& window)
{
    const auto own = OwnPlaceWindows().find(&window);
    const bool keepsOwn = own != OwnPlaceWindows().end();
    if (!keepsOwn && (window.GetParent() == nullptr || !MarkPlaced(window))) {
        return;
    }
    Settling& settling = SettlingWindows()[&window];
    settling.until = GetGuiClock().Nanoseconds() + kWindowSettlingMilliseconds * 1000000;
    if (keepsOwn) {
        settling.ownPlace = own->second;
        OwnPlaceWindows().erase(own);
    }
    PlaceAndNote(window, settling);
}

// A settling window moved to a place not seen before (the window manager's),
// or one whose parent moves or changes size (the parent's late place), or
// that changes size itself (a late layout), is centred again, or put back
// at its own place. Past its settling time a window's place is the user's.
void KeepSettlingWindowsPlaced(const wxTopLevelWindow& changed, bool moved)
{
    // The placing's own move comes back here before it returns.
    static bool centring = false;
    if (centring) {
        return;
    }
    centring = true;
    std::map<wxTopLevelWindow*, Settling>& windows = SettlingWindows();
    const std::int64_t now = GetGuiClock().Nanoseconds();
    for (auto entry = windows.begin(); entry != windows.end();) {
        wxTopLevelWindow* window = entry->first;
        Settling& settling = entry->second;
        if (now >= settling.until || !window->IsShown()) {
            entry = windows.erase(entry);
            continue;
        }
        if (window == &changed) {
            const wxPoint place = window->GetPosition();
            if (!moved || settling.places.emplace(place.x, place.y).second) {
                PlaceAndNote(*window, settling);
            }
        } else if (!settling.ownPlace && wxGetTopLevelParent(window->GetParent()) == &changed) {
            PlaceAndNote(*window, settling);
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
                PlaceOnFirstShow(*window);
            } else {
                SettlingWindows().erase(window);
            }
        }
    } else if (type == wxEVT_MOVE && !OwnPlaceWindows().empty()) {
        // The program's own moves before the show, as to keep it on the display.
        const auto own = OwnPlaceWindows().find(dynamic_cast<wxWindow*>(event.GetEventObject()));
        if (own != OwnPlaceWindows().end() && !own->first->IsShown()) {
            own->second = static_cast<wxMoveEvent&>(event).GetPosition();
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
    if (MarkPlaced(window) || OwnPlaceWindows().count(&window) != 0) {
        OwnPlaceWindows()[&window] = window.GetPosition();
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
