// The firmware dialog of a main window on the scripted library: records
// placed by the test or announced through the main window, the library's
// requests as the scripted door saw them, and real events for its controls.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "data/ServiceMessage.h"
#include "wx/support/FrameDialogFixture.h"
#include "wx/support/NodeIdentity.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/FirmwareTree.h"

namespace studio::test {

using FirmwarePortEntry = FirmwareDeviceInfo::FirmwarePortInfo;

inline FirmwarePortEntry Entry(const wxString& port, std::uint32_t connection, bool connected)
{
    FirmwarePortEntry entry(port);
    entry.connection = connection;
    entry.connected = connected;
    return entry;
}

inline FirmwareDeviceInfo Record(std::uint32_t addressingID, std::initializer_list<FirmwarePortEntry> ports)
{
    FirmwareDeviceInfo record(addressingID);
    record.nodeID = addressingID;
    record.label = wxString::Format("%u", addressingID);
    record.title = wxString::Format("Node %u", addressingID);
    record.ports.assign(ports.begin(), ports.end());
    return record;
}

class FirmwareDialogTest : public FrameDialogTest<FirmwareDialog, &TavorinStudio::GetFirmwareDialog> {
protected:
    static inline const wxString kNode5Port = "/dev/pts/5";

    FirmwareDialogTest() : FrameDialogTest("FirmwareDialog") {}

    // Shown, with the show's deferred refresh run; the requests so far forgotten.
    FirmwareDialog& Shown()
    {
        Dialog().Show();
        Pump();
        library->firmwareRequests.clear();
        return *dialog;
    }

    // Node 5 on its own open port, selected, on a shown dialog; no requests so far.
    FirmwareDeviceInfo& Node5(bool shown = true)
    {
        if (shown) {
            Shown();
        } else {
            Dialog();
        }
        Place({Record(5, {Entry(kNode5Port, tavorin::DEVICE_CONNECTION_SERIAL, true)})});
        library->firmwareRequests.clear();
        return dialog->GetDevices().front();
    }

    // One progress report of the library, as the main window hands it over.
    void Report(unsigned item, const wxString& message, bool success = true, unsigned node = 5)
    {
        Dialog().OnServiceResponse(kNode5Port, node,
                                   std::make_shared<tavorin::RRPProgress>(
                                       success, static_cast<tavorin::RRPInfoType>(item), message.ToStdWstring()));
    }

    wxString Label(const char* name) { return Get<wxStaticText>(name).GetLabel(); }

    wxButton& ReprogramButton() { return Get<wxButton>("firmware_reprogram_button"); }
    wxString Title() { return Get<wxStaticText>("firmware_node_id").GetLabel(); }

    // Records placed directly, their ports remembered as open, and the tree rebuilt.
    void Place(std::vector<FirmwareDeviceInfo> records)
    {
        for (const FirmwareDeviceInfo& record : records) {
            for (const FirmwarePortEntry& entry : record.ports) {
                settings.portStates.emplace(entry.port, PORT_OPEN);
            }
        }
        Dialog().GetDevices() = std::move(records);
        dialog->RefreshDevices(false);
        Pump();
    }

    // Selects the device item of the address under the port.
    void Select(const wxString& port, std::uint32_t addressingID)
    {
        MyTreeCtrl& tree = *Dialog().GetTree();
        const wxTreeItemId item = Find(port, addressingID);
        ASSERT_TRUE(item.IsOk()) << port << " " << addressingID;
        tree.SelectItem(item);
        Pump();
    }

    wxTreeItemId Find(const wxString& port, std::uint32_t addressingID)
    {
        for (const wxTreeItemId& portItem : Children(Dialog().GetTree()->GetRootItem())) {
            if (dialog->GetTree()->GetItemText(portItem) != port) {
                continue;
            }
            for (const wxTreeItemId& device : Children(portItem)) {
                if (Data(device).addrID == addressingID) {
                    return device;
                }
            }
        }
        return {};
    }

    std::vector<wxTreeItemId> Children(const wxTreeItemId& parent)
    {
        std::vector<wxTreeItemId> children;
        MyTreeCtrl& tree = *Dialog().GetTree();
        if (!parent.IsOk()) {
            return children;
        }
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
             child = tree.GetNextChild(parent, cookie)) {
            children.push_back(child);
        }
        return children;
    }

    const NodeTreeItem& Data(const wxTreeItemId& item)
    {
        return dynamic_cast<const NodeTreeItem&>(*Dialog().GetTree()->GetItemData(item));
    }

    // Port texts in tree order.
    std::vector<wxString> Ports()
    {
        std::vector<wxString> ports;
        for (const wxTreeItemId& item : Children(Dialog().GetTree()->GetRootItem())) {
            ports.push_back(dialog->GetTree()->GetItemText(item));
        }
        return ports;
    }

    // Device labels under the port, in tree order.
    std::vector<wxString> Devices(const wxString& port)
    {
        std::vector<wxString> labels;
        for (const wxTreeItemId& portItem : Children(Dialog().GetTree()->GetRootItem())) {
            if (dialog->GetTree()->GetItemText(portItem) == port) {
                for (const wxTreeItemId& device : Children(portItem)) {
                    labels.push_back(dialog->GetTree()->GetItemText(device));
                }
            }
        }
        return labels;
    }

    wxTreeItemId PortItem(const wxString& port)
    {
        for (const wxTreeItemId& item : Children(Dialog().GetTree()->GetRootItem())) {
            if (dialog->GetTree()->GetItemText(item) == port) {
                return item;
            }
        }
        return {};
    }

    std::vector<FirmwareRequest>& Requests()
    {
        Pump();
        return library->firmwareRequests;
    }
};

}  // namespace studio::test
