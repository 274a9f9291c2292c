// The BVH skeleton editor: the tree built from the stored joints, joint
// edits with their checks, Add and Remove, Apply and Close, and the import
// of a skeleton from a .bvh file of another tool through the Load button.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/infobar.h>
#include <wx/treectrl.h>

#include "support/LogCapture.h"
#include "wx/files/BVHFileReader.h"
#include "wx/files/BVHSettings.h"
#include "wx/files/FormatSettingsFixture.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/NumericLocale.h"

namespace studio::test {
namespace {

class BVHSettingsDialog : public FormatSettings {
protected:
    // The dialog fills its tree from the stored settings when it is shown, so a test must change
    // Stored() before calling this. Calling it again within a test shows the dialog anew and
    // points `bvh` at it.
    BVHSettings& Open(int mode = USER_MODE_DEFAULT)
    {
        BVHSettings& made = Make(&TavorinStudio::GetBVHSettingsDialog, mode);
        TavorinStudio::ShowOnTop(&made);
        bvh = &made;
        return made;
    }
    // The settings as the program keeps them, not the dialog's working copy. Edits reach them
    // through Apply, and an import reaches them at once.
    tavorin::LogWriterBVHSettings& Stored() { return settings.bvhSettings; }
    wxTreeCtrl& Tree() const
    {
        auto* tree = dynamic_cast<wxTreeCtrl*>(bvh->FindWindow("bvh_settings_tree"));
        EXPECT_NE(tree, nullptr);
        return *tree;
    }
    // The n-th item of that label, depth first.
    wxTreeItemId Item(const wxString& label, int nth = 0) const
    {
        std::vector<wxTreeItemId> pending{Tree().GetRootItem()};
        while (!pending.empty()) {
            const wxTreeItemId item = pending.back();
            pending.pop_back();
            // The count goes down only on items whose label matches, because the right-hand side
            // is not evaluated otherwise. Item("End Site", 1) therefore passes the first End Site
            // and returns the second.
            if (Tree().GetItemText(item) == label && nth-- == 0) {
                return item;
            }
            std::vector<wxTreeItemId> children;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId c = Tree().GetFirstChild(item, cookie); c.IsOk(); c = Tree().GetNextChild(item, cookie)) {
                children.push_back(c);
            }
            // Pushed in reverse, so that the first child is on top of the stack and is visited
            // next. This is what makes the numbering follow the order seen in the tree.
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
        // A missing label fails the test but does not stop it; the caller goes on with an invalid
        // item.
        ADD_FAILURE() << "no item " << label;
        return wxTreeItemId();
    }
    // The tree as "label(child, child)" text.
    wxString Shape(const wxTreeItemId& item) const
    {
        wxString text = Tree().GetItemText(item);
        wxTreeItemIdValue cookie;
        wxString children;
        for (wxTreeItemId c = Tree().GetFirstChild(item, cookie); c.IsOk(); c = Tree().GetNextChild(item, cookie)) {
            children += (children.empty() ? "" : ", ") + Shape(c);
        }
        // A leaf is written without brackets, so "A(B)" means that B has no children.
        return children.empty() ? text : text + "(" + children + ")";
    }
    wxString Shape() const { return Shape(Tree().GetRootItem()); }
    // Returns a copy, so a test can hold a joint's state from before an edit and compare it
    // afterwards. An item without a joint fails the test and gives a default joint.
    tavorin::BVHJoint Joint(const wxString& label, int nth = 0) const
    {
        const tavorin::BVHJoint* joint = bvh->JointOf(Item(label, nth));
        EXPECT_NE(joint, nullptr) << label;
        return joint == nullptr ? tavorin::BVHJoint() : *joint;
    }
    void Select(const wxString& label, int nth = 0) { Tree().SelectItem(Item(label, nth)); }
    wxString Selected() const { return Tree().GetItemText(Tree().GetSelection()); }
    wxString Text(const char* name) const { return Field(*bvh, name).GetValue(); }
    // Comparing sets of texts makes the check independent of the order in which joints are stored.
    // Equal texts would fall together in a set, so the tests check the number of joints
    // separately.
    static std::set<std::wstring> TextForms(const std::vector<tavorin::BVHJoint>& joints)
    {
        std::set<std::wstring> forms;
        for (const auto& joint : joints) {
            forms.insert(joint.ToString());
        }
        return forms;
    }
    // Answers the Load button's file chooser with `path`.
    void Load(const wxString& path, FileChooserOffer* offer = nullptr)
    {
        FileChooserOffer ignored;
        ModalAnswers answers;
        // The answer must be registered before the button is pressed, because the file chooser is
        // modal and runs inside PressButton.
        answers.Expect(FileChooserAnswer(path, offer != nullptr ? offer : &ignored));
        PressButton(bvh, "bvh_settings_load");
    }
    static wxString Fixture(const char* name)
    {
        return SourcePath(std::string("/tests/wx/files/data/") + name);
    }

