// What the least forms of the other parts' dialogs answer (later items rely
// on these until the real dialogs come), and the recording library door.
#include <gtest/gtest.h>

#include "dll/TavorinAPI.h"
#include "wx/app/CommandLine.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/files/ReplayDialog.h"
#include "wx/support/MainFrameFixture.h"

namespace {

using studio::test::ScriptedMainFrame;

// Checks what the main frame's connection and replay dialogs answer, and what the frame asks of
// the library. The first test fills the fixture's settings, makes the frame and fetches both
// dialogs from it; port changes told to the connection dialog are read back from those same
// settings. The second test puts a recording library in place and compares its call list with the
// title.
TEST_F(ScriptedMainFrame, LeastFormsAnswerWhatTheMainWindowReliesOn)
{
    settings.replayLogfile = "/tmp/run.tvlog";
    MakeFrame();
    frame->SetOptions(studio::ReadCommandLine({L"-m", L"0"}, 0).options);

    const std::shared_ptr<ConnectionDialog>& connection = frame->GetConnectionDialog(false);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->GetConnectionInfo("/dev/ttyUSB0").connectionType, 4);
    EXPECT_TRUE(connection->GetConnectionInfo("/dev/ttyUSB0").portName.empty());
    EXPECT_TRUE(connection->UpdateSerialPorts(false).empty());
    // Only the second argument differs between the two updates, so it alone moves the stored state
    // from PORT_OPEN to PORT_NOT_CONNECTED.
    connection->OnSerialUpdate("/dev/ttyUSB0", true, false, true, "");
    EXPECT_EQ(settings.portStates["/dev/ttyUSB0"], PORT_OPEN);
    connection->OnSerialUpdate("/dev/ttyUSB0", false, false, true, "");
    EXPECT_EQ(settings.portStates["/dev/ttyUSB0"], PORT_NOT_CONNECTED);

    const std::shared_ptr<ReplayDialog>& replay = frame->GetReplayDialog(false);
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->GetLogFile(), "log:/tmp/run.tvlog");
    EXPECT_TRUE(replay->IsRealTime());
    EXPECT_FALSE(replay->IsStarted());
}

TEST_F(ScriptedMainFrame, RecordingDoorForwardsToTheLibraryAndNotesWhatCameBack)
{
    auto recording = std::make_shared<studio::test::RecordingGuiLibrary>();
    // Comes before MakeFrame because the last check wants FFTInit as the first recorded call,
    // ahead of the title's version query.
    studio::test::GuiLibraryInstall install(recording);
    MakeFrame();
    frame->UpdateTitle();
    const wxString version = tavorin::version::GetBuildSuffix().empty() ? wxString(tavorin::GetLibraryVersion())
                                                                         : wxString(tavorin::GetLibraryVersionFull());
    const wxString operation =
        tavorin::version::GetBuildSuffix().empty() ? "GetLibraryVersion() -> " : "GetLibraryVersionFull() -> ";
    ASSERT_FALSE(recording->calls.empty());
    // Holds only while the version query is the last library call UpdateTitle makes.
    EXPECT_EQ(recording->calls.back(), operation + version);
    EXPECT_TRUE(frame->GetTitle().EndsWith(version));
    EXPECT_EQ(recording->calls.front().BeforeFirst('('), "FFTInit");
}

}  // namespace
