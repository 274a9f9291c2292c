// The wizard's two small widgets: the drop-down list whose empty entries are
// separators, and the validator of a layout's name.
#include <gtest/gtest.h>

#include <vector>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/sstream.h>
#include <wx/textctrl.h>

#include "wx/layouts/NameValidator.h"
#include "wx/layouts/SeparatedComboBox.h"
#include "wx/support/DialogTestKit.h"

namespace {

using studio::test::MessageCapture;

// Each literal is read as UTF-8, and the empty string is kept as an entry of its own, which the
// tables and the list below depend on.
wxArrayString ValidatorNames(std::initializer_list<const char*> names)
{
    wxArrayString array;
    for (const char* name : names) {
        array.Add(wxString::FromUTF8(name));
    }
    return array;
}

// A top-level window for one test, destroyed as the toolkit wants it.
struct ValidatorTopWindow {
    wxFrame* window = new wxFrame(nullptr, wxID_ANY, "top");
    // Destroy does not delete a top-level window at once but queues it for the event loop. The
    // pending work is therefore run here, before the next test builds its own windows.
    ~ValidatorTopWindow()
    {
        window->Destroy();
        studio::test::RunPending();
    }
};

const char* const kValidatorInUse = "This name is already in use.";
const char* const kValidatorNoGroup = "A name may not contain '/' or control characters and may not be '.' or '..'.";

struct ValidatorNameCase {
    const char* text;
    const char* userLayouts;  // "|"-separated, the names beside the new one
    const char* answer;       // empty: accepted
};

TEST(LayoutNameValidator, AnswersEachNameAsTheWizardNeeds)
{
    // These names are refused on an exact match: "Custom Layout" is refused but "empty screen"
    // passes. The list also holds "", yet an empty name gets its own message, so emptiness has to
    // be checked before the list.
    const wxArrayString refused =
        ValidatorNames({"9D: Accelerometer, Compass, Gyroscope", "Empty Screen", "Custom Layout", ""});
    // Names are taken as typed, without trimming, so "Custom Layout " and " x" pass. DEL (0x7f)
    // counts as a control character like the tab. In "B\xC3\xBCro" the hex escape ends at the 'r';
    // a following hex digit would be swallowed by it.
    const ValidatorNameCase cases[] = {
        {"", "", "Empty name not allowed."},
        {"Custom Layout", "", kValidatorInUse},
        {"Custom Layout ", "", ""},
        {"empty screen", "", ""},
        {"custom layout", "", kValidatorInUse},
        {"mine", "Mine", kValidatorInUse},
        {"MINE", "Mine", kValidatorInUse},
        {"Mine", "Mine", ""},
        {"a/b", "", kValidatorNoGroup},
        {".", "", kValidatorNoGroup},
        {"..", "", kValidatorNoGroup},
        {"a\tb", "", kValidatorNoGroup},
        {"a\x7f", "", kValidatorNoGroup},
        {"R&D", "", ""},
        {"50%", "", ""},
        {"B\xC3\xBCro-Ansicht", "", ""},
        {" x", "", ""},
    };
    for (const ValidatorNameCase& c : cases) {
        // This list refuses a name that differs from an entry in letter case alone: with "Mine" in
        // it, "mine" and "MINE" are refused while "Mine" itself passes. "Custom Layout" is in it
        // for each case, so "custom layout" is refused even without user layouts.
        wxArrayString guarded = ValidatorNames({"Custom Layout"});
        // The '\0' turns off the escape character of wxSplit. An empty piece is dropped, so a case
        // without user layouts adds no name.
        for (const wxString& name : wxSplit(c.userLayouts, '|', '\0')) {
            if (!name.empty()) {
                guarded.Add(name);
            }
        }
        const myTextValidator validator(refused, guarded);
        EXPECT_EQ(validator.IsValid(wxString::FromUTF8(c.text)), c.answer) << c.text;
    }
}

TEST(LayoutNameValidator, TheCloneTheEntryKeepsBothLists)
{
    if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
        GTEST_SKIP() << "needs a display";
    }
    const myTextValidator validator(ValidatorNames({"Empty Screen", "Custom Layout"}),
                                    ValidatorNames({"Custom Layout", "Mine"}));
    const ValidatorTopWindow top;
    auto* entry = new wxTextCtrl(top.window, wxID_ANY);
    // SetValidator keeps a clone, not the object passed in, so the checks below go to what the
    // control holds. A copy that lost a list would show here.
    entry->SetValidator(validator);
    const auto* clone = dynamic_cast<const myTextValidator*>(entry->GetValidator());
    ASSERT_NE(clone, nullptr);
    // "Empty Screen" is in the first list alone and "mine" clashes with the second alone, so each
    // refusal proves that one list was copied.
    EXPECT_EQ(clone->IsValid("Empty Screen"), kValidatorInUse);
    EXPECT_EQ(clone->IsValid("mine"), kValidatorInUse);
    EXPECT_EQ(clone->IsValid("Mine"), "");

