// The firmware dialog's device tree: ports under a hidden root, and under
// each port the devices seen there, gateways first, then nodes by node ID.
#pragma once

#include <cstdint>

#include <wx/treectrl.h>

// What a tree item stands for: a device (its address and node ID) or a port
// (address 0, the number in its name as sort key).
class NodeTreeItem : public wxTreeItemData {
public:
    NodeTreeItem(std::uint32_t addressingID, std::uint32_t key, bool gateway)
        : addrID(addressingID), sortKey(key), isGateway(gateway)
    {
    }

    std::uint32_t addrID;
    std::uint32_t sortKey;
    bool isGateway;
};

class MyTreeCtrl : public wxTreeCtrl {
public:
    MyTreeCtrl() = default;
    MyTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
        : wxTreeCtrl(parent, id, position, size, style)
    {
    }

protected:
    // No preferred size: the tree takes what the layout gives it.
    wxSize DoGetBestSize() const override;
    int OnCompareItems(const wxTreeItemId& first, const wxTreeItemId& second) override;

private:
    wxDECLARE_DYNAMIC_CLASS(MyTreeCtrl);
};
