// One deferred call of a dialog operation, queued on the main window: the
// dialog is fetched through its getter only when the call runs, so each
// dialog updates in a pass of its own, outside the listener's lock.
#pragma once

#include <memory>

#include "wx/app/CallJournal.h"
#include "wx/frame/TavorinStudio.h"

namespace studio {

template <typename Dialog, typename Method, typename... Arguments>
void QueueDialogCall(TavorinStudio* frame, std::shared_ptr<Dialog>& (TavorinStudio::*getter)(bool), bool create,
                     const char* className, const char* operation, Method method, const Arguments&... arguments)
{
    frame->CallAfter([=] {
        const std::shared_ptr<Dialog>& dialog = (frame->*getter)(create);
        if (!dialog) {
            JournalAbsent(className, operation, arguments...);
            return;
        }
        JournalCall(className, operation, arguments...);
        ((*dialog).*method)(arguments...);
    });
}

}  // namespace studio
