// The project creation dialog on a real settings file: the name rule as the
// user types, the copy source, and how its modal showing ends.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "wx/projects/ProjectFixture.h"

namespace studio::test {
namespace {

class ProjectCreate : public ProjectFile {
protected:
    // The fixture's SetUp calls this before it makes the main window, so the window starts with
    // the extra key already in the store.
    void SeedProjects() override
    {
        ProjectFile::SeedProjects();
        // Plain keys at the root beside "ProfilePath", "rev" and "portable".
        store->Write("/extra", 1);
        store->Flush();
    }
    ProjectCreateDialog& Dialog() { return *Manager().GetCreateDialog(); }
    wxButton& Apply() { return *dynamic_cast<wxButton*>(Dialog().FindWindow("project_new_file_apply")); }
    wxCheckBox& CopyBox() { return *dynamic_cast<wxCheckBox*>(Dialog().FindWindow("project_new_copy_enable")); }
    wxChoice& CopyList() { return *dynamic_cast<wxChoice*>(Dialog().FindWindow("project_new_copy")); }
    wxString Name() { return dynamic_cast<wxTextCtrl*>(Dialog().FindWindow("project_new_name"))->GetValue(); }
    // SetValue changes the box without sending an event, so the click's event is built by hand. It
    // starts at the box and, as a command event, travels up to its parents, which lets a handler
    // bound on the dialog see it.
    void Tick(bool ticked)
    {
        CopyBox().SetValue(ticked);
        wxCommandEvent event(wxEVT_CHECKBOX, CopyBox().GetId());
        event.SetInt(ticked ? 1 : 0);
        event.SetEventObject(&CopyBox());
        CopyBox().ProcessWindowEvent(event);
    }
};

TEST_F(ProjectCreate, ApplyFollowsTheNameRuleAsTheUserTypes)
{
    Dialog().UpdatePanel();
    for (const TypedName& typed : kTypedNames) {
        TypeText(&Dialog(), "project_new_name", wxString::FromUTF8(typed.text));
        EXPECT_EQ(Apply().IsEnabled(), typed.applies) << typed.text;
    }
    // The name is what the last row of kTypedNames left in the field, line break included. A row
    // added at the end of that table changes this expectation.
    EXPECT_EQ(Dialog().GetProjectName(), "two\nlines");
}

TEST_F(ProjectCreate, TheStoreIsReadAnewOnEveryChange)
{
    Dialog().UpdatePanel();
    TypeText(&Dialog(), "project_new_name", "New");
    EXPECT_TRUE(Apply().IsEnabled());
    // Writing the key creates the group "New" behind the dialog's back, so a name that was free a
    // moment ago is now taken.
    store->Write("/New/plotHistorySeconds", 5);
    // The text has to change for the rule to run again. Going through "Ne" makes the second "New"
    // a real change.
    TypeText(&Dialog(), "project_new_name", "Ne");
    TypeText(&Dialog(), "project_new_name", "New");
    EXPECT_FALSE(Apply().IsEnabled());
}

TEST_F(ProjectCreate, UpdatePanelResetsTheDialogAndListsTheProjectsInTheStoresOrder)
{
    Dialog().UpdatePanel();
    // Each control is moved off its initial state first, the list to row 1 rather than 0, so the
    // checks after the second UpdatePanel can tell a reset from a value never touched.
    TypeText(&Dialog(), "project_new_name", "Something");
    Tick(true);
    CopyList().SetSelection(1);

    Dialog().UpdatePanel();
    EXPECT_EQ(Name(), "");
    EXPECT_FALSE(Apply().IsEnabled());
    EXPECT_FALSE(CopyBox().GetValue());
    EXPECT_TRUE(CopyBox().IsEnabled());
    EXPECT_FALSE(CopyList().IsEnabled());
    const wxArrayString projects = TavorinStudioConfig::LoadProjectPaths(store.get());
    EXPECT_EQ(CopyList().GetStrings(), projects);
    // A row is selected, yet the copy source is empty: the tick decides whether there is a source,
    // and the list merely says which.
    EXPECT_EQ(CopyList().GetSelection(), 0);
    EXPECT_EQ(Dialog().GetCopyFromName(), "");

    Tick(true);
    EXPECT_TRUE(CopyList().IsEnabled());
    CopyList().SetStringSelection("Lab A");
    EXPECT_EQ(Dialog().GetCopyFromName(), "Lab A");
    Tick(false);
    EXPECT_FALSE(CopyList().IsEnabled());
    EXPECT_EQ(Dialog().GetCopyFromName(), "");
}

TEST_F(ProjectCreate, WithoutProjectsThereIsNothingToCopy)
{
    // The dialog works on this same store object, so the deletions count without a flush. The
    // plain keys at the root stay behind and must not show up as projects.
    store->DeleteGroup("/Default");
    store->DeleteGroup("/Lab A");
    Dialog().UpdatePanel();
    EXPECT_EQ(CopyList().GetCount(), 0U);
    EXPECT_FALSE(CopyBox().IsEnabled());
    // Setting the value from code works on a disabled box too, so this covers a ticked box with an
    // empty list, which still gives no source.
    Tick(true);
    EXPECT_EQ(Dialog().GetCopyFromName(), "");
}

TEST_F(ProjectCreate, ApplyEndsWithOneCancelAndCloseWithZeroAndTheDialogIsReused)
{
    Dialog().UpdatePanel();
    {
        ModalAnswers answers;
        // The answer is queued before ShowModal, which does not return until something ends the
        // modal loop.
        answers.Expect(ModalLoop<ProjectCreateDialog>([](ProjectCreateDialog& dialog) {
            // The leading space makes this a different name from the existing "Default". It is
            // accepted and handed back untrimmed.
            TypeText(&dialog, "project_new_name", " Default");
            PressButton(&dialog, "project_new_file_apply");
        }));
        EXPECT_EQ(Dialog().ShowModal(), 1);
    }
    EXPECT_FALSE(Dialog().IsShown());
    EXPECT_EQ(Dialog().GetProjectName(), " Default");

    const std::function<void(ProjectCreateDialog&)> ways[] = {
        [](ProjectCreateDialog& dialog) { PressButton(&dialog, "project_new_file_cancel"); },
        [](ProjectCreateDialog& dialog) { dialog.Close(); },
    };
    for (const auto& way : ways) {
        Dialog().UpdatePanel();
        ModalAnswers answers;
        answers.Expect(ModalLoop<ProjectCreateDialog>([way](ProjectCreateDialog& dialog) {
            TypeText(&dialog, "project_new_name", "Kept");
            way(dialog);
        }));
        EXPECT_EQ(Dialog().ShowModal(), 0);
        EXPECT_FALSE(Dialog().IsShown());
        // The typed name survives a cancel, so a caller has to go by the return code, 1 or 0, and
        // not by whether the name is empty.
        EXPECT_EQ(Dialog().GetProjectName(), "Kept");
    }
    // The dialog object is kept between showings, so it is UpdatePanel that clears the "Kept" left
    // from the last one.
    Dialog().UpdatePanel();
    EXPECT_EQ(Name(), "");
    Dialog().Show();
    TypeText(&Dialog(), "project_new_name", "Field trial");
    SaveScreenshot(&Dialog(), "project-create");
    Dialog().Hide();
}

TEST_F(ProjectCreate, WithoutItsApplyButtonNothingIsBound)
{
    WithLayoutWithout("project_new_file_apply", wxString(folder.Path().string()), [this] {
        // This dialog is separate from the manager's own and is built while the layout lacks the
        // button, so the test destroys it itself.
        auto* dialog = new ProjectCreateDialog(frame);
        // Log lines reach the pane through queued calls, so they are counted after Settle.
        Settle();
        EXPECT_EQ(CountLogged("ProjectCreate: Constructor resource unavailable"), 1U);
        // No handler runs: the name rule would log its missing Apply button.
        TypeText(dialog, "project_new_name", "Anything");
        dialog->UpdatePanel();
        Settle();
        EXPECT_EQ(CountLogged("ProjectCreate: OnNameChange resource unavailable"), 0U);
        // UpdatePanel still reaches the list through OnCopyFromCheckbox.
        EXPECT_FALSE(dynamic_cast<wxChoice*>(dialog->FindWindow("project_new_copy"))->IsEnabled());
        dialog->Destroy();
    });
}

}  // namespace
}  // namespace studio::test
