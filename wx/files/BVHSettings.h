// The BVH export settings: the skeleton the BVH writer turns into the
// HIERARCHY of a motion file, as a tree of joints each bound to a sensor
// node, and the writer's four scalar options. A skeleton may be loaded from
// a .bvh file of another tool.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/treebase.h>

#include "dll/LogSettings.h"
#include "wx/files/DialogInfoBar.h"
#include "wx/files/ExportSettingsDialog.h"

class wxButton;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class wxTreeCtrl;
class wxTreeEvent;

class BVHSettings : public ExportSettingsDialog {
public:
    // The tree build places at most this many levels, the root being 1.
    static constexpr int kMaxTreeLevels = 256;

    explicit BVHSettings(TavorinStudio* mainFrame);
    ~BVHSettings() override;

    // Stores the list at once (the default skeleton for an empty one), then
    // shows it with the first root selected.
    void CreateJointTree(const std::vector<tavorin::BVHJoint>& joints);
    static std::vector<tavorin::BVHJoint> DefaultSkeleton();
    // What a writer gets: the stored settings, with the default skeleton
    // while none was stored (the editor stores one when first shown).
    static tavorin::LogWriterBVHSettings ForWriter(const tavorin::LogWriterBVHSettings& stored);

    // The working skeleton, one joint per tree item.
    const tavorin::BVHJoint* JointOf(const wxTreeItemId& item) const;
    double WorkingRotationAngle() const { return m_rotationAngle; }
    double WorkingCalibrationDuration() const { return m_calibrationDuration; }
    double WorkingCalibrationEnd() const { return m_calibrationEnd; }
    const DialogInfoBar& InfoBar() const { return m_infoBar; }

private:
    void OnShow(wxShowEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnButtonApply(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnButtonLoad(wxCommandEvent& event);
    void OnAddJoint(wxCommandEvent& event);
    void OnRemoveJoint(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnTreeSelect(wxTreeEvent& event);
    void OnHideInfoBar(wxCommandEvent& event);

    void InitializeTooltips();
    // Places the children of `parent` once each, down to kMaxTreeLevels.
    void CreateSubJointTree(const tavorin::BVHJoint& parent, const wxTreeItemId& parentItem, int level);
    void LoadJoint(const tavorin::BVHJoint& joint);
    void ShowInfoBar(const wxString& text, int flags);
    bool JointFieldsFound() const;
    // Every item below `item`, depth first, in tree order.
    std::vector<wxTreeItemId> GetTreeCtrlChildren(const wxTreeItemId& item) const;
    wxTreeItemId AppendJoint(const wxTreeItemId& parentItem, const tavorin::BVHJoint& joint);
    tavorin::BVHJoint* SelectedJoint(wxTreeItemId& item);
    // The stored values into the option fields and the working values.
    void ShowStoredOptions();

    wxTreeCtrl* m_tree = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_nodeID = nullptr;
    wxTextCtrl* m_offset[3] = {nullptr, nullptr, nullptr};
    wxTextCtrl* m_position[3] = {nullptr, nullptr, nullptr};
    wxTextCtrl* m_parentID = nullptr;
    wxTextCtrl* m_childIndex = nullptr;
    wxStaticText* m_parentIDLabel = nullptr;
    wxStaticText* m_childIndexLabel = nullptr;
    wxTextCtrl* m_rotate = nullptr;
    wxTextCtrl* m_calibrationDurationField = nullptr;
    wxTextCtrl* m_calibrationEndField = nullptr;
    wxChoice* m_separator = nullptr;
    wxButton* m_add = nullptr;
    wxButton* m_remove = nullptr;
    wxButton* m_load = nullptr;
    wxButton* m_apply = nullptr;
    wxButton* m_close = nullptr;

    // Keyed by the tree item's identity.
    std::map<void*, tavorin::BVHJoint> m_joints;
    double m_rotationAngle = 0;
    double m_calibrationDuration = 0;
    double m_calibrationEnd = 0;
    int m_separatorIndex = 0;
    DialogInfoBar m_infoBar;
    // Tree build state: joints of the stored list already placed, node IDs
    // already expanded, and the stored list's children by parent ID.
    std::vector<bool> m_placed;
    std::vector<std::uint32_t> m_expanded;
    std::multimap<std::uint32_t, std::size_t> m_childrenOf;
};
