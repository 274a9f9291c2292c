// The Body page of the expert mode: which values each body part shows,
// the edits kept pending while the user browses the parts, what Apply
// writes into the settings and into the 3-D view's tables, the defaults
// button and the refused node texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>

#include <wx/combobox.h>

#include "wx/layouts/PreferencesFixture.h"

namespace studio::test {
namespace {

// Follows a body part's values through the three places that hold them: the dialog's pending
// values, the stored settings and the 3-D view's segment table. Leaving a part puts the shown
// controls among the pending values, Apply writes those to the other two places, and Close drops
// them. The controls hold whole centimetres and an offset index, the table metres and a
// quaternion, so the tests check both forms. Shown() and Show() read and set the controls of the
// part chosen last, which is why Part() comes first in each test that edits.
struct ShownBody {
    wxString node;
    int length;
    int width;
    int depth;
    int offset;

    bool operator==(const ShownBody& other) const
    {
        return node == other.node && length == other.length && width == other.width && depth == other.depth &&
               offset == other.offset;
    }
};

// GoogleTest prints both sides of a failed comparison with this operator, for example as "2 40/8/8
// offset 0".
std::ostream& operator<<(std::ostream& out, const ShownBody& shown)
{
    return out << shown.node << " " << shown.length << "/" << shown.width << "/" << shown.depth << " offset "
               << shown.offset;
}

// Bodies are compared by their text form, so two count as equal when ToString writes the same for
// both.
std::string BodyText(const BodySettings& body) { return wxString(body.ToString()).ToStdString(); }

void ExpectSegment(BodySegments_t part, unsigned node, const std::array<float, 3>& metres,
                   const tavorin::Quaternion& offset)
{
    const BodySegment segment = BodySegment::Get(part, false);
    EXPECT_EQ(segment.nodeID, node);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The sizes come from centimetres turned into float metres and need a tolerance. The
        // offsets are exact zeros and ones and are compared without one.
        EXPECT_NEAR(segment.size[axis], metres[axis], 1e-6) << "axis " << axis;
    }
    EXPECT_EQ(segment.offset.w, offset.w);
    EXPECT_EQ(segment.offset.x, offset.x);
    EXPECT_EQ(segment.offset.y, offset.y);
    EXPECT_EQ(segment.offset.z, offset.z);
}

class PreferencesBody : public PreferencesTest {
protected:
    ShownBody Shown()
    {
        return {Find<wxComboBox>("config_body_node").GetValue(), Find<wxSlider>("config_body_length").GetValue(),
                Find<wxSlider>("config_body_width").GetValue(), Find<wxSlider>("config_body_depth").GetValue(),
                Find<wxChoice>("config_body_offset").GetSelection()};
    }
    // Sets the controls only. Nothing becomes pending until the part is switched, and nothing is
    // stored until Apply.
    void Show(const ShownBody& body)
    {
        Find<wxComboBox>("config_body_node").SetValue(body.node);
        Slide("config_body_length", body.length);
        Slide("config_body_width", body.width);
        Slide("config_body_depth", body.depth);
        Choose("config_body_offset", body.offset);
    }
    void Part(int part) { Choose("config_body_part", part); }
    std::vector<wxString> Nodes()
    {
        const wxArrayString entries = Find<wxComboBox>("config_body_node").GetStrings();
        return {entries.begin(), entries.end()};
    }
    // One text per stored part, led by its number, so that a single comparison also catches a part
    // stored by mistake.
    std::vector<std::string> Stored() const
    {
        std::vector<std::string> texts;
        for (const auto& [part, body] : settings.bodies) {
            texts.push_back(std::to_string(part) + " " + BodyText(body));
        }
        return texts;
    }
    static std::string StoredText(unsigned part, const BodySettings& body)
    {
        return std::to_string(part) + " " + BodyText(body);
    }
};

TEST_F(PreferencesBody, ThePartChoiceListsTheFifteenPartsAndShowsTheFirst)
{
    const std::vector<wxString> names = Entries("config_body_part");
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names.front(), "Lower spine");
    EXPECT_EQ(names[2], "Head");
    EXPECT_EQ(names.back(), "Left foot");
    EXPECT_EQ(Find<wxChoice>("config_body_part").GetSelection(), 0);
    EXPECT_EQ(Dialog().GetCurrentBodyPart(), 0);
    EXPECT_TRUE(MissingControlLines().empty());
}

