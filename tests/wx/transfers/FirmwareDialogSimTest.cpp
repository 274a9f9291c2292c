// The firmware dialog end to end: the real library checks the example update
// file alone and against simulated node 5 on its own pseudo-terminal, then
// reprograms the node and resets its configuration. The update's timers run
// on a clock the test advances together with the node's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>

#include <boost/asio/post.hpp>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "data/ServiceMessage.h"
#include "io/AsyncThread.h"
#include "io/ManualTimerQueue.h"
#include "io/RRPHandler.h"
#include "support/FirmwareFiles.h"
#include "support/TempDir.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/SimGatewayKit.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/FirmwareTree.h"

namespace studio::test {
namespace {

constexpr unsigned kFirmwareSimNode = 5;
constexpr std::uint32_t kFixtureHardware = 11;

// The example file's board, firmware ID and target "main", at the patch level given.
tavorin::sim::NodeIdentity FirmwareSimIdentity(std::uint8_t patch, std::uint32_t hardwareID)
{
    tavorin::sim::FirmwareIdentity firmware;
    firmware.hardwareID = hardwareID;
    firmware.firmwareID = 2;
    firmware.revision = 0;
    firmware.pcaNumber = 0x123456;
    firmware.version = {0, 11, patch};
    tavorin::sim::VersionEntry main;
    main.type = 0;
    main.version = {0, 11, patch};
    main.name = "main";
    firmware.entries.push_back(main);
    return tavorin::sim::NodeIdentity::Firmware(firmware, kFirmwareSimNode);
}

// Counts the loader's answers that reached the library.
class FirmwareLoaderAnswers : public tavorin::StreamListener {
public:
    void ReceivedServiceResponse(const std::wstring& /*source*/, unsigned /*node*/,
                                 const std::shared_ptr<tavorin::ServiceResponse>& response) const override
    {
        if (std::dynamic_pointer_cast<tavorin::RRPResponse>(response)) {
            ++count;
        }
    }
    mutable std::atomic<std::size_t> count{0};
};

class FirmwareOnSim : public SimBackedFrame {
protected:
    void SetUp() override
    {
        SimBackedFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        tavorin::RRPHandler::SetTimerQueue(ticks);
        fwuPath = (folder.Path() / "update.fwu").string();
        tavorin::test::WriteBytes(folder.Path() / "update.fwu",
                                  tavorin::test::WithMagic(tavorin::test::ExampleFwuBody()));
    }
    void TearDown() override
    {
        // The dialog first: a closing link would have it validate anew.
        if (frame != nullptr) {
            frame->GetFirmwareDialog(false).reset();
            dialog = nullptr;
        }
        if (!IsSkipped()) {
            tavorin::RRPHandler::RemoveAll();
        }
        if (frame != nullptr) {
            ReleaseSimLink(port, opened, listener, *device);
            Pump();
        }
        if (!IsSkipped()) {
            tavorin::RRPHandler::RemoveAll();
            ticks->DropAll();
            tavorin::RRPHandler::SetTimerQueue(nullptr);
            tavorin::ConnectionRemoveListener(answers, L"");
        }
        SimBackedFrame::TearDown();
    }

    // Node 5 alone on the terminal, answering as the given hardware and,
    // after its reboot, at the given patch level; the link opened when
    // `open`, and the main window knowing the node.
    void Start(bool open, std::uint32_t hardwareID = kFixtureHardware, std::uint8_t patchAfterReboot = 3)
    {
        tavorin::sim::SimDevice::Options options;
        options.clock = [this] { return deviceNow.load(); };
        // Its data let the link find the node and ask for its identity.
        options.streamAtOnce = true;
        auto made = std::make_unique<tavorin::sim::SimDevice>(options);
        tavorin::sim::SimNodeSpec node;
        node.address = kFirmwareSimNode;
        node.config.AddConfig(std::make_shared<tavorin::RadioConfig>());
        auto sampling = std::make_shared<tavorin::GlobalSamplingConfig>();
        sampling->frameSize = 2;
        node.config.AddConfig(sampling);
        node.identity = FirmwareSimIdentity(1, hardwareID);
        node.identityAfterReboot = FirmwareSimIdentity(patchAfterReboot, hardwareID);
        node.bootTimeMs = 2000;
        made->AddNode(node);
        AttachAndMakeFrame(std::move(made), true, linked);
        tavorin::ConnectionAddListener(answers, L"");
        settings.fwuFile = fwuPath;
        if (open) {
            // The window's start-up pass forgets the open state of a port it
            // does not find listed, as this one: the state is set after it.
            ASSERT_TRUE(Run([this] {
                const auto& connections = frame->GetConnectionDialog(false);
                return connections && !connections->IsInitializing();
            })) << "start-up pass";
            settings.portStates[port] = PORT_OPEN;
            ASSERT_TRUE(OpenSimLink(port));
            opened = true;
            ASSERT_TRUE(Run([this] { return frame->GetDeviceInfo(port, kFirmwareSimNode).GetNodeID() != 0; }))
                << "node 5 known";
        }
        dialog = frame->GetFirmwareDialog(true).get();
    }

