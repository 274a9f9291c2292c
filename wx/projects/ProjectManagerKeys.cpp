// The project manager's own key: Escape ends it through the program's
// window rules, but the main window's accelerators stay with the main
// window while a modal dialog shows; its quit key is the one the user
// expects to work from here too.
#include <memory>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/ProjectManagerDialog.h"

namespace {

constexpr int kModifierFlags = wxACCEL_ALT | wxACCEL_CTRL | wxACCEL_SHIFT;

// The main window's Exit command takes the key (letters in either case).
bool IsQuitKey(const TavorinStudio& mainWindow, const wxKeyEvent& key)
{
    const wxMenuBar* bar = mainWindow.GetMenuBar();
    const wxMenuItem* exit = bar != nullptr ? bar->FindItem(XRCID("menu_file_exit")) : nullptr;
    const std::unique_ptr<wxAcceleratorEntry> accelerator(exit != nullptr ? exit->GetAccel() : nullptr);
    if (!accelerator || !exit->IsEnabled()) {
        return false;
    }
    // The modifier bits of keys and accelerators are the same.
    return wxToupper(key.GetKeyCode()) == wxToupper(accelerator->GetKeyCode()) &&
           (key.GetModifiers() & kModifierFlags) == (accelerator->GetFlags() & kModifierFlags);
}

}  // namespace

void ProjectManagerDialog::OnCharHook(wxKeyEvent& event)
{
    if (!IsQuitKey(*m_mainFrame, event)) {
        event.Skip();
        return;
    }
    // Closed as its Close button does; the main window quits once the
    // modal showing has returned and the main window takes commands again.
    CloseDialog();
    TavorinStudio* mainFrame = m_mainFrame;
    mainFrame->CallAfter([mainFrame] {
        wxCommandEvent quit(wxEVT_MENU, XRCID("menu_file_exit"));
        quit.SetEventObject(mainFrame);
        mainFrame->GetEventHandler()->ProcessEvent(quit);
    });
}