// The view keeps metres as floats, and 0.08f lies slightly below 0.08. Cutting the product with
// 100 down to a whole number could give 7, so the conversion has to round.
TEST_F(PreferencesBody, APartNeverStoredShowsTheViewsValuesInWholeCentimetres)
{
    EXPECT_EQ(Shown(), (ShownBody{"1", 50, 10, 10, 0}));
    Part(2);
    EXPECT_EQ(Shown(), (ShownBody{"2", 40, 8, 8, 0})) << "0.08 m is 8 cm, not 7";
    Part(3);
    EXPECT_EQ(Shown(), (ShownBody{"3", 50, 4, 4, 0}));
    Part(7);
    EXPECT_EQ(Shown(), (ShownBody{"8", 40, 3, 3, 0}));
}

// The dialog opens on part 0, so going to 2 and then 1 visits three parts. The first two become
// pending on leaving and the third is taken from the controls, so Apply stores all three although
// nothing was edited.
TEST_F(PreferencesBody, BrowsingThePartsAndApplyingKeepsTheirSizes)
{
    Part(2);
    Part(1);
    Apply();
    ExpectSegment(BODY_HEAD, 2, {0.4f, 0.08f, 0.08f}, tavorin::Quaternion());
    ExpectSegment(BODY_UPPER_SPINE, 7, {0.4f, 0.1f, 0.1f}, tavorin::Quaternion());
    EXPECT_EQ(Stored(), (std::vector<std::string>{StoredText(0, BodySettings(L"Lower spine", 1, 50, 10, 10, 0)),
                                                  StoredText(1, BodySettings(L"Upper spine", 7, 40, 10, 10, 0)),
                                                  StoredText(2, BodySettings(L"Head", 2, 40, 8, 8, 0))}));
}

TEST_F(PreferencesBody, TheNodeListStaysInNumericOrder)
{
    wxComboBox& nodes = Find<wxComboBox>("config_body_node");
    // The list is replaced by one with a gap and a word in it. The node text must then be a number
    // again, since a switch away from the part would otherwise be refused.
    nodes.Clear();
    for (const char* node : {"3", "7", "any", "12"}) {
        nodes.Append(node);
    }
    nodes.SetValue("1");
    const float size[3] = {0.5f, 0.1f, 0.1f};
    BodySegment::Set(BodySegment(9, BODY_UPPER_SPINE, size, tavorin::Quaternion()));
    BodySegment::Set(BodySegment(40, BODY_HEAD, size, tavorin::Quaternion()));
    Part(1);
    // Node 9 goes in before 12, the first larger number, and the word "any" is passed over. On the
    // way back, 40 has been appended for part 2 and 1 put in front for part 0.
    EXPECT_EQ(Nodes(), (std::vector<wxString>{"3", "7", "any", "9", "12"}));
    EXPECT_EQ(Shown().node, "9");
    Part(2);
    Part(0);
    EXPECT_EQ(Nodes(), (std::vector<wxString>{"1", "3", "7", "any", "9", "12", "40"}));
    Part(1);
    EXPECT_EQ(Nodes().size(), 7u) << "a listed node is not added again";
}