    // One tick of the update's clock and of the node's.
    void Tick()
    {
        std::promise<void> done;
        boost::asio::post(tavorin::AsyncThread::GetIOContext(tavorin::ContextType::Serial), [&] {
            ticks->Advance(std::chrono::milliseconds(200));
            done.set_value();
        });
        ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        deviceNow += 200;
        // Unless the node leaves at once, it reboots into its loader once the
        // update has started closing the link.
        const auto handler = tavorin::RRPHandler::Find(port.ToStdWstring(), kFirmwareSimNode);
        const std::uint32_t state = handler ? handler->state.load() : tavorin::RRPHandler::StateReady;
        if (leavesAtOnce || !handler || state >= tavorin::RRPHandler::StateDisconnecting) {
            if (device->Rebooting(kFirmwareSimNode) && !stateAtReboot) {
                stateAtReboot = state;
            }
            device->Tick();
        }
    }
    // Runs the event loop and both clocks until `done` holds; the clocks
    // wait while an answer of the node is still on its way. The node's data
    // frames carry no time and flow meanwhile.
    bool Run(const std::function<bool()>& done)
    {
        return PumpUntil([&] {
            if (done()) {
                return true;
            }
            if (!AnswerOnItsWay() && !LinkSettling()) {
                Tick();
            }
            device->Step(1);
            return done();
        });
    }
    // The update waits for an answer the node gave: only in the loader's
    // steps, where the answer to RUN_LOADER may yet be lost with the line
    // the reboot takes along.
    bool AnswerOnItsWay() const
    {
        using tavorin::RRPHandler;
        const auto handler = RRPHandler::Find(port.ToStdWstring(), kFirmwareSimNode);
        const std::uint32_t state = handler ? handler->state.load() : RRPHandler::StateReady;
        const bool awaiting = (state >= RRPHandler::StateLocked && state <= RRPHandler::StateLoading) ||
                              state == RRPHandler::StateUnlocking;
        return awaiting && answers->count.load() < Answered();
    }
    // Closing and reopening the link and finding the node on it take real
    // time, many ticks when the clocks run as fast as the test can go: the
    // boot wait runs once the main window heard the link close, and the
    // wait for the rebooted node once the window knows the node again and
    // its version: the node's number comes with its serial number answer,
    // which may be in before the version answer the update waits for.
    bool LinkSettling()
    {
        const auto handler = tavorin::RRPHandler::Find(port.ToStdWstring(), kFirmwareSimNode);
        const std::uint32_t state = handler ? handler->state.load() : tavorin::RRPHandler::StateReady;
        if (state == tavorin::RRPHandler::StateBooting) {
            return Connected();
        }
        const tavorin::DeviceInfo known = frame->GetDeviceInfo(port, kFirmwareSimNode);
        return state == tavorin::RRPHandler::StateReconnectWait &&
               (!Connected() || known.GetNodeID() == 0 || known.hardwareID == 0);
    }
    std::size_t Answered() const
    {
        std::size_t answered = 0;
        for (const auto& record : device->LoaderRecords()) {
            answered += record.reply ? 1 : 0;
        }
        return answered;
    }
    // The dialog shown with node 5 selected, its validation ended.
    void ShowValidated()
    {
        dialog->Show();
        ASSERT_TRUE(Run([&] { return dialog->GetAddrID() == static_cast<int>(kFirmwareSimNode); }));
        ASSERT_TRUE(Run([&] { return Validated(); })) << Node().validateText;
        ASSERT_NO_FATAL_FAILURE(Revalidate());
    }
    // The show and the selection each queue a validation, and the library
    // refuses one that meets a run under way: node 5 validated once more,
    // alone, until a run of its own answers.
    void Revalidate()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            Node().validateText.clear();
            dialog->ValidateFile(Node());
            ASSERT_TRUE(Run([&] { return Validated(); })) << Node().validateText;
            if (Node().validateText != "Validating in progress...") {
                return;
            }
        }
        FAIL() << "every validation refused";
    }
    // Presses Reprogram and runs until the update has ended; the texts the
    // reprogram line showed, in order.
    std::vector<wxString> Reprogrammed()
    {
        recording->firmwareRequests.clear();
        PressButton(dialog, "firmware_reprogram_button");
        Pump();
        EXPECT_EQ(recording->firmwareRequests.size(), 1U);
        EXPECT_TRUE(Node().busy);
        std::vector<wxString> texts;
        EXPECT_TRUE(Run([&] {
            if (texts.empty() || texts.back() != Node().reprogramText) {
                texts.push_back(Node().reprogramText);
            }
            disconnectedDuringReboot = disconnectedDuringReboot || (Node().busy && !Connected());
            return Idle() && !Node().busy;
        })) << Node().validateText << " | " << Node().uploadText << " | " << Node().reprogramText << " | state "
            << (Idle() ? 99u : tavorin::RRPHandler::Find(port.ToStdWstring(), kFirmwareSimNode)->state.load());
        return texts;
    }
    // The main window's lines about firmware runs.
    std::vector<std::pair<LogLevels, wxString>> FirmwareLines() const { return LogLinesWith(*frame, ": firmware "); }
    // The handler of the node has ended its run.
    bool Idle() const { return !tavorin::RRPHandler::Find(port.ToStdWstring(), kFirmwareSimNode); }

