// The save-as popup: the name rule, the stored name and every way out.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "wx/projects/ProjectFixture.h"

namespace studio::test {
namespace {

// Each accessor goes through the manager's popup again, so a test works on the one the manager
// hands out and finds its controls by window name at the time of the call.
class NamePopup : public ProjectFile {
protected:
    ProjectNamePopup& Popup() { return *Manager().GetNamePopup(); }
    wxButton& Apply() { return *dynamic_cast<wxButton*>(Popup().FindWindow("provide_name_apply")); }
    wxString Field() { return dynamic_cast<wxTextCtrl*>(Popup().FindWindow("provide_name_newname"))->GetValue(); }
};

TEST_F(NamePopup, ApplyFollowsTheNameRule)
{
    // The names go into one field in turn, so the button must also switch back: "Default " enables
    // it and "default" after it disables it again.
    for (const TypedName& typed : kTypedNames) {
        TypeText(&Popup(), "provide_name_newname", wxString::FromUTF8(typed.text));
        EXPECT_EQ(Apply().IsEnabled(), typed.applies) << typed.text;
    }
}

TEST_F(NamePopup, TheStoreIsReadAnewOnEveryChange)
{
    TypeText(&Popup(), "provide_name_newname", "New");
    EXPECT_TRUE(Apply().IsEnabled());
    // Writing an entry creates the group "New" behind the popup's back, after the name was
    // accepted once.
    store->Write("/New/plotHistorySeconds", 5);
    // The detour over "Ne" makes the second "New" a real change of the text, which is what the
    // rule is run on.
    TypeText(&Popup(), "provide_name_newname", "Ne");
    TypeText(&Popup(), "provide_name_newname", "New");
    EXPECT_FALSE(Apply().IsEnabled());
}

TEST_F(NamePopup, ApplyStoresTheNameExactlyAndEveryWayOutEmptiesTheField)
{
    EXPECT_FALSE(Apply().IsEnabled());
    {
        ModalAnswers answers;
        answers.Expect(NameProject(" Lab B "));
        // ShowModal gives 1 after Apply and 0 after the other ways out.
        EXPECT_EQ(Popup().ShowModal(), 1);
    }
    EXPECT_EQ(Field(), "");
    EXPECT_FALSE(Apply().IsEnabled());
    // The blanks at both ends are part of the name, and the name outlives the emptied field, so a
    // caller can read it after ShowModal returns.
    EXPECT_EQ(Popup().GetNewName(), " Lab B ");

    const std::function<void(ProjectNamePopup&)> ways[] = {
        [](ProjectNamePopup& popup) { PressButton(&popup, "provide_name_cancel"); },
        [](ProjectNamePopup& popup) { popup.Close(); },
    };
    for (const auto& way : ways) {
        ModalAnswers answers;
        // The script has to be registered first, because ShowModal below blocks until the popup is
        // ended from within its own loop.
        answers.Expect(ModalLoop<ProjectNamePopup>([way](ProjectNamePopup& popup) {
            TypeText(&popup, "provide_name_newname", "Other");
            way(popup);
        }));
        EXPECT_EQ(Popup().ShowModal(), 0);
        EXPECT_FALSE(Popup().IsShown());
        EXPECT_EQ(Field(), "");
        EXPECT_FALSE(Apply().IsEnabled());
        // A cancelled popup still answers the name of the last Apply, so only the result of
        // ShowModal tells whether a new name was given.
        EXPECT_EQ(Popup().GetNewName(), " Lab B ");
    }
}

TEST_F(NamePopup, CancelBeforeAnyApplyLeavesTheNameEmpty)
{
    ModalAnswers answers;
    answers.Expect(ModalLoop<ProjectNamePopup>([](ProjectNamePopup& popup) {
        TypeText(&popup, "provide_name_newname", "Typed");
        SaveScreenshot(&popup, "project-name-popup");
        popup.Close();
    }));
    EXPECT_EQ(Popup().ShowModal(), 0);
    EXPECT_EQ(Popup().GetNewName(), "");
}

TEST_F(NamePopup, WithoutItsApplyButtonOnlyTheConstructorReports)
{
    WithLayoutWithout("provide_name_apply", wxString(folder.Path().string()), [this] {
        // Made directly instead of through the manager, so that it is built from the layout that
        // lacks the button.
        auto* popup = new ProjectNamePopup(frame);
        TypeText(popup, "provide_name_newname", "Anything");
        Settle();
        // Typing must not add a second report: the constructor's single line stands for the whole
        // popup.
        EXPECT_EQ(CountLogged("ProjectName: Constructor resource unavailable"), 1U);
        EXPECT_EQ(CountLogged("ProjectName: OnNameChange resource unavailable"), 0U);
        popup->Destroy();
    });
}

}  // namespace
}  // namespace studio::test
