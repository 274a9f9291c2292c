// The keyboard in the modal project manager, opened from the main window's
// menu as the user opens it, with the program's window rules: real key
// presses on the test display reach it. Escape closes it as its Close
// button does; the main window's quit key closes it and then quits as the
// main window's Exit command does, asking first where that asks.
#include <gtest/gtest.h>

#include <memory>

#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/WindowRules.h"
#include "wx/projects/ProjectFixture.h"
#include "wx/transfers/LoggingDialog.h"

namespace studio::test {
namespace {

// Ends a modal showing the keys never reached.
constexpr int kKeyNeverArrived = -0x4b;

class ProjectManagerKeys : public ProjectFile {
protected:
    void SetUp() override
    {
        ProjectFile::SetUp();
        if (IsSkipped()) {
            return;
        }
        rules = std::make_unique<WindowRules>(*wxTheApp);
        // A quit destroys the main window: the fixture then has none to destroy.
        frame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetEventObject() == frame) {
                frame = nullptr;
            }
        });
        frame->SetSize(wxRect(100, 80, 900, 700));
        frame->Show();
        Settle();
    }
    void TearDown() override
    {
        ProjectFile::TearDown();
        rules.reset();
    }

    // Opens the manager through the main window's menu command and, once its
    // modal loop runs, types the key into its focused list on the display;
    // the manager's return code.
    int TypeIntoManager(int key, int modifiers = wxMOD_NONE)
    {
        ProjectManagerDialog& manager = Manager();
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&manager](wxTimerEvent&) {
            if (manager.IsModal()) {
                manager.EndModal(kKeyNeverArrived);
            }
        });
        ModalAnswers answers;
        answers.Expect(ModalLoop<ProjectManagerDialog>([&guard, key, modifiers](ProjectManagerDialog& shown) {
            RunPending();
            wxWindow* list = shown.FindWindow("project_list");
            list->SetFocus();
            wxUIActionSimulator hand;
            // The test display gives the keys to the window under the pointer.
            hand.MouseMove(list->GetScreenRect().GetPosition() + wxPoint(8, 8));
            hand.Char(key, modifiers);
            // Only against a hang: the key is expected long before.
            guard.StartOnce(30000);
        }));
        wxCommandEvent open(wxEVT_MENU, XRCID("menu_file_workspace"));
        open.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(open);
        guard.Stop();
        return manager.GetReturnCode();
    }

    std::unique_ptr<WindowRules> rules;
};

TEST_F(ProjectManagerKeys, EscapeClosesItAsItsCloseButtonDoes)
{
    EXPECT_EQ(TypeIntoManager(WXK_ESCAPE), 0);
    EXPECT_FALSE(Manager().IsShown());
    Settle();
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(frame->IsQuiting());
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(ProjectManagerKeys, TheQuitKeyClosesItAndThenQuits)
{
    EXPECT_EQ(TypeIntoManager('Q', wxMOD_CONTROL), 0);
    EXPECT_FALSE(Manager().IsShown());
    EXPECT_TRUE(PumpUntil([this] {
        wxTheApp->ProcessIdle();
        return frame == nullptr;
    })) << "the main window is destroyed";
    EXPECT_TRUE(questions.empty()) << "nothing runs that the quit would ask about";
}

TEST_F(ProjectManagerKeys, TheQuitKeyAsksWhereQuitAsksAndNoKeepsTheProgram)
{
    frame->GetLoggingDialog(true)->SetLoggingState("/dev/ttyUSB0", true, false);
    answer = wxNO;
    EXPECT_EQ(TypeIntoManager('Q', wxMOD_CONTROL), 0);
    EXPECT_FALSE(Manager().IsShown());
    ASSERT_TRUE(PumpUntil([this] { return !questions.empty(); }));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Logging to file is active!\nContinue?");
    EXPECT_EQ(questions[0].caption, "Closing TavorinStudio...");
    Settle();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(frame->IsQuiting());

    // Yes quits.
    answer = wxYES;
    EXPECT_EQ(TypeIntoManager('Q', wxMOD_CONTROL), 0);
    EXPECT_TRUE(PumpUntil([this] {
        wxTheApp->ProcessIdle();
        return frame == nullptr;
    })) << "the main window is destroyed";
    EXPECT_EQ(questions.size(), 2u);
}

// Other keys with Ctrl stay with the manager: no quit.
TEST_F(ProjectManagerKeys, AnotherControlKeyDoesNotQuit)
{
    ModalAnswers answers;
    answers.Expect(ModalLoop<ProjectManagerDialog>([](ProjectManagerDialog& shown) {
        wxKeyEvent other(wxEVT_CHAR_HOOK);
        other.m_keyCode = 'W';
        other.SetControlDown(true);
        other.SetEventObject(&shown);
        shown.HandleWindowEvent(other);
        EXPECT_TRUE(shown.IsModal());
        PressButton(&shown, "project_close");
    }));
    EXPECT_EQ(Manager().ShowModal(), 0);
    Settle();
    EXPECT_FALSE(frame->IsQuiting());
}

}  // namespace
}  // namespace studio::test