    wxString Label(const char* name) { return dynamic_cast<wxStaticText*>(dialog->FindWindow(name))->GetLabel(); }
    wxButton& Reprogram() { return *dynamic_cast<wxButton*>(dialog->FindWindow("firmware_reprogram_button")); }
    FirmwareDeviceInfo& Node() { return dialog->GetDevice(kFirmwareSimNode); }
    bool Validated()
    {
        return Idle() && !Node().validateText.empty() && Node().validateText != "Requesting device info...";
    }
    // Node 5's tree entry under its port.
    bool Connected() { return !Node().ports.empty() && Node().ports.front().connected; }

    const std::shared_ptr<tavorin::test::ManualTimerQueue> ticks = std::make_shared<tavorin::test::ManualTimerQueue>();
    const std::shared_ptr<FirmwareLoaderAnswers> answers = std::make_shared<FirmwareLoaderAnswers>();
    std::atomic<std::uint64_t> deviceNow{1000};
    tavorin::test::TempDir folder;
    // The node leaves its terminal while it reboots and comes back on a new
    // one; the link's name is a fixed path that follows it.
    const std::shared_ptr<tavorin::sim::PtyTransport> linked =
        std::make_shared<tavorin::sim::PtyTransport>((folder.Path() / "node5").string());
    wxString fwuPath;
    FirmwareDialog* dialog = nullptr;
    bool opened = false;
    // The node goes through its reboot as soon as its loader asks for it,
    // and leaves its line then, as on a line of its own.
    bool leavesAtOnce = false;
    // The update's state when the node's reboot first met a tick.
    std::optional<std::uint32_t> stateAtReboot;
    bool disconnectedDuringReboot = false;
};

TEST_F(FirmwareOnSim, TheFileAloneShowsWhatItHolds)
{
    Start(false);
    CallJournal::Get().Clear();
    dialog->Show();
    FirmwareDeviceInfo& fileOnly = dialog->GetNoDevice();
    // The show validates twice; the second request may meet the first run.
    ASSERT_TRUE(Run([&] {
        return !fileOnly.fileVersion.empty() && !tavorin::RRPHandler::Find(tavorin::RRPHandler::rrpPortName(), 0);
    })) << testing::PrintToString(JournalEntries());
    EXPECT_EQ(&dialog->GetDevice(0), &fileOnly) << "no device selected";
    EXPECT_EQ(Label("firmware_file_hardware"), fileOnly.fileHardware);
    EXPECT_FALSE(fileOnly.fileHardware.empty());
    EXPECT_TRUE(fileOnly.fileVersion.StartsWith("0.11.3")) << fileOnly.fileVersion;
    EXPECT_EQ(Label("firmware_file_version"), fileOnly.fileVersion);
    EXPECT_EQ(fileOnly.fileFwID, "fwID 2");
    EXPECT_EQ(Label("firmware_file_fwid"), "fwID 2");
    EXPECT_EQ(Label("firmware_file_rev"), fileOnly.fileRevision);
    EXPECT_TRUE(fileOnly.fwuVersion.StartsWith("fwu ")) << fileOnly.fwuVersion;
    EXPECT_EQ(Label("firmware_progress_validate"), fileOnly.validateText);
    EXPECT_FALSE(fileOnly.validateText.empty());
    bool fromTheUpdater = false;
    for (const std::string& entry : JournalEntries()) {
        fromTheUpdater = fromTheUpdater || entry.rfind("FirmwareDialog::OnServiceResponse(rrpPort, 0, ", 0) == 0;
    }
    EXPECT_TRUE(fromTheUpdater);
}

