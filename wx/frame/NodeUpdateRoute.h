#pragma once

#include <wx/string.h>

// What a dialog with a node list of the main window's connection does with
// a node update: a node that is gone leaves the list, anything else (-1: the
// whole list) refreshes it. Updates of other connections are not its own.
template <typename Dialog>
void RouteNodeUpdate(Dialog& dialog, const wxString& shownConnection, const wxString& connection, int addressingID,
                     bool removed)
{
    if (connection != shownConnection) {
        return;
    }
    if (addressingID >= 0 && removed) {
        dialog.RemoveNodeID(static_cast<unsigned>(addressingID));
    } else {
        dialog.UpdateNodeID(addressingID);
    }
}