    BVHSettings* bvh = nullptr;
};

// The default skeleton has seven named joints and two End Sites, which are the nine joints counted
// in the tests below.
const char* const kTorsoTree = "Torso(Left Upper Arm(Left Forearm(Left Hand(End Site))), "
                               "Right Upper Arm(Right Forearm(Right Hand(End Site))))";

TEST_F(BVHSettingsDialog, TheFirstShowStoresAndShowsTheDefaultSkeleton)
{
    // An empty joint list is what makes the dialog store the default skeleton on show. Most tests
    // here start this way to get a known tree.
    Stored().joints.clear();
    Open();
    EXPECT_EQ(TextForms(Stored().joints), TextForms(BVHSettings::DefaultSkeleton()));
    EXPECT_EQ(Stored().joints.size(), 9u);
    EXPECT_EQ(Shape(), kTorsoTree);
    EXPECT_TRUE(Tree().IsExpanded(Item("Left Hand")));
    EXPECT_EQ(Selected(), "Torso");
    // The selected root has a position but no parent, so its offset fields are locked while its
    // position fields can be edited.
    EXPECT_FALSE(Field(*bvh, "bvh_settings_offset_x").IsEnabled());
    EXPECT_TRUE(Field(*bvh, "bvh_settings_position_y").IsEnabled());
    EXPECT_EQ(Text("bvh_settings_position_x"), "0");
    EXPECT_EQ(Text("bvh_settings_position_y"), "100");
    EXPECT_EQ(Text("bvh_settings_nodeid"), "1");
    EXPECT_FALSE(Field(*bvh, "bvh_settings_parentid").IsShown());
    EXPECT_EQ(Field(*bvh, "bvh_settings_name").GetToolTipText(), "The unique name of the joint.");
    EXPECT_EQ(bvh->FindWindow("bvh_settings_add")->GetToolTipText(),
              "Add a new joint as child of the currently selected joint.\n"
              "If the selected joint has no children, the new joint will take over the 'End Site'. "
              "Otherwise a new 'End Site' is added.");
    SaveScreenshot(bvh, "bvh-settings-default");
}

TEST_F(BVHSettingsDialog, ExpertModeShowsTheParentAndChildIndexDisabled)
{
    Stored().joints.clear();
    Open(USER_MODE_EXPERT);
    // The two fields are there for information only: expert mode shows them, but they follow from
    // the tree and cannot be typed into.
    for (const char* name : {"bvh_settings_parentid", "bvh_settings_childindex"}) {
        EXPECT_TRUE(Field(*bvh, name).IsShown()) << name;
        EXPECT_FALSE(Field(*bvh, name).IsEnabled()) << name;
    }
    EXPECT_TRUE(bvh->FindWindow("bvh_settings_parentid_text")->IsShown());
    SaveScreenshot(bvh, "bvh-settings-expert");
}

TEST_F(BVHSettingsDialog, AddNamesAndNumbersTheSmallestFreeAndTakesOverTheEndSite)
{
    Stored().joints.clear();
    Open();
    Select("Torso");
    PressButton(bvh, "bvh_settings_add");
    EXPECT_EQ(Selected(), "Joint1");
    tavorin::BVHJoint added = Joint("Joint1");
    // The default joints use the IDs 1 to 7, so 8 is the smallest free one. Torso already has two
    // arms with the indexes 0 and 1, hence child index 2.
    EXPECT_EQ(added.nodeID, 8u);
    EXPECT_EQ(added.parentID, 1u);
    EXPECT_EQ(added.childIndex, 2u);
    EXPECT_EQ(Shape(Item("Joint1")), "Joint1(End Site)");
    // Torso has children other than an End Site, so the new joint gets an End Site of its own.
    // Counted depth first it comes after those of both hands, which makes it number 2 from 0.
    EXPECT_EQ(Joint("End Site", 2).parentID, 8u);
    Select("Torso");
    PressButton(bvh, "bvh_settings_add");
    EXPECT_EQ(Joint("Joint2").nodeID, 9u);
    EXPECT_EQ(Joint("Joint2").childIndex, 3u);

    Stored().joints.clear();
    Open();
    // The other case: Left Hand has nothing but an End Site. The new joint is put between the two,
    // and the End Site keeps its offset of 10 while its parent changes from 4 to 8.
    Select("Left Hand");
    PressButton(bvh, "bvh_settings_add");
    added = Joint("Joint1");
    EXPECT_EQ(added.nodeID, 8u);
    EXPECT_EQ(added.parentID, 4u);
    EXPECT_EQ(added.childIndex, 0u);
    EXPECT_EQ(Shape(Item("Left Hand")), "Left Hand(Joint1(End Site))");
    EXPECT_DOUBLE_EQ(Joint("End Site").offsetX, 10);
    EXPECT_EQ(Joint("End Site").parentID, 8u);
}

TEST_F(BVHSettingsDialog, RemoveMovesALoneEndSiteRenumbersSiblingsAndResetsTheRoot)
{
    Stored().joints.clear();
    Open();
    // Left Hand carries only an End Site, which is not lost with it but moves up to Left Forearm,
    // the joint with ID 2, and keeps its offset.
    Select("Left Hand");
    PressButton(bvh, "bvh_settings_remove");
    EXPECT_EQ(Shape(Item("Left Forearm")), "Left Forearm(End Site)");
    EXPECT_EQ(Joint("End Site").parentID, 2u);
    EXPECT_DOUBLE_EQ(Joint("End Site").offsetX, 10);
    EXPECT_EQ(Selected(), "Left Forearm");

    // This joint has a real child, so its whole branch goes, the forearm and the moved End Site
    // included. Right Upper Arm then closes the gap in the numbering and drops from index 1 to 0.
    Select("Left Upper Arm");
    PressButton(bvh, "bvh_settings_remove");
    EXPECT_EQ(Shape(), "Torso(Right Upper Arm(Right Forearm(Right Hand(End Site))))");
    EXPECT_EQ(Joint("Right Upper Arm").childIndex, 0u);
    Select("Torso");
    PressButton(bvh, "bvh_settings_add");
    // ID 2 became free with the removed forearm, so the search for the smallest free ID finds it
    // before 8.
    EXPECT_EQ(Joint("Joint1").nodeID, 2u);
    EXPECT_EQ(Joint("Joint1").childIndex, 1u);

    // The tree is never left without a root: removing the root puts a fresh joint named Root with
    // ID 1 and an End Site in its place.
    Select("Torso");
    PressButton(bvh, "bvh_settings_remove");
    EXPECT_EQ(Shape(), "Root(End Site)");
    EXPECT_EQ(Joint("Root").nodeID, 1u);
    EXPECT_EQ(Joint("End Site").parentID, 1u);
    EXPECT_EQ(Selected(), "Root");
}

TEST_F(BVHSettingsDialog, RefusedEditsShowTheirMessagesAndKeepTheJoint)
{
    struct Case {
        const char* select;
        const char* field;
        const char* text;
        const char* message;
    };
    // The two large IDs check the range before the value is narrowed to 32 bits. 4294967296 is
    // 2^32 and would wrap to 0; 4294967304 is 2^32 + 8 and would wrap to 8, which is free and
    // would be accepted wrongly.
    const Case cases[] = {
        {"Left Hand", "bvh_settings_name", "", "Invalid (empty) name!"},
        {"Left Hand", "bvh_settings_name", "Left Forearm", "Duplicate name (same as 'Left Forearm')!"},
        {"Left Hand", "bvh_settings_name", "End Site", "Duplicate name (same as 'End Site')!"},
        {"Left Hand", "bvh_settings_nodeid", "0", "Invalid node ID!"},
        {"Left Hand", "bvh_settings_nodeid", "-3", "Invalid node ID!"},
        {"Left Hand", "bvh_settings_nodeid", "2", "Duplicate node ID (same as 'Left Forearm')!"},
        {"Left Hand", "bvh_settings_nodeid", "4294967296", "Invalid node ID!"},
        {"Left Hand", "bvh_settings_nodeid", "4294967304", "Invalid node ID!"},
        {"Left Hand", "bvh_settings_offset_x", "x", "Invalid X offset!"},
        {"Torso", "bvh_settings_position_y", "y", "Invalid Y position!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        // Each case starts from a fresh default skeleton, so an edit or a message of the case
        // before cannot influence it.
        Stored().joints.clear();
        Open();
        Select(c.select);
        const tavorin::BVHJoint before = Joint(c.select);
        TypeText(bvh, c.field, c.text);
        EXPECT_EQ(bvh->InfoBar().GetText(), c.message);
        EXPECT_EQ(bvh->InfoBar().GetFlags(), wxICON_ERROR);
        // The joint is taken from the selected item and not looked up by name, so the comparison
        // would also notice a changed name.
        EXPECT_EQ(bvh->JointOf(Tree().GetSelection())->ToString(), before.ToString());
        EXPECT_EQ(Text(c.field), c.text) << "the field keeps what was typed";
    }

    // Messages of several fields stand together, one per line, whether the field belongs to the
    // joint or to the options. A later error does not replace an earlier one.
    Stored().joints.clear();
    Open();
    Select("Left Hand");
    TypeText(bvh, "bvh_settings_name", "");
    TypeText(bvh, "bvh_settings_offset_x", "x");
    TypeText(bvh, "bvh_settings_calibration_end", "y");
    EXPECT_EQ(bvh->InfoBar().GetText(), "Invalid (empty) name!\nInvalid X offset!\nInvalid calibration end!");
}

TEST_F(BVHSettingsDialog, AcceptedEditsCarryTheNodeIDAndRenameItems)
{
    Stored().joints.clear();
    Open();
    Select("Left Hand");
    // The End Site refers to its parent by ID, so a changed ID has to be carried over to the
    // children or the link between them would break.
    TypeText(bvh, "bvh_settings_nodeid", "12");
    EXPECT_EQ(Joint("Left Hand").nodeID, 12u);
    EXPECT_EQ(Joint("End Site").parentID, 12u);
    // Number 1 is the second End Site, the one below Right Hand. It can be renamed like any other
    // joint.
    Select("End Site", 1);
    TypeText(bvh, "bvh_settings_name", "Tip");
    EXPECT_EQ(Shape(Item("Right Hand")), "Right Hand(Tip)");
    Select("Torso");
    TypeText(bvh, "bvh_settings_name", "Body");
    EXPECT_EQ(Tree().GetItemText(Tree().GetRootItem()), "Body");
}

TEST_F(BVHSettingsDialog, AnInvalidRotateSetsZeroThatApplyStores)
{
    Stored().joints.clear();
    Stored().rotationAngle = 30;
    Open();
    Select("Left Hand");
    TypeText(bvh, "bvh_settings_rotate", "15");
    EXPECT_DOUBLE_EQ(bvh->WorkingRotationAngle(), 15);
    TypeText(bvh, "bvh_settings_offset_x", "31");
    // The text is a digit followed by the letter o. Where a refused joint field keeps its old
    // value, a refused option falls from 15 to 0; the joint's offset of 31 typed before is not
    // touched.
    TypeText(bvh, "bvh_settings_rotate", "1o");
    EXPECT_EQ(bvh->InfoBar().GetText(), "Invalid rotate value!");
    EXPECT_DOUBLE_EQ(Joint("Left Hand").offsetX, 31);
    EXPECT_DOUBLE_EQ(bvh->WorkingRotationAngle(), 0);
    TypeText(bvh, "bvh_settings_calibration_duration", "z");
    EXPECT_DOUBLE_EQ(bvh->WorkingCalibrationDuration(), 0);
    // Apply is not held back by the messages still showing. It closes the dialog and stores the
    // zeros, so the earlier angle of 30 is gone.
    PressButton(bvh, "bvh_settings_apply");
    EXPECT_FALSE(bvh->IsShown());
    EXPECT_DOUBLE_EQ(Stored().rotationAngle, 0);
    EXPECT_DOUBLE_EQ(Stored().initialPositionDuration, 0);
    EXPECT_EQ(Stored().joints.size(), 9u);
}

TEST_F(BVHSettingsDialog, WithoutASelectionEditsAddAndRemoveAreNotTaken)
{
    Stored().joints.clear();
    Open();
    // The toolkit's tree selects its root again when idle.
    Tree().Unselect();
    // Without a selected item the whole edit is dropped, even for the rotation, which does not
    // belong to a joint.
    TypeText(bvh, "bvh_settings_rotate", "45");
    EXPECT_DOUBLE_EQ(bvh->WorkingRotationAngle(), 0);
    // Cleared again before each step, since the root may have been selected again in the meantime
    // and the step would then act on it.
    Tree().Unselect();
    PressButton(bvh, "bvh_settings_add");
    Tree().Unselect();
    PressButton(bvh, "bvh_settings_remove");
    EXPECT_EQ(Shape(), kTorsoTree);
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "BVHSettings: OnTextChanged invalid selection"));
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "BVHSettings: OnAddJoint invalid selection"));
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "BVHSettings: OnRemoveJoint invalid selection"));
}

