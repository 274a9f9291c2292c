/*
 * Edits a BVH joint skeleton and the writer options stored with it, in a dialog with a joint tree.
 * m_joints maps the ID of each tree item to its joint, so tree and map have to change together.
 * Showing the dialog or loading a file rebuilds both through CreateJointTree; selecting an item
 * fills the fields through LoadJoint, and an edit in a field goes through OnTextChanged back into
 * the selected joint. Apply writes the joints to the configuration in tree order and hides the
 * dialog, which stays alive to be shown again.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/files/BVHSettings.h"

#include <algorithm>
#include <limits>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/infobar.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/files/BVHFileReader.h"
#include "wx/files/DataFileDialogKit.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

wxString formatUnsigned(std::uint32_t value) { return wxString::Format("%u", value); }
// Writes up to six significant digits, so 1234.5678 is shown as 1234.57. The decimal separator is
// that of the current locale, which parseNumber expects as well.
wxString formatNumber(double value) { return wxString::Format("%lg", value); }

bool parseNumber(const wxString& text, double& value) { return text.ToDouble(&value); }

// Whether a joint of the map has that node ID, or that name.
template <class Match>
bool anyJoint(const std::map<void*, tavorin::BVHJoint>& joints, Match match)
{
    return std::any_of(joints.begin(), joints.end(), [&](const auto& entry) { return match(entry.second); });
}

} // namespace

// Looks up the controls, binds the handlers and reads the stored options. If a control or the
// placeholder checked here is missing, it returns before any handler is bound and before the info
// bar is created. The other controls may be null, which the handlers check for themselves.
BVHSettings::BVHSettings(TavorinStudio* mainFrame) : ExportSettingsDialog(mainFrame, "BVHsettings", "BVHSettings")
{
    m_tree = FindControl<wxTreeCtrl>(this, "bvh_settings_tree");
    m_name = FindControl<wxTextCtrl>(this, "bvh_settings_name");
    m_nodeID = FindControl<wxTextCtrl>(this, "bvh_settings_nodeid");
    const char* const offsetNames[3] = {"bvh_settings_offset_x", "bvh_settings_offset_y", "bvh_settings_offset_z"};
    const char* const positionNames[3] = {"bvh_settings_position_x", "bvh_settings_position_y",
                                          "bvh_settings_position_z"};
    for (int axis = 0; axis < 3; ++axis) {
        m_offset[axis] = FindControl<wxTextCtrl>(this, offsetNames[axis]);
        m_position[axis] = FindControl<wxTextCtrl>(this, positionNames[axis]);
    }
    m_parentID = FindControl<wxTextCtrl>(this, "bvh_settings_parentid");
    m_childIndex = FindControl<wxTextCtrl>(this, "bvh_settings_childindex");
    m_parentIDLabel = FindControl<wxStaticText>(this, "bvh_settings_parentid_text");
    m_childIndexLabel = FindControl<wxStaticText>(this, "bvh_settings_childindex_text");
    m_rotate = FindControl<wxTextCtrl>(this, "bvh_settings_rotate");
    m_calibrationDurationField = FindControl<wxTextCtrl>(this, "bvh_settings_calibration_duration");
    m_calibrationEndField = FindControl<wxTextCtrl>(this, "bvh_settings_calibration_end");
    m_separator = FindControl<wxChoice>(this, "bvh_settings_separator");
    m_add = FindControl<wxButton>(this, "bvh_settings_add");
    m_remove = FindControl<wxButton>(this, "bvh_settings_remove");
    m_load = FindControl<wxButton>(this, "bvh_settings_load");
    m_apply = FindControl<wxButton>(this, "bvh_settings_apply");
    m_close = FindControl<wxButton>(this, "bvh_settings_close");

    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    wxWindow* const placeholder = FindNamed(*this, settings.infobarOnTop ? "bvh_settings_infobar_placeholder_top"
                                                                         : "bvh_settings_infobar_placeholder_bottom");
    if (m_parentID == nullptr || m_childIndex == nullptr || m_parentIDLabel == nullptr ||
        m_childIndexLabel == nullptr || placeholder == nullptr) {
        Report("Constructor");
        return;
    }
    FitOnFirstShow(*this, FirstFit::FitAsMinimum);
    Bind(wxEVT_SHOW, &BVHSettings::OnShow, this);
    Bind(wxEVT_CLOSE_WINDOW, &BVHSettings::OnClose, this);
    Bind(wxEVT_BUTTON, &BVHSettings::OnButtonApply, this, XRCID("bvh_settings_apply"));
    Bind(wxEVT_BUTTON, &BVHSettings::OnButtonClose, this, XRCID("bvh_settings_close"));
    Bind(wxEVT_BUTTON, &BVHSettings::OnButtonLoad, this, XRCID("bvh_settings_load"));
    Bind(wxEVT_BUTTON, &BVHSettings::OnAddJoint, this, XRCID("bvh_settings_add"));
    Bind(wxEVT_BUTTON, &BVHSettings::OnRemoveJoint, this, XRCID("bvh_settings_remove"));
    for (const char* field : {"bvh_settings_name", "bvh_settings_nodeid", "bvh_settings_offset_x",
                              "bvh_settings_offset_y", "bvh_settings_offset_z", "bvh_settings_position_x",
                              "bvh_settings_position_y", "bvh_settings_position_z", "bvh_settings_rotate",
                              "bvh_settings_calibration_duration", "bvh_settings_calibration_end"}) {
        Bind(wxEVT_TEXT, &BVHSettings::OnTextChanged, this, XRCID(field));
    }
    Bind(wxEVT_CHOICE, &BVHSettings::OnTextChanged, this, XRCID("bvh_settings_separator"));
    Bind(wxEVT_TREE_SEL_CHANGED, &BVHSettings::OnTreeSelect, this, XRCID("bvh_settings_tree"));

    const bool expert = IsExpertMode();
    for (wxWindow* expertOnly : std::initializer_list<wxWindow*>{m_parentID, m_childIndex, m_parentIDLabel,
                                                                 m_childIndexLabel}) {
        expertOnly->Show(expert);
    }
    // Parent ID and child index follow from the tree, so they are display only, even in expert
    // mode.
    m_parentID->Disable();
    m_childIndex->Disable();

    const tavorin::LogWriterBVHSettings& stored = settings.bvhSettings;
    m_rotationAngle = stored.rotationAngle;
    m_calibrationDuration = stored.initialPositionDuration;
    m_calibrationEnd = stored.initialPositionTime;
    m_separatorIndex = static_cast<int>(stored.separator);

    m_infoBar.Create(this, placeholder);
    m_infoBar.GetBar()->Bind(wxEVT_BUTTON, &BVHSettings::OnHideInfoBar, this, DialogInfoBar::kHideId);
    InitializeTooltips();
}

BVHSettings::~BVHSettings() = default;

// Builds the torso and two arms used when no joints are stored. Rows refer to each other by node
// ID: Left Hand is 4 with parent 2, Left Forearm is 2 with parent 3, and Left Upper Arm is 3 with
// parent 1, the Torso. Both End Sites have node ID 0 and name their hand as the parent. Y offsets
// are 0 throughout.
std::vector<tavorin::BVHJoint> BVHSettings::DefaultSkeleton()
{
    struct Row {
        const wchar_t* name;
        std::uint32_t nodeID, parentID, childIndex;
        double offsetX, offsetZ, posY;
    };
    static const Row rows[] = {
        {L"Torso", 1, 0, 0, 0, 0, 100},          {L"Left Upper Arm", 3, 1, 0, 0, 10, 0},
        {L"Left Forearm", 2, 3, 0, 40, 0, 0},    {L"Left Hand", 4, 2, 0, 30, 0, 0},
        {L"End Site", 0, 4, 0, 10, 0, 0},        {L"Right Upper Arm", 7, 1, 1, 0, -10, 0},
        {L"Right Forearm", 6, 7, 0, 40, 0, 0},   {L"Right Hand", 5, 6, 0, 30, 0, 0},
        {L"End Site", 0, 5, 0, 10, 0, 0},
    };
    std::vector<tavorin::BVHJoint> joints;
    for (const Row& row : rows) {
        tavorin::BVHJoint joint(row.name, row.nodeID, row.parentID, row.childIndex);
        joint.SetOffset(row.offsetX, 0, row.offsetZ);
        joint.SetPosition(0, row.posY, 0);
        joints.push_back(joint);
    }
    return joints;
}

// Works on a copy, so the default skeleton is filled in for the writer while the stored list stays
// empty.
tavorin::LogWriterBVHSettings BVHSettings::ForWriter(const tavorin::LogWriterBVHSettings& stored)
{
    tavorin::LogWriterBVHSettings settings = stored;
    if (settings.joints.empty()) {
        settings.joints = DefaultSkeleton();
    }
    return settings;
}

// Gives null for an item without a map entry. The pointer leads into the map and is good until
// that entry is erased.
const tavorin::BVHJoint* BVHSettings::JointOf(const wxTreeItemId& item) const
{
    const auto found = m_joints.find(item.GetID());
    return found == m_joints.end() ? nullptr : &found->second;
}

void BVHSettings::InitializeTooltips()
{
    if (!JointFieldsFound() || m_rotate == nullptr || m_calibrationDurationField == nullptr ||
        m_calibrationEndField == nullptr || m_separator == nullptr || m_add == nullptr || m_remove == nullptr ||
        m_load == nullptr || m_apply == nullptr || m_close == nullptr) {
        Report("InitializeTooltips");
        return;
    }
    m_name->SetToolTip("The unique name of the joint.");
    m_nodeID->SetToolTip("The unique node ID of the sensor node for this joint.");
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        m_offset[axis]->SetToolTip(wxString::Format("The %s-offset to the previous joint.", axes[axis]));
        m_position[axis]->SetToolTip(wxString::Format("The %s-position of the joint.", axes[axis]));
    }
    m_parentID->SetToolTip("The node ID of the parent joint.");
    m_childIndex->SetToolTip("The 0-based index in the parent joint.");
    m_rotate->SetToolTip("Rotation to apply to the X and Z offset to make the model line up with the data.");
    m_calibrationDurationField->SetToolTip("Number of seconds to use for calibration data.");
    m_calibrationEndField->SetToolTip("Number of seconds after which to stop calibrating.");
    m_separator->SetToolTip("Separation characters between frame angles.");
    m_add->SetToolTip("Add a new joint as child of the currently selected joint.\n"
                      "If the selected joint has no children, the new joint will take over the 'End Site'. "
                      "Otherwise a new 'End Site' is added.");
    m_remove->SetToolTip("Remove the selected joint and all of its children.\n"
                         "If the joint has no children (except the 'End Site'), the 'End Site' is moved to the "
                         "parent-joint.");
    m_load->SetToolTip("Load a model from a bvh file.");
    m_apply->SetToolTip("Apply the modified settings and close the dialog.");
    m_close->SetToolTip("Discard the modified settings and close the dialog.");
}

bool BVHSettings::JointFieldsFound() const
{
    return m_name != nullptr && m_nodeID != nullptr && m_offset[0] != nullptr && m_offset[1] != nullptr &&
           m_offset[2] != nullptr && m_position[0] != nullptr && m_position[1] != nullptr &&
           m_position[2] != nullptr && m_parentID != nullptr && m_childIndex != nullptr;
}

// ChangeValue sets a field without a text event, unlike SetValue. An event here would start
// OnTextChanged while the other fields still hold old values, and it would write those back into
// the members.
void BVHSettings::ShowStoredOptions()
{
    const tavorin::LogWriterBVHSettings& stored = m_mainFrame->GetConfig().bvhSettings;
    m_rotationAngle = stored.rotationAngle;
    m_calibrationDuration = stored.initialPositionDuration;
    m_calibrationEnd = stored.initialPositionTime;
    m_separatorIndex = static_cast<int>(stored.separator);
    m_rotate->ChangeValue(formatNumber(m_rotationAngle));
    m_calibrationDurationField->ChangeValue(formatNumber(m_calibrationDuration));
    m_calibrationEndField->ChangeValue(formatNumber(m_calibrationEnd));
    SelectStoredIndex(m_separator, m_separatorIndex);
}

void BVHSettings::OnShow(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown()) {
        return;
    }
    if (m_tree == nullptr || m_rotate == nullptr || m_calibrationDurationField == nullptr ||
        m_calibrationEndField == nullptr || m_separator == nullptr) {
        Report("OnShow");
        return;
    }
    // Rebuilding the tree gives the items new IDs, so the selection is carried over as the joint's
    // text, copied before the map is cleared.
    std::wstring selectedText;
    const wxTreeItemId selected = m_tree->GetSelection();
    if (const tavorin::BVHJoint* joint = selected.IsOk() ? JointOf(selected) : nullptr) {
        selectedText = joint->ToString();
    }
    CreateJointTree(m_mainFrame->GetConfig().bvhSettings.joints);
    ShowStoredOptions();
    if (selectedText.empty()) {
        return;
    }
    for (const auto& [id, joint] : m_joints) {
        // Selecting the item sends the event that loads its fields. If several joints have the
        // same text, the last one in map order stays selected.
        if (joint.ToString() == selectedText) {
            m_tree->SelectItem(wxTreeItemId(id));
        }
    }
}

// Replaces the tree and the map with the given joints, or with the default skeleton if there are
// none. The list goes into the configuration first, since CreateSubJointTree reads it from there
// by index. Starting from the root, only joints that can be reached through parent IDs get an
// item.
void BVHSettings::CreateJointTree(const std::vector<tavorin::BVHJoint>& joints)
{
    if (m_tree == nullptr) {
        Report("InitializeJointTree");
        return;
    }
    m_tree->DeleteAllItems();
    m_joints.clear();
    std::vector<tavorin::BVHJoint>& stored = m_mainFrame->GetConfig().bvhSettings.joints;
    // OnShow passes this same list in. The conditional makes a temporary from either branch, so
    // the list is copied before it is overwritten.
    stored = joints.empty() ? DefaultSkeleton() : joints;

    m_placed.assign(stored.size(), false);
    m_expanded.clear();
    m_childrenOf.clear();
    for (std::size_t index = 0; index < stored.size(); ++index) {
        m_childrenOf.emplace(stored[index].parentID, index);
    }
    // If no joint counts as a root, this default-constructed one takes its place at the top.
    tavorin::BVHJoint root;
    const auto firstRoot = std::find_if(stored.begin(), stored.end(), [](const auto& j) { return j.IsRoot(); });
    if (firstRoot != stored.end()) {
        root = *firstRoot;
        // Keeps the recursion from hanging the root under a joint whose node ID equals the root's
        // parent ID.
        m_placed[static_cast<std::size_t>(firstRoot - stored.begin())] = true;
    }
    const wxTreeItemId rootItem = m_tree->AddRoot(root.name);
    m_joints[rootItem.GetID()] = root;
    CreateSubJointTree(root, rootItem, 1);
    m_tree->ExpandAll();
    m_tree->SelectItem(rootItem);
    // The toolkit sends no selection event when the root was selected before.
    LoadJoint(root);
}

// Adds the children of one joint and, depth first, their own children. They are found by parent ID
// in m_childrenOf, so with the default skeleton node ID 1 yields Left Upper Arm and Right Upper
// Arm, ordered by their child indexes 0 and 1. Where two joints share a node ID, the children go
// to the one expanded first.
void BVHSettings::CreateSubJointTree(const tavorin::BVHJoint& parent, const wxTreeItemId& parentItem, int level)
{
    if (m_tree == nullptr) {
        Report("InitializeSubJointTree");
        return;
    }
    // A hand-edited list may repeat node IDs or loop; each joint is placed
    // once and each node ID expanded once.
    if (level >= kMaxTreeLevels ||
        std::find(m_expanded.begin(), m_expanded.end(), parent.nodeID) != m_expanded.end()) {
        return;
    }
    m_expanded.push_back(parent.nodeID);
    const std::vector<tavorin::BVHJoint>& stored = m_mainFrame->GetConfig().bvhSettings.joints;
    std::vector<std::size_t> children;
    const auto range = m_childrenOf.equal_range(parent.nodeID);
    for (auto it = range.first; it != range.second; ++it) {
        if (!m_placed[it->second]) {
            children.push_back(it->second);
        }
    }
    std::stable_sort(children.begin(), children.end(),
                     [&](std::size_t a, std::size_t b) { return stored[a].childIndex < stored[b].childIndex; });
    for (const std::size_t index : children) {
        m_placed[index] = true;
    }
    for (const std::size_t index : children) {
        const tavorin::BVHJoint child = stored[index];
        const wxTreeItemId item = AppendJoint(parentItem, child);
        if (child.IsJoint()) {
            CreateSubJointTree(child, item, level + 1);
        }
    }
}

// Creates the tree item and its map entry in one step, as the handlers treat an item without an
// entry as an invalid selection.
wxTreeItemId BVHSettings::AppendJoint(const wxTreeItemId& parentItem, const tavorin::BVHJoint& joint)
{
    const wxTreeItemId item = m_tree->AppendItem(parentItem, joint.name);
    m_joints[item.GetID()] = joint;
    return item;
}

void BVHSettings::OnTreeSelect(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    const tavorin::BVHJoint* joint = item.IsOk() ? JointOf(item) : nullptr;
    if (joint == nullptr) {
        ReportInvalidSelection(m_mainFrame, "BVHSettings", "OnTreeSelect");
        return;
    }
    LoadJoint(*joint);
}

// Fills the fields from the joint and enables those that apply to its kind: offsets for everything
// but a root, positions for a root alone, the node ID and Add for everything but an End Site.
// ChangeValue is needed because OnTextChanged would otherwise write half-filled fields into the
// selected joint. The info bar is dismissed since its message belongs to the fields' earlier
// contents.
void BVHSettings::LoadJoint(const tavorin::BVHJoint& joint)
{
    if (!JointFieldsFound() || m_add == nullptr || m_remove == nullptr) {
        Report("LoadJoint");
        return;
    }
    m_nodeID->Enable(!joint.IsEndSite());
    for (int axis = 0; axis < 3; ++axis) {
        m_offset[axis]->Enable(!joint.IsRoot());
        m_position[axis]->Enable(joint.IsRoot());
    }
    m_add->Enable(!joint.IsEndSite());
    m_remove->Enable(joint.IsJoint() || joint.IsRoot());
    m_name->ChangeValue(joint.name);
    m_nodeID->ChangeValue(formatUnsigned(joint.nodeID));
    const double offsets[3] = {joint.offsetX, joint.offsetY, joint.offsetZ};
    const double positions[3] = {joint.posX, joint.posY, joint.posZ};
    for (int axis = 0; axis < 3; ++axis) {
        m_offset[axis]->ChangeValue(formatNumber(offsets[axis]));
        m_position[axis]->ChangeValue(formatNumber(positions[axis]));
    }
    m_parentID->ChangeValue(formatUnsigned(joint.parentID));
    m_childIndex->ChangeValue(formatUnsigned(joint.childIndex));
    m_infoBar.Dismiss();
}

// The pointer leads into m_joints, so a change through it is a change of the edited skeleton; it
// is null without a selection or a map entry. Callers have to check m_tree first.
tavorin::BVHJoint* BVHSettings::SelectedJoint(wxTreeItemId& item)
{
    item = m_tree->GetSelection();
    if (!item.IsOk()) {
        return nullptr;
    }
    const auto found = m_joints.find(item.GetID());
    return found == m_joints.end() ? nullptr : &found->second;
}

// Reads the fields again on any change and collects the messages for the info bar. The joint is
// updated only if name, node ID and numbers pass together, so a bad entry leaves it as it was. The
// options are taken over one by one, whatever the state of the joint.
void BVHSettings::OnTextChanged(wxCommandEvent& /*event*/)
{
    if (m_tree == nullptr || !JointFieldsFound() || m_rotate == nullptr || m_calibrationDurationField == nullptr ||
        m_calibrationEndField == nullptr || m_separator == nullptr) {
        Report("OnTextChanged");
        return;
    }
    wxTreeItemId item;
    tavorin::BVHJoint* const joint = SelectedJoint(item);
    if (joint == nullptr) {
        ReportInvalidSelection(m_mainFrame, "BVHSettings", "OnTextChanged");
        return;
    }
    m_infoBar.Dismiss();
    wxString message;

    const wxString name = m_name->GetValue();
    bool nameBad = name.empty();
    if (nameBad) {
        message += "Invalid (empty) name!\n";
    }
    long long nodeID = 0;
    // Beyond 32 bits a value would be stored wrapped.
    bool nodeIDBad = !m_nodeID->GetValue().ToLongLong(&nodeID) ||
                     nodeID > static_cast<long long>(std::numeric_limits<std::uint32_t>::max());
    if (nodeIDBad) {
        message += "Invalid node ID!\n";
    }
    const char* const axes[3] = {"X", "Y", "Z"};
    double offsets[3] = {0, 0, 0};
    double positions[3] = {0, 0, 0};
    bool numbersValid = true;
    for (int axis = 0; axis < 3; ++axis) {
        if (!parseNumber(m_offset[axis]->GetValue(), offsets[axis])) {
            message += wxString::Format("Invalid %s offset!\n", axes[axis]);
            numbersValid = false;
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!parseNumber(m_position[axis]->GetValue(), positions[axis])) {
            message += wxString::Format("Invalid %s position!\n", axes[axis]);
            numbersValid = false;
        }
    }
    if (!parseNumber(m_rotate->GetValue(), m_rotationAngle)) {
        m_rotationAngle = 0;
        message += "Invalid rotate value!\n";
    }
    if (!parseNumber(m_calibrationDurationField->GetValue(), m_calibrationDuration)) {
        m_calibrationDuration = 0;
        message += "Invalid calibration duration!\n";
    }
    if (!parseNumber(m_calibrationEndField->GetValue(), m_calibrationEnd)) {
        m_calibrationEnd = 0;
        message += "Invalid calibration end!\n";
    }
    m_separatorIndex = SelectedIndexOr(m_separator, m_separatorIndex);

    // End Sites are exempt because they share node ID 0 and may share a name.
    if (!joint->IsEndSite()) {
        for (const auto& [id, other] : m_joints) {
            if (id == item.GetID()) {
                continue;
            }
            if (!nameBad && other.name == name.ToStdWstring()) {
                message += wxString::Format("Duplicate name (same as '%s')!\n", other.name);
                nameBad = true;
            }
            if (!nodeIDBad) {
                if (static_cast<std::uint32_t>(nodeID) == other.nodeID) {
                    message += nodeID > 0 ? wxString::Format("Duplicate node ID (same as '%s')!\n", other.name)
                                          : wxString("Invalid node ID!\n");
                    // The flag blocks the update and also stops the message from being added again
                    // for each further joint. Entering 0 for a joint meets the 0 of an End Site
                    // and is reported as invalid, not as a duplicate.
                    nodeIDBad = true;
                } else if (nodeID <= 0) {
                    message += "Invalid node ID!\n";
                    nodeIDBad = true;
                }
            }
        }
    }

    if (!nameBad && !nodeIDBad && numbersValid) {
        const std::uint32_t oldNodeID = joint->nodeID;
        const auto newNodeID = static_cast<std::uint32_t>(nodeID);
        joint->name = name.ToStdWstring();
        joint->nodeID = newNodeID;
        joint->SetOffset(offsets[0], offsets[1], offsets[2]);
        joint->SetPosition(positions[0], positions[1], positions[2]);
        // Children refer to their parent by node ID, so they have to follow: when joint 3 becomes
        // 9, each parent ID 3 turns into 9. The duplicate check above has ruled out that 9 belongs
        // to another joint, whose children would get mixed in.
        for (auto& entry : m_joints) {
            if (entry.second.parentID == oldNodeID) {
                entry.second.parentID = newNodeID;
            }
        }
        m_tree->SetItemText(item, name);
    }
    ShowInfoBar(message, wxICON_ERROR);
}