TEST_F(FirmwareOnSim, AMatchingNodeIsValidated)
{
    Start(true);
    ASSERT_NO_FATAL_FAILURE(ShowValidated());
    EXPECT_EQ(Node().validateText, "OK");
    EXPECT_EQ(Label("firmware_progress_validate"), "OK");
    // A bare version number goes to the details label whole.
    EXPECT_EQ(Label("firmware_device_version_details"), "0.11.1");
    EXPECT_FALSE(Label("firmware_device_hardware").empty());
    const wxArrayString lines = wxSplit(Node().targetInfo, '\n', '\0');
    std::size_t tableLines = 0;
    for (const wxString& line : lines) {
        tableLines += line.empty() ? 0 : 1;
    }
    wxCheckedListCtrl& list = *dialog->GetComponentList();
    EXPECT_EQ(static_cast<std::size_t>(list.GetItemCount()), tableLines);
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_TRUE(list.IsChecked(0));
    EXPECT_TRUE(Reprogram().IsEnabled());
    SaveScreenshot(dialog, "FirmwareDialogValidated");
}

TEST_F(FirmwareOnSim, AMatchingNodeIsReprogrammed)
{
    Start(true);
    ASSERT_NO_FATAL_FAILURE(ShowValidated());
    const std::vector<wxString> reprogramTexts = Reprogrammed();
    ASSERT_EQ(recording->firmwareRequests.size(), 1U);
    EXPECT_EQ(recording->firmwareRequests[0].operation, "FirmwareReprogram");
    EXPECT_EQ(recording->firmwareRequests[0].settings.components, (std::vector<std::uint32_t>{0}));
    ASSERT_TRUE(Node().uploadText.EndsWith("OK"))
        << Node().validateText << " | " << Node().uploadText << " | " << Node().reprogramText;
    EXPECT_TRUE(disconnectedDuringReboot);
    EXPECT_TRUE(Run([&] { return Connected(); }));
    const auto updating = std::find(reprogramTexts.begin(), reprogramTexts.end(), "Updating...");
    EXPECT_NE(updating, reprogramTexts.end()) << testing::PrintToString(reprogramTexts);
    EXPECT_EQ(reprogramTexts.back(), "OK");
    EXPECT_EQ(Node().reprogramText, "OK");
    ASSERT_TRUE(Run([&] { return Label("firmware_device_version_details") == "0.11.3"; }))
        << Label("firmware_device_version_details");
    EXPECT_EQ(FirmwareLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                   {LOGLEVEL_OK, "Node 5: firmware updated from 0.11.1 to 0.11.3."}}));
    SaveScreenshot(dialog, "FirmwareDialogReprogrammed");

    std::vector<tavorin::sim::LoaderMessage> types;
    bool checksumAccepted = false;
    for (const auto& record : device->LoaderRecords()) {
        types.push_back(record.type);
        if (record.type == tavorin::sim::LoaderMessage::VerifyCRC) {
            checksumAccepted = record.reply && record.reply->value == 1;
        }
    }
    ASSERT_GE(types.size(), 4U);
    EXPECT_EQ(types.front(), tavorin::sim::LoaderMessage::LockFlash);
    EXPECT_NE(std::find(types.begin(), types.end(), tavorin::sim::LoaderMessage::FirmwareData), types.end());
    EXPECT_TRUE(checksumAccepted);
}

// The node on its own line reboots into the new image as soon as its loader
// takes RUN_LOADER, and its line drops while the update still waits out the
// loader's answer: the update follows it through the reboot and opens the
// link again, and the node's version then decides. Each run is one line of
// the main window's log.
TEST_F(FirmwareOnSim, ANodeWhoseLineDropsAtTheRebootIsReportedUpdated)
{
    leavesAtOnce = true;
    Start(true);
    ASSERT_NO_FATAL_FAILURE(ShowValidated());
    const std::vector<wxString> texts = Reprogrammed();
    EXPECT_EQ(stateAtReboot, tavorin::RRPHandler::StateLoading) << "the line dropped before the update closed it";
    EXPECT_TRUE(disconnectedDuringReboot);
    EXPECT_EQ(Node().reprogramText, "OK") << testing::PrintToString(texts);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Forcefully disconnected"), 0);
    EXPECT_TRUE(Run([&] { return Connected(); })) << "the link opened again";
    ASSERT_TRUE(Run([&] { return Label("firmware_device_version_details") == "0.11.3"; }))
        << Label("firmware_device_version_details");
    EXPECT_EQ(FirmwareLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                   {LOGLEVEL_OK, "Node 5: firmware updated from 0.11.1 to 0.11.3."}}));
}