TEST_F(BVHSettingsDialog, CloseDropsEditsAndKeepsAnUnchangedSelection)
{
    Stored().joints.clear();
    Stored().rotationAngle = 30;
    Open();
    Select("Left Hand");
    TypeText(bvh, "bvh_settings_name", "Paw");
    TypeText(bvh, "bvh_settings_rotate", "5");
    // The selection moves to a joint that was not edited. It still exists unchanged when the
    // dialog is shown again, so it can be selected once more.
    Select("Right Forearm");
    PressButton(bvh, "bvh_settings_close");
    EXPECT_FALSE(bvh->IsShown());
    // Showing the same dialog again reads the stored settings afresh, which is where the edited
    // name and the angle of 5 disappear.
    TavorinStudio::ShowOnTop(bvh);
    EXPECT_EQ(Shape(), kTorsoTree);
    EXPECT_EQ(Selected(), "Right Forearm");
    EXPECT_EQ(Text("bvh_settings_rotate"), "30");
    // Applying right after the reopening proves that the working value was reset too and not only
    // the text in the field.
    PressButton(bvh, "bvh_settings_apply");
    EXPECT_DOUBLE_EQ(Stored().rotationAngle, 30);
}

TEST_F(BVHSettingsDialog, ASeparatorOutsideTheChoiceIsKept)
{
    Stored().joints.clear();
    // The value 7 has no entry in the choice, so the control shows no selection. The dialog must
    // carry the number along and not write back an index taken from the control.
    Stored().separator = static_cast<tavorin::LogWriterBVHSettings::BVHAngleSeparator>(7);
    Open();
    auto* choice = dynamic_cast<wxChoice*>(bvh->FindWindow("bvh_settings_separator"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
    // An unrelated edit makes sure that storing other options leaves the unknown separator alone.
    TypeText(bvh, "bvh_settings_rotate", "1");
    PressButton(bvh, "bvh_settings_apply");
    EXPECT_EQ(static_cast<unsigned>(Stored().separator), 7u);

    Open();
    choice = dynamic_cast<wxChoice*>(bvh->FindWindow("bvh_settings_separator"));
    choice->SetSelection(1);
    // wxChoice sends no event when its selection is set from code, so the event of a user's pick
    // is built and sent by hand.
    wxCommandEvent picked(wxEVT_CHOICE, choice->GetId());
    picked.SetInt(1);
    picked.SetEventObject(choice);
    choice->ProcessWindowEvent(picked);
    PressButton(bvh, "bvh_settings_apply");
    EXPECT_EQ(Stored().separator, tavorin::LogWriterBVHSettings::SEPARATOR_BLANK);
}

TEST_F(BVHSettingsDialog, HandMadeListsArePlacedOnceEach)
{
    using J = tavorin::BVHJoint;
    struct Case {
        std::vector<J> joints;
        const char* shape;
    };
    // In the first list C repeats ID 1 and hangs below B, whose parent is ID 1; placing each joint
    // once ends that loop after C. In the second, X and Y share child index 0 and both appear. In
    // the third, A and B are each other's parents, so no joint has parent 0 to start from.
    const std::vector<Case> cases{
        {{J(L"A", 1, 0, 0), J(L"B", 2, 1, 0), J(L"C", 1, 2, 0)}, "A(B(C))"},
        {{J(L"A", 1, 0, 0), J(L"X", 5, 1, 0), J(L"Y", 6, 1, 0)}, "A(X, Y)"},
        {{J(L"A", 1, 2, 0), J(L"B", 2, 1, 0)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        Stored().joints = c.joints;
        Open();
        EXPECT_EQ(Shape(), c.shape);
    }
    EXPECT_FALSE(Tree().ItemHasChildren(Tree().GetRootItem()));
}

TEST_F(BVHSettingsDialog, LoadImportsASkeletonAndStoresItAtOnce)
{
    Stored().joints.clear();
    Open();
    FileChooserOffer offer;
    Load(Fixture("hips-chest.bvh"), &offer);
    EXPECT_EQ(offer.title, "Open file...");
    EXPECT_EQ(offer.wildcard, "BVH (Biovision Hierarchy) File (*.bvh)|*.bvh;*.BVH|All Files (*.*)|*.*");
    EXPECT_EQ(Shape(), "Hips(Chest(End Site))");
    EXPECT_EQ(Selected(), "Hips");
    // Checked before Apply is pressed: the import writes to the stored settings by itself.
    ASSERT_EQ(Stored().joints.size(), 3u);
    EXPECT_EQ(Stored().joints[0].name, L"Hips");
    EXPECT_DOUBLE_EQ(Stored().joints[0].posY, 90);
    // Close drops edits, but an import is already stored and stays.
    PressButton(bvh, "bvh_settings_close");
    EXPECT_EQ(Stored().joints.size(), 3u);
}

TEST_F(BVHSettingsDialog, ASecondRootIsStoredButApplyKeepsWhatTheTreeShows)
{
    Stored().joints.clear();
    Open();
    Load(Fixture("legs-two-roots.bvh"));
    EXPECT_EQ(Shape(), "Hips(Left Upper Leg(LeftFoot(End Site)), RightLeg(End  Site))");
    // The stored list holds all seven joints read, while the tree has a single root and shows six.
    // "Second" is missing from the tree.
    EXPECT_EQ(Stored().joints.size(), 7u);
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "Unhandled BVH token: joint"));
    // Apply writes what the tree holds, so the joint that is not shown drops out and the seven
    // stored joints become six.
    PressButton(bvh, "bvh_settings_apply");
    EXPECT_EQ(Stored().joints.size(), 6u);
}

// The chooser takes only a file that exists: this one is gone once chosen.
class VanishingFileAnswer : public FileChooserAnswer {
public:
    using FileChooserAnswer::FileChooserAnswer;

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        // The base class has to answer first, because it gives the dialog its path. Removing the
        // file afterwards puts the loss between the choice and the reading.
        const int answer = FileChooserAnswer::OnInvoked(dialog);
        wxRemoveFile(dialog->GetPath());
        return answer;
    }
};

TEST_F(BVHSettingsDialog, AFileWithoutJointsKeepsTheSkeleton)
{
    // A failed load must leave both the tree and the stored joints as they were and name the
    // chosen path in an error message.
    const auto expectKept = [this](const wxString& path) {
        EXPECT_EQ(Shape(), kTorsoTree);
        EXPECT_EQ(Stored().joints.size(), 9u);
        EXPECT_EQ(bvh->InfoBar().GetText(), "No joints found in '" + path + "'.");
        EXPECT_EQ(bvh->InfoBar().GetFlags(), wxICON_ERROR);
    };
    for (const char* name : {"empty.bvh", "no-hierarchy.bvh", "root-alone.bvh"}) {
        SCOPED_TRACE(name);
        Stored().joints.clear();
        Open();
        const wxString path = Fixture(name);
        Load(path);
        expectKept(path);
    }

    SCOPED_TRACE("a file gone after it was chosen");
    Stored().joints.clear();
    Open();
    const wxString gone = PathOf("gone.bvh");
    // A copy of a file that imports well, so that the missing file is the only possible reason for
    // the failure.
    wxCopyFile(Fixture("hips-chest.bvh"), gone);
    {
        FileChooserOffer offer;
        ModalAnswers answers;
        answers.Expect(VanishingFileAnswer(gone, &offer));
        PressButton(bvh, "bvh_settings_load");
    }
    // Makes sure that the file was really removed. Otherwise the import would succeed and the next
    // checks would fail for a misleading reason.
    ASSERT_FALSE(wxFileExists(gone));
    expectKept(gone);
}

TEST_F(BVHSettingsDialog, SkeletonsPastTheLimitsAreRefusedAndTheDeepestAllowedIsShownWhole)
{
    // Writes a single branch of `depth` levels: the root, the joints J2 to J(depth - 1) and an End
    // Site. A depth of 256 therefore gives 256 joints and as many closing braces.
    const auto write = [this](const char* name, int depth) {
        const wxString path = PathOf(name);
        // The stream is closed when the lambda returns, so the text is complete on disk before
        // Load reads it.
        std::ofstream out(path.ToStdString());
        out << "HIERARCHY\nROOT R\n{\n";
        for (int level = 2; level < depth; ++level) {
            out << "JOINT J" << level << "\n{\nOFFSET 0 1 0\n";
        }
        out << "End Site\n{\nOFFSET 0 1 0\n";
        for (int level = 0; level < depth; ++level) {
            out << "}\n";
        }
        return path;
    };
    Stored().joints.clear();
    Open();
    Load(write("deepest.bvh", bvhimport::MaxDepth));
    EXPECT_EQ(Stored().joints.size(), static_cast<std::size_t>(bvhimport::MaxDepth));
    EXPECT_EQ(Tree().GetCount(), static_cast<unsigned>(bvhimport::MaxDepth));
    EXPECT_NO_FATAL_FAILURE(Item("End Site"));

    // One level more is refused as a whole and not cut off at the limit, so the 256 joints of the
    // first import remain in the settings and the tree.
    const wxString tooDeep = write("too-deep.bvh", bvhimport::MaxDepth + 1);
    Load(tooDeep);
    EXPECT_EQ(bvh->InfoBar().GetText(),
              "Unsupported skeleton in '" + tooDeep + "': more than 10000 joints or 256 levels.");
    EXPECT_EQ(Stored().joints.size(), static_cast<std::size_t>(bvhimport::MaxDepth));
    EXPECT_EQ(Tree().GetCount(), static_cast<unsigned>(bvhimport::MaxDepth));
}

TEST_F(BVHSettingsDialog, TenThousandJointsImportAndOneMoreIsRefused)
{
    // A root with `children` joints beside each other.
    const auto write = [this](const char* name, std::size_t children) {
        const wxString path = PathOf(name);
        std::ofstream out(path.ToStdString());
        out << "HIERARCHY\nROOT R\n{\nOFFSET 0 0 0\n";
        for (std::size_t i = 0; i < children; ++i) {
            out << "JOINT J" << i << "\n{\nOFFSET 1 0 0\n}\n";
        }
        out << "}\n";
        return path;
    };
    const auto full = static_cast<unsigned>(bvhimport::MaxJoints);
    Stored().joints.clear();
    Open();
    // With the root, MaxJoints - 1 children make exactly 10000 joints, the largest number that is
    // accepted.
    Load(write("widest.bvh", bvhimport::MaxJoints - 1));
    EXPECT_TRUE(bvh->InfoBar().GetText().empty());
    EXPECT_EQ(Stored().joints.size(), bvhimport::MaxJoints);
    EXPECT_EQ(Tree().GetCount(), full);
    // The false asks for direct children only, which shows that the joints are beside each other
    // below the root and not nested.
    EXPECT_EQ(Tree().GetChildrenCount(Tree().GetRootItem(), false), full - 1);
    EXPECT_EQ(Selected(), "R");

    const wxString tooWide = write("too-wide.bvh", bvhimport::MaxJoints);
    // The root and 10000 children are one joint too many. The message is the same as for the depth
    // limit, and the earlier import stays in place.
    Load(tooWide);
    EXPECT_EQ(bvh->InfoBar().GetText(),
              "Unsupported skeleton in '" + tooWide + "': more than 10000 joints or 256 levels.");
    EXPECT_EQ(bvh->InfoBar().GetFlags(), wxICON_ERROR);
    EXPECT_EQ(Stored().joints.size(), bvhimport::MaxJoints);
    EXPECT_EQ(Tree().GetCount(), full);
}

TEST_F(BVHSettingsDialog, OutsideNamesRoundTripThroughTheSettingsFile)
{
    const ScopedLocale utf8(LC_CTYPE, "C.UTF-8");
    ASSERT_TRUE(utf8.Active());
    Stored().joints.clear();
    Open();
    Load(Fixture("outside-names.bvh"));
    // These names are hard to store as text: quotes, a backslash, a part that looks like an option
    // and a letter outside ASCII. If the fourth were taken apart on reading, its ID would become
    // 99 and not stay 4.
    const std::vector<std::wstring> names{L"Arm \"L\"", L"it's", L"back\\slash", L"x --nodeID=99",
                                          L"Brustk\u00f6rper"};
    ASSERT_EQ(Stored().joints.size(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Stored().joints[i].name, names[i]);
        EXPECT_EQ(Stored().joints[i].nodeID, i + 1);
    }
    // A copy, because the stored joints are cleared below before they are read back.
    const std::vector<tavorin::BVHJoint> imported = Stored().joints;
    {
        // The inner block matters: wxFileConfig writes its pending changes when it is destroyed,
        // so the file must be closed before the second object opens it.
        wxFileConfig file(wxT("TavorinStudioTest"), wxString(), PathOf("names.ini"), wxString(),
                          wxCONFIG_USE_LOCAL_FILE);
        settings.StoreToConfig(&file, wxT("Default"));
    }
    // Emptied first, so that the joints compared at the end can only come from the file.
    Stored().joints.clear();
    wxFileConfig file(wxT("TavorinStudioTest"), wxString(), PathOf("names.ini"), wxString(), wxCONFIG_USE_LOCAL_FILE);
    tavorin::test::LogCapture log(1);
    settings.LoadFromConfig(&file, wxT("Default"), false);
    // A setting that could not be read is reported in the log, so a clean comparison alone is not
    // enough; each captured line is searched for that report.
    for (const std::string& line : log.Texts()) {
        EXPECT_EQ(line.find("Problem using bvhSettings"), std::string::npos) << line;
    }
    ASSERT_EQ(Stored().joints.size(), imported.size());
    for (std::size_t i = 0; i < imported.size(); ++i) {
        EXPECT_EQ(Stored().joints[i].ToString(), imported[i].ToString());
    }
}

TEST_F(BVHSettingsDialog, EveryControlHasItsTooltip)
{
    Stored().joints.clear();
    // Expert mode is used because the parent ID and child index are shown only there.
    Open(USER_MODE_EXPERT);
    const std::pair<const char*, const char*> tooltips[] = {
        {"bvh_settings_name", "The unique name of the joint."},
        {"bvh_settings_nodeid", "The unique node ID of the sensor node for this joint."},
        {"bvh_settings_offset_x", "The X-offset to the previous joint."},
        {"bvh_settings_offset_y", "The Y-offset to the previous joint."},
        {"bvh_settings_offset_z", "The Z-offset to the previous joint."},
        {"bvh_settings_position_x", "The X-position of the joint."},
        {"bvh_settings_position_y", "The Y-position of the joint."},
        {"bvh_settings_position_z", "The Z-position of the joint."},
        {"bvh_settings_parentid", "The node ID of the parent joint."},
        {"bvh_settings_childindex", "The 0-based index in the parent joint."},
        {"bvh_settings_rotate", "Rotation to apply to the X and Z offset to make the model line up with the data."},
        {"bvh_settings_calibration_duration", "Number of seconds to use for calibration data."},
        {"bvh_settings_calibration_end", "Number of seconds after which to stop calibrating."},
        {"bvh_settings_separator", "Separation characters between frame angles."},
        {"bvh_settings_add", "Add a new joint as child of the currently selected joint.\n"
                             "If the selected joint has no children, the new joint will take over the 'End Site'. "
                             "Otherwise a new 'End Site' is added."},
        {"bvh_settings_remove", "Remove the selected joint and all of its children.\n"
                                "If the joint has no children (except the 'End Site'), the 'End Site' is moved to "
                                "the parent-joint."},
        {"bvh_settings_load", "Load a model from a bvh file."},
        {"bvh_settings_apply", "Apply the modified settings and close the dialog."},
        {"bvh_settings_close", "Discard the modified settings and close the dialog."},
    };
    for (const auto& [name, tooltip] : tooltips) {
        const wxWindow* control = bvh->FindWindow(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->GetToolTipText(), tooltip) << name;
    }
    // The tree and the two labels have no tooltip, and the test holds them to that.
    for (const char* name : {"bvh_settings_tree", "bvh_settings_parentid_text", "bvh_settings_childindex_text"}) {
        EXPECT_TRUE(bvh->FindWindow(name)->GetToolTipText().empty()) << name;
    }
}

TEST_F(BVHSettingsDialog, TheInfoBarTakesTheChosenPlaceholderAndHidesWithItsButton)
{
    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop ? "on top" : "at the bottom");
        // Set before the dialog is opened, since the place of the bar is decided while the dialog
        // is being set up.
        settings.infobarOnTop = onTop;
        Stored().joints.clear();
        Open();
        wxInfoBar* bar = bvh->InfoBar().GetBar();
        ASSERT_NE(bar, nullptr);
        wxSizer* sizer = bvh->GetSizer();
        // The bar is expected at the outer edge of the layout: item 0 at the top, or the last item
        // at the bottom.
        const std::size_t place = onTop ? 0 : sizer->GetItemCount() - 1;
        EXPECT_EQ(sizer->GetItem(place)->GetWindow(), bar);
        EXPECT_FALSE(bvh->FindWindow(onTop ? "bvh_settings_infobar_placeholder_top"
                                           : "bvh_settings_infobar_placeholder_bottom")
                         ->IsShown());
        EXPECT_NE(sizer->GetItem(bvh->FindWindow(onTop ? "bvh_settings_infobar_placeholder_bottom"
                                                       : "bvh_settings_infobar_placeholder_top")),
                  nullptr)
            << "the other placeholder stays in place";

        Select("Left Hand");
        TypeText(bvh, "bvh_settings_name", "");
        EXPECT_TRUE(bar->IsShown());
        // Sends the event of the bar's own hide button. Its handling must clear the collected text
        // as well as hide the bar, or old messages would return with the next error.
        wxCommandEvent hide(wxEVT_BUTTON, DialogInfoBar::kHideId);
        hide.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(hide);
        EXPECT_FALSE(bar->IsShown());
        EXPECT_TRUE(bvh->InfoBar().GetText().empty());
        EXPECT_EQ(Text("bvh_settings_name"), "") << "hiding the message leaves the field";
    }
}