// Adds a joint with the lowest free name number and node ID under the selected one. With the
// default skeleton and Left Hand (4) selected, it becomes Joint1 with node ID 8, parent ID 4 and
// child index 0, and takes over the hand's End Site. With the Torso selected, the two upper arms
// give it child index 2, and it gets a new End Site.
void BVHSettings::OnAddJoint(wxCommandEvent& /*event*/)
{
    if (m_tree == nullptr) {
        Report("OnAddJoint");
        return;
    }
    wxTreeItemId selectedItem;
    const tavorin::BVHJoint* const selected = SelectedJoint(selectedItem);
    if (selected == nullptr) {
        ReportInvalidSelection(m_mainFrame, "BVHSettings", "OnAddJoint");
        return;
    }
    const std::uint32_t parentNodeID = selected->nodeID;
    std::uint32_t nameNumber = 1;
    while (anyJoint(m_joints, [&](const auto& j) { return j.name == wxString::Format("Joint%u", nameNumber); })) {
        ++nameNumber;
    }
    std::uint32_t nodeID = 1;
    while (anyJoint(m_joints, [&](const auto& j) { return j.nodeID == nodeID; })) {
        ++nodeID;
    }
    std::uint32_t childIndex = 0;
    void* endSiteItem = nullptr;
    for (const auto& [id, joint] : m_joints) {
        if (joint.parentID == parentNodeID && id != selectedItem.GetID()) {
            if (joint.IsEndSite()) {
                endSiteItem = endSiteItem == nullptr ? id : endSiteItem;
            } else {
                ++childIndex;
            }
        }
    }
    const tavorin::BVHJoint added(wxString::Format("Joint%u", nameNumber).ToStdWstring(), nodeID, parentNodeID,
                                  childIndex);
    tavorin::BVHJoint endSite(L"End Site", 0, nodeID, 0);
    // The End Site moves as a copy that keeps its offset; only the parent ID changes. The old
    // entry is erased along with the item, as its key would otherwise outlast the item.
    if (endSiteItem != nullptr) {
        endSite = m_joints[endSiteItem];
        endSite.parentID = nodeID;
        m_joints.erase(endSiteItem);
        m_tree->Delete(wxTreeItemId(endSiteItem));
    }
    const wxTreeItemId addedItem = AppendJoint(selectedItem, added);
    AppendJoint(addedItem, endSite);
    m_tree->Expand(selectedItem);
    m_tree->Expand(addedItem);
    m_tree->SelectItem(addedItem);
}