TEST_F(FirmwareOnSim, ANodeStillOnItsFormerVersionAfterTheRebootFailsTheUpdate)
{
    leavesAtOnce = true;
    Start(true, kFixtureHardware, 1);
    ASSERT_NO_FATAL_FAILURE(ShowValidated());
    const std::vector<wxString> texts = Reprogrammed();
    const wxString failure = "Reprogramming failed (17): the node still runs 0.11.1 after its reboot, not 0.11.3";
    EXPECT_EQ(Node().reprogramText, failure);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "OK"), 0) << testing::PrintToString(texts);
    EXPECT_EQ(Label("firmware_progress_reprogram"), failure);
    EXPECT_EQ(FirmwareLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                   {LOGLEVEL_ERROR, "Node 5: firmware update from 0.11.1 to 0.11.3 failed: " +
                                                        failure + "."}}));
    EXPECT_FALSE(Node().busy);
}

TEST_F(FirmwareOnSim, AnotherHardwareIsRefusedUnlessTheCheckIsOff)
{
    Start(true, 12);
    frame->SetUserMode(2);
    ASSERT_NO_FATAL_FAILURE(ShowValidated());
    EXPECT_EQ(Node().validateText, "Hardware ID mismatch.");
    EXPECT_FALSE(Reprogram().IsEnabled());

    for (const char* box : {"firmware_validate_enable", "firmware_validate_hwid"}) {
        dynamic_cast<wxCheckBox*>(dialog->FindWindow(box))->SetValue(false);
    }
    ASSERT_NO_FATAL_FAILURE(Revalidate());
    EXPECT_EQ(Node().validateText, "OK");
    EXPECT_TRUE(Reprogram().IsEnabled());
}

TEST_F(FirmwareOnSim, AFactoryResetIsSentAndReported)
{
    Start(true);
    settings.fwuFile.clear();
    ASSERT_NO_FATAL_FAILURE(ShowValidated());
    auto* resetBox = dynamic_cast<wxCheckBox*>(dialog->FindWindow("firmware_reset_factory_defautls"));
    resetBox->SetValue(true);
    wxCommandEvent clicked(wxEVT_CHECKBOX, resetBox->GetId());
    clicked.SetEventObject(resetBox);
    clicked.SetInt(1);
    resetBox->ProcessWindowEvent(clicked);
    ASSERT_EQ(Reprogram().GetLabel(), "Reset")
        << "selected " << dialog->GetAddrID() << ", port '" << Node().GetPort() << "' state "
        << static_cast<int>(settings.portStates[port]) << ", busy " << Node().busy << ", file '" << Node().fwuPath
        << "'";

    MessageCapture messages;
    PressButton(dialog, "firmware_reprogram_button");
    ASSERT_TRUE(Run([&] { return !Node().busy && Node().progressType == 17; })) << Node().validateText;
    const auto lines = frame->GetLogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_OK, wxString("Resetting Node 5 to Factory Defaults successful."))),
              lines.end());
    EXPECT_EQ(Label("firmware_progress_validate"), "Restart the device!");
    ASSERT_EQ(messages.shown.size(), 1U);
    EXPECT_EQ(messages.shown[0].text, "Please restart the device for the changes to take effect!");
    // One format of the flash group, with only the configuration flag.
    std::vector<std::vector<std::uint8_t>> formats;
    for (const auto& record : device->CommandItems()) {
        if (record.address == kFirmwareSimNode && record.item.size() > 2 && record.item[1] == 0xC2 &&
            record.item[2] == 0x03) {
            formats.push_back(record.item);
        }
    }
    EXPECT_EQ(formats, (std::vector<std::vector<std::uint8_t>>{{0x04, 0xC2, 0x03, 0x02}}));
    EXPECT_EQ(device->ConfigFormats(kFirmwareSimNode), 1U) << "the node's configuration restored";
}

}  // namespace
}  // namespace studio::test