TEST_F(BVHSettingsDialog, AnInvalidOptionTextSetsItsOwnWorkingValueToZero)
{
    struct Case {
        const char* field;
        const char* message;
        // A pointer to the getter of the option under test, so that one loop can serve all three
        // fields.
        double (BVHSettings::*working)() const;
        // Stored after Apply: rotation angle, calibration duration, calibration end.
        double stored[3];
    };
    // In each row only the tested option becomes 0. The others keep their starting values of 30,
    // 0.5 and 2, which would show an error that resets the wrong option.
    const Case cases[] = {
        {"bvh_settings_rotate", "Invalid rotate value!", &BVHSettings::WorkingRotationAngle, {0, 0.5, 2}},
        {"bvh_settings_calibration_duration", "Invalid calibration duration!",
         &BVHSettings::WorkingCalibrationDuration, {30, 0, 2}},
        {"bvh_settings_calibration_end", "Invalid calibration end!", &BVHSettings::WorkingCalibrationEnd,
         {30, 0.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Stored().joints.clear();
        Stored().rotationAngle = 30;
        Stored().initialPositionDuration = 0.5;
        Stored().initialPositionTime = 2;
        Open();
        Select("Left Hand");
        // A valid value comes first, so the 0 expected later must come from the refused text and
        // cannot be left over from the start.
        TypeText(bvh, c.field, "15");
        EXPECT_DOUBLE_EQ((bvh->*c.working)(), 15);
        EXPECT_TRUE(bvh->InfoBar().GetText().empty());
        TypeText(bvh, c.field, "1o");
        EXPECT_EQ(bvh->InfoBar().GetText(), c.message);
        EXPECT_DOUBLE_EQ((bvh->*c.working)(), 0);
        PressButton(bvh, "bvh_settings_apply");
        EXPECT_DOUBLE_EQ(Stored().rotationAngle, c.stored[0]);
        EXPECT_DOUBLE_EQ(Stored().initialPositionDuration, c.stored[1]);
        EXPECT_DOUBLE_EQ(Stored().initialPositionTime, c.stored[2]);
    }
}

TEST_F(BVHSettingsDialog, ApplyStoresTheMapAndTheWorkingValues)
{
    Stored().joints.clear();
    Open();
    // Applying without an edit must give the same nine joints back, although they are written from
    // the dialog's own map.
    PressButton(bvh, "bvh_settings_apply");
    EXPECT_FALSE(bvh->IsShown());
    EXPECT_EQ(Stored().joints.size(), 9u);
    EXPECT_EQ(TextForms(Stored().joints), TextForms(BVHSettings::DefaultSkeleton()));

    Open();
    Select("Right Hand");
    PressButton(bvh, "bvh_settings_add");
    TypeText(bvh, "bvh_settings_rotate", "12.5");
    TypeText(bvh, "bvh_settings_calibration_duration", "0.75");
    TypeText(bvh, "bvh_settings_calibration_end", "3");
    // The joints are copied while the dialog still shows them, to be compared with what Apply
    // stores: eight named joints and two End Sites, ten in all.
    std::vector<tavorin::BVHJoint> shown;
    for (const char* label : {"Torso", "Left Upper Arm", "Left Forearm", "Left Hand", "Right Upper Arm",
                              "Right Forearm", "Right Hand", "Joint1"}) {
        shown.push_back(Joint(label));
    }
    shown.push_back(Joint("End Site"));
    shown.push_back(Joint("End Site", 1));
    PressButton(bvh, "bvh_settings_apply");
    EXPECT_EQ(Stored().joints.size(), 10u);
    EXPECT_EQ(TextForms(Stored().joints), TextForms(shown));
    EXPECT_DOUBLE_EQ(Stored().rotationAngle, 12.5);
    EXPECT_DOUBLE_EQ(Stored().initialPositionDuration, 0.75);
    EXPECT_DOUBLE_EQ(Stored().initialPositionTime, 3);
    // The separator was never touched, so Apply must write back the value it started with.
    EXPECT_EQ(Stored().separator, tavorin::LogWriterBVHSettings::SEPARATOR_ALIGNED);
}

TEST_F(BVHSettingsDialog, AMissingControlLeavesTheDialogInert)
{
    WithLayoutWithout("bvh_settings_parentid", folder.Path().string(), [this] {
        // Made but not shown here, unlike in Open, so the log and the bar can be checked before a
        // show event could do anything.
        bvh = &Make(&TavorinStudio::GetBVHSettingsDialog, USER_MODE_DEFAULT);
    });
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "BVHSettings: Constructor resource unavailable"));
    EXPECT_EQ(bvh->InfoBar().GetBar(), nullptr);
    EXPECT_TRUE(Field(*bvh, "bvh_settings_name").GetToolTipText().empty());
    TavorinStudio::ShowOnTop(bvh);
    // The tree control exists but stays empty: when a control is missing, the constructor stops
    // before it connects its handlers.
    EXPECT_EQ(Tree().GetCount(), 0u) << "no show handler";
    // With a connected handler and no selection this edit would log a message, so the silent log
    // tells an absent handler from an edit that was dropped.
    TypeText(bvh, "bvh_settings_rotate", "45");
    EXPECT_FALSE(Logged(LOGLEVEL_DEBUG, "BVHSettings: OnTextChanged invalid selection")) << "no edit handler";
    EXPECT_DOUBLE_EQ(bvh->WorkingRotationAngle(), 0);
}

}  // namespace
}  // namespace studio::test