// Lists all the descendants, not just the direct children, in the order the tree shows them,
// without the item itself. A stack replaces recursion, with children pushed in reverse so that the
// first comes out next: for children A and B, where A has a child C, the result is A, C, B.
std::vector<wxTreeItemId> BVHSettings::GetTreeCtrlChildren(const wxTreeItemId& item) const
{
    std::vector<wxTreeItemId> items;
    if (m_tree == nullptr) {
        Report("GetTreeCtrlChildren");
        return items;
    }
    std::vector<wxTreeItemId> pending{item};
    while (!pending.empty()) {
        const wxTreeItemId current = pending.back();
        pending.pop_back();
        if (current != item) {
            items.push_back(current);
        }
        std::vector<wxTreeItemId> children;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(current, cookie); child.IsOk();
             child = m_tree->GetNextChild(current, cookie)) {
            children.push_back(child);
        }
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return items;
}

// Removes the selected joint with its whole subtree and leaves the parent selected. A parent left
// without children gets an End Site: removing Left Hand from the default skeleton moves its End
// Site, offset 10 included, to Left Forearm with parent ID 2. Removing the root instead starts
// over with a minimal skeleton.
void BVHSettings::OnRemoveJoint(wxCommandEvent& /*event*/)
{
    if (m_tree == nullptr) {
        Report("OnRemoveJoint");
        return;
    }
    wxTreeItemId selectedItem;
    if (SelectedJoint(selectedItem) == nullptr) {
        ReportInvalidSelection(m_mainFrame, "BVHSettings", "OnRemoveJoint");
        return;
    }
    const std::vector<wxTreeItemId> descendants = GetTreeCtrlChildren(selectedItem);
    const wxTreeItemId parentItem = m_tree->GetItemParent(selectedItem);
    if (parentItem.IsOk() && JointOf(parentItem) != nullptr) {
        const std::uint32_t parentNodeID = m_joints[parentItem.GetID()].nodeID;
        tavorin::BVHJoint replacement(L"End Site", 0, parentNodeID, 0);
        // A sole descendant is taken over as the replacement, so its offset survives. The
        // replacement is used only if the parent has no other child left.
        if (descendants.size() == 1) {
            replacement = m_joints[descendants.front().GetID()];
            replacement.parentID = parentNodeID;
        }
        for (const wxTreeItemId& descendant : descendants) {
            m_joints.erase(descendant.GetID());
        }
        m_joints.erase(selectedItem.GetID());
        m_tree->Delete(selectedItem);
        if (m_tree->GetChildrenCount(parentItem, false) == 0) {
            AppendJoint(parentItem, replacement);
            m_tree->Expand(parentItem);
        } else {
            // Siblings are renumbered so that a later Add's index is free.
            std::uint32_t index = 0;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = m_tree->GetFirstChild(parentItem, cookie); child.IsOk();
                 child = m_tree->GetNextChild(parentItem, cookie)) {
                // After Left Upper Arm is removed from the default skeleton, Right Upper Arm goes
                // from child index 1 to 0, and the next joint added to the Torso gets 1.
                m_joints[child.GetID()].childIndex = index++;
            }
        }
        m_tree->SelectItem(parentItem);
        // Called directly because SelectItem sends no event if the parent is selected already, and
        // the fields have to show the parent either way.
        LoadJoint(m_joints[parentItem.GetID()]);
        return;
    }
    // Reached for the root, which has no parent item; a lone Root with node ID 1 and its End Site
    // remain to build on.
    m_tree->DeleteAllItems();
    m_joints.clear();
    const tavorin::BVHJoint root(L"Root", 1, 0, 0);
    const wxTreeItemId rootItem = m_tree->AddRoot(root.name);
    m_joints[rootItem.GetID()] = root;
    AppendJoint(rootItem, tavorin::BVHJoint(L"End Site", 0, 1, 0));
    m_tree->ExpandAll();
    m_tree->SelectItem(rootItem);
    LoadJoint(root);
}