    // The refusal reaches the user through the program's message box.
    MessageCapture messages;
    // ChangeValue sets the text without sending a text event, so Validate is the one call that can
    // raise the message.
    entry->ChangeValue("mine");
    EXPECT_FALSE(entry->GetValidator()->Validate(top.window));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kValidatorInUse);
    entry->ChangeValue("Other");
    EXPECT_TRUE(entry->GetValidator()->Validate(top.window));
    // The count is still one: accepting "Other" showed nothing.
    EXPECT_EQ(messages.shown.size(), 1u);
}

// The premise of refusing names equal but for letter case: the toolkit's
// file finds groups without regard to it. Should this fail, a later toolkit
// compares exactly, and the rule may be revisited.
TEST(LayoutNameValidator, TheSettingsFileFindsGroupsWithoutRegardToLetterCase)
{
    wxStringInputStream text("[plotLayouts/Mine]\nrows=2\n");
    wxFileConfig file(text);
    // The exact spelling is looked up first, so a failure of the second lookup alone points to
    // letter case and not to the parsing.
    EXPECT_TRUE(file.HasGroup("plotLayouts/Mine"));
    EXPECT_TRUE(file.HasGroup("plotLayouts/mine"));
}

// Reaches the protected measuring of the list.
class MeasuredComboBox : public wxSeparatedComboBox {
public:
    using wxSeparatedComboBox::wxSeparatedComboBox;
    // A virtual call, so an override in the list's class decides the height.
    wxCoord Measure(size_t item) const { return OnMeasureItem(item); }
    // The qualified name bypasses any override and gives the toolkit's own height for comparison.
    wxCoord BaseMeasure(size_t item) const { return wxOwnerDrawnComboBox::OnMeasureItem(item); }
};

class SeparatedComboBox : public testing::Test {
protected:
    void SetUp() override
    {
        if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
            GTEST_SKIP() << "needs a display";
        }
        top = new wxFrame(nullptr, wxID_ANY, "Layouts");
        box = new MeasuredComboBox(top);
        // Entry 2 is the separator. Entry 4 is a single space, there to show that a blank-looking
        // entry is still an ordinary one.
        box->Append(ValidatorNames({"Empty Screen", "Custom Layout", "", "A", " "}));
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when no frame was made. The box is a child of
        // the frame and goes with it.
        if (top != nullptr) {
            top->Destroy();
            studio::test::RunPending();
        }
    }

    wxFrame* top = nullptr;
    MeasuredComboBox* box = nullptr;
};

TEST_F(SeparatedComboBox, IsAReadOnlyListWhoseEmptyEntriesAreLow)
{
    EXPECT_TRUE(box->HasFlag(wxCB_READONLY));
    EXPECT_EQ(box->GetCount(), 5u);
    EXPECT_EQ(box->Measure(2), 8);
    for (size_t item : {0u, 1u, 3u, 4u}) {
        EXPECT_EQ(box->Measure(item), box->BaseMeasure(item)) << item;
    }
}

TEST_F(SeparatedComboBox, ShowsTheSeparatorInTheOpenList)
{
    top->SetClientSize(400, 300);
    // The frame has to be on screen before its list can open.
    top->Show();
    box->SetSelection(1);
    box->Popup();
    studio::test::RunPending();
    wxWindow* list = box->GetPopupWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsShown());
    EXPECT_FALSE(studio::test::SaveScreenshot(list, "separated-combo-box-open").empty());
    // The list is closed before TearDown destroys the frame that it belongs to.
    box->Dismiss();
}

}  // namespace