TEST_F(PreferencesBody, ANodeTextThatIsNoNumberRefusesThePartSwitch)
{
    Part(2);
    // The other four values are changed too, to show that a refused switch keeps the whole edit
    // and not just the bad text.
    Show({"abc", 30, 6, 5, 1});
    Part(5);
    EXPECT_EQ(Find<wxChoice>("config_body_part").GetSelection(), 2) << "the choice goes back to Head";
    EXPECT_EQ(Dialog().GetCurrentBodyPart(), 2);
    EXPECT_EQ(Shown(), (ShownBody{"abc", 30, 6, 5, 1}));
    EXPECT_EQ(Dialog().GetPendingBodySettings().count(2), 0u) << "nothing of Head is pending";

    // A negative number is refused in the same way as a word.
    Find<wxComboBox>("config_body_node").SetValue("-4");
    Part(5);
    EXPECT_EQ(Dialog().GetCurrentBodyPart(), 2);

    // Only the node is corrected. The pending entry therefore has to combine the new 4 with the
    // 30, 6, 5 and 1 entered before the refusal.
    Find<wxComboBox>("config_body_node").SetValue("4");
    Part(5);
    EXPECT_EQ(Dialog().GetCurrentBodyPart(), 5);
    EXPECT_EQ(Shown(), (ShownBody{"5", 50, 5, 5, 0}));
    const auto& pending = Dialog().GetPendingBodySettings();
    ASSERT_EQ(pending.count(2), 1u);
    EXPECT_EQ(BodyText(pending.at(2)), BodyText(BodySettings(L"Head", 4, 30, 6, 5, 1)));
    Part(2);
    EXPECT_EQ(Shown(), (ShownBody{"4", 30, 6, 5, 1})) << "the pending values come back";
}

TEST_F(PreferencesBody, ApplyWritesTheSettingsAndTheViewsTablesAndKeepsThePending)
{
    Part(2);
    // Offset index 2 stands for a quaternion with y = 1, and 30 cm becomes 0.30 m in the table.
    Show({"5", 30, 8, 8, 2});
    Apply();
    EXPECT_EQ(BodyText(settings.bodies.at(2)), BodyText(BodySettings(L"Head", 5, 30, 8, 8, 2)));
    ExpectSegment(BODY_HEAD, 5, {0.30f, 0.08f, 0.08f}, tavorin::Quaternion(0, 0, 1, 0));
    EXPECT_EQ(Dialog().GetPendingBodySettings().count(2), 1u) << "Apply keeps them";

    // The table is changed behind the dialog's back. Head is still pending after the first Apply,
    // so the second one, made from another part, writes its values again.
    const float moved[3] = {0.2f, 0.2f, 0.2f};
    BodySegment::Set(BodySegment(11, BODY_HEAD, moved, tavorin::Quaternion()));
    Part(3);
    Apply();
    ExpectSegment(BODY_HEAD, 5, {0.30f, 0.08f, 0.08f}, tavorin::Quaternion(0, 0, 1, 0));
}

// Lower spine and Head are pending with valid values when Apply meets the bad text. They are held
// back too, so the node text is checked before anything is written.
TEST_F(PreferencesBody, ApplyWithANodeTextThatIsNoNumberWarnsAndAppliesNothing)
{
    Part(2);
    Part(3);
    Show({"abc", 20, 4, 4, 3});
    Apply();
    EXPECT_TRUE(settings.bodies.empty());
    ExpectSegment(BODY_HEAD, 2, {0.4f, 0.08f, 0.08f}, tavorin::Quaternion());
    ExpectSegment(BODY_UPPER_RIGHT_ARM, 3, {0.5f, 0.04f, 0.04f}, tavorin::Quaternion());
    std::size_t warnings = 0;
    for (const auto& [level, text] : frame->GetLogLines()) {
        if (text == "Preferences: invalid nodeID: abc") {
            EXPECT_EQ(level, LOGLEVEL_WARNING);
            ++warnings;
        }
    }
    // One Apply gives one warning, however many parts are pending.
    EXPECT_EQ(warnings, 1u);
}