// Writes each parent before its children, as GetTreeCtrlChildren lists them, with the root first
// because that list leaves it out. Without a tree the stored list ends up empty, for which
// ForWriter puts in the default skeleton. The options are those last taken over by OnTextChanged
// or loaded from the configuration.
void BVHSettings::OnButtonApply(wxCommandEvent& /*event*/)
{
    tavorin::LogWriterBVHSettings& stored = m_mainFrame->GetConfig().bvhSettings;
    stored.joints.clear();
    if (m_tree != nullptr && m_tree->GetRootItem().IsOk()) {
        const wxTreeItemId root = m_tree->GetRootItem();
        if (const tavorin::BVHJoint* joint = JointOf(root)) {
            stored.joints.push_back(*joint);
        }
        for (const wxTreeItemId& item : GetTreeCtrlChildren(root)) {
            if (const tavorin::BVHJoint* joint = JointOf(item)) {
                stored.joints.push_back(*joint);
            }
        }
    }
    stored.rotationAngle = m_rotationAngle;
    stored.initialPositionDuration = m_calibrationDuration;
    stored.initialPositionTime = m_calibrationEnd;
    stored.separator = static_cast<tavorin::LogWriterBVHSettings::BVHAngleSeparator>(m_separatorIndex);
    Hide();
}

