#include "wx/app/FirstShowFit.h"

#include <memory>
#include <utility>

#include <wx/toplevel.h>

#include "wx/app/WindowPlacement.h"

void FitOnFirstShow(wxTopLevelWindow& window, FirstFit how, std::function<void()> then)
{
    auto pending = std::make_shared<bool>(true);
    window.Bind(wxEVT_SHOW, [&window, how, pending, then = std::move(then)](wxShowEvent& event) {
        // The window's own show handlers run as well.
        event.Skip();
        if (!event.IsShown() || !*pending) {
            return;
        }
        *pending = false;
        // Queued on the window, so a window destroyed first drops the call.
        window.CallAfter([&window, how, then] {
            // Where the window was placed, its centre stays.
            const wxRect placed = window.GetRect();
            window.Fit();
            if (window.GetSize() != placed.GetSize()) {
                CentreAt(&window, placed.GetPosition() + placed.GetSize() / 2);
            }
            if (how == FirstFit::FitAsMinimum) {
                window.SetMinSize(window.GetSize());
            }
            if (then) {
                then();
            }
        });
    });
}