// The button fills in the default size and offset but keeps the node, here 21 with 50/4/4. The
// result is pending at once, yet neither the settings nor the table change before Apply, so Close
// can still undo it.
TEST_F(PreferencesBody, TheDefaultsWaitForApplyAndReachOnlyTheShownPart)
{
    const float size[3] = {0.35f, 0.07f, 0.06f};
    BodySegment::Set(BodySegment(21, BODY_UPPER_RIGHT_ARM, size, tavorin::Quaternion(0, 1, 0, 0)));
    Part(2);
    Show({"6", 33, 7, 7, 3});
    Part(3);
    Slide("config_body_length", 20);
    Press("config_body_default");
    EXPECT_EQ(Shown(), (ShownBody{"21", 50, 4, 4, 0}));
    EXPECT_EQ(Dialog().GetCurrentBodyPart(), 3);
    EXPECT_EQ(BodyText(Dialog().GetPendingBodySettings().at(3)),
              BodyText(BodySettings(L"Upper right arm", 21, 50, 4, 4, 0)));
    Close();
    EXPECT_TRUE(settings.bodies.empty());
    ExpectSegment(BODY_UPPER_RIGHT_ARM, 21, {0.35f, 0.07f, 0.06f}, tavorin::Quaternion(0, 1, 0, 0));

    // The same press is now followed by Apply. Only part 3 may be stored: Head's 33/7/7 went with
    // Close and must not turn up again.
    Part(3);
    Press("config_body_default");
    Apply();
    EXPECT_EQ(Stored(), (std::vector<std::string>{StoredText(3, BodySettings(L"Upper right arm", 21, 50, 4, 4, 0))}))
        << "Close dropped Head's pending values";
    ExpectSegment(BODY_UPPER_RIGHT_ARM, 21, {0.5f, 0.04f, 0.04f}, tavorin::Quaternion());
}

// The choice is found by looking for a component that is exactly 1: x gives index 1 and z gives 3.
// For (0.7, 0.7, 0, 0) none fits, so index 1 remains from part 3, which makes the order of the
// visits part of the test.
TEST_F(PreferencesBody, TheOffsetFromTheViewIsOneOfTheFourOrLeavesTheChoice)
{
    const float size[3] = {0.5f, 0.04f, 0.04f};
    BodySegment::Set(BodySegment(3, BODY_UPPER_RIGHT_ARM, size, tavorin::Quaternion(0, 1, 0, 0)));
    BodySegment::Set(BodySegment(4, BODY_UPPER_LEFT_ARM, size, tavorin::Quaternion(0.7, 0.7, 0, 0)));
    BodySegment::Set(BodySegment(5, BODY_UPPER_RIGHT_LEG, size, tavorin::Quaternion(0, 0, 0, 1)));
    Part(3);
    EXPECT_EQ(Shown().offset, 1);
    Part(4);
    EXPECT_EQ(Shown().offset, 1) << "no exact 1: the selection stays";
    Part(5);
    EXPECT_EQ(Shown().offset, 3);
}

TEST_F(PreferencesBody, BuildingTheDialogPushesTheStoredPartsIntoTheViewsTables)
{
    // The stored parts must be in place before the dialog exists, because it is the building that
    // copies them into the table.
    settings.bodies[4] = BodySettings(L"Upper left arm", 9, 45, 5, 6, 1);
    // A part the figure does not have stays stored and is not pushed.
    settings.bodies[20] = BodySettings(L"Tail", 3, 10, 10, 10, 0);
    Dialog();
    ExpectSegment(BODY_UPPER_LEFT_ARM, 9, {0.45f, 0.05f, 0.06f}, tavorin::Quaternion(0, 1, 0, 0));
    Part(4);
    EXPECT_EQ(Shown(), (ShownBody{"9", 45, 5, 6, 1}));
    Apply();
    EXPECT_EQ(settings.bodies.count(20), 1u);
}

// The stored part names node 9, but the table must keep node 4 and its default size through
// building, Apply, RevertAll and Close. Without the page there are no controls to read, and no
// complaint about missing ones may be logged.
TEST_F(PreferencesBody, TheBeginnerHasNoBodyPageAndTheTablesStayUntouched)
{
    settings.bodies[4] = BodySettings(L"Upper left arm", 9, 45, 5, 6, 1);
    StartIn(0);
    Dialog();
    Apply();
    Dialog().RevertAll();
    Close();
    const std::vector<wxString> labels = PageLabels();
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Body"), 0);
    ExpectSegment(BODY_UPPER_LEFT_ARM, 4, {0.5f, 0.04f, 0.04f}, tavorin::Quaternion());
    EXPECT_EQ(settings.bodies.size(), 1u);
    EXPECT_TRUE(MissingControlLines().empty());
}

}  // namespace
}  // namespace studio::test