void BVHSettings::OnButtonClose(wxCommandEvent& /*event*/)
{
    m_infoBar.Dismiss();
    Hide();
}

// Closing the window acts like the Close button. The event is not skipped, so the default handling
// does not run and the dialog object lives on.
void BVHSettings::OnClose(wxCloseEvent& /*event*/)
{
    wxCommandEvent none;
    OnButtonClose(none);
}

void BVHSettings::OnButtonLoad(wxCommandEvent& /*event*/)
{
    wxFileDialog chooser(this, "Open file...", wxEmptyString, wxEmptyString,
                         "BVH (Biovision Hierarchy) File (*.bvh)|*.bvh;*.BVH|All Files (*.*)|*.*",
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK) {
        return;
    }
    wxFileName file(chooser.GetPath());
    file.MakeAbsolute();
    const wxString path = file.GetFullPath();
    const wxCharBuffer localPath = path.mb_str(wxConvLibc);
    // data() is null if the path has no form in the C library's encoding, and a std::string must
    // not be built from null.
    const bvhimport::Skeleton skeleton =
        bvhimport::ReadSkeletonFile(localPath.data() == nullptr ? std::string() : std::string(localPath.data()));
    for (const std::wstring& token : skeleton.unhandledTokens) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Unhandled BVH token: " + wxString(token));
    }
    // Checked before the joints, since a refused file may have left some of them in the list and a
    // partial skeleton must not replace the current one.
    if (skeleton.refused) {
        ShowInfoBar(wxString::Format("Unsupported skeleton in '%s': more than %u joints or %d levels.", path,
                                     static_cast<unsigned>(bvhimport::MaxJoints), bvhimport::MaxDepth),
                    wxICON_ERROR);
        return;
    }
    if (skeleton.joints.empty()) {
        // The user's skeleton stays rather than silently becoming the default.
        ShowInfoBar(wxString::Format("No joints found in '%s'.", path), wxICON_ERROR);
        return;
    }
    std::vector<tavorin::BVHJoint> joints;
    joints.reserve(skeleton.joints.size());
    // The brace depth is dropped here: parent ID and child index already carry the nesting that
    // CreateJointTree needs.
    for (const bvhimport::ReadJoint& read : skeleton.joints) {
        joints.push_back(read.joint);
    }
    CreateJointTree(joints);
}

void BVHSettings::ShowInfoBar(const wxString& text, int flags) { m_infoBar.Show(text, flags); }

void BVHSettings::OnHideInfoBar(wxCommandEvent& /*event*/) { m_infoBar.Dismiss(); }
