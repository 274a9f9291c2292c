// The service console on the real library with a simulated gateway and its
// radio node 5 on a pseudo-terminal: the node answers the console's
// requests in both protocol versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "data/ServiceResponseGetVersion.h"
#include "dll/ConnectionSettings.h"
#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/GuiListener.h"
#include "wx/ServiceDialogFixture.h"
#include "wx/SimGatewayKit.h"
#include "wx/SocketDialog.h"

namespace {

using studio::test::ModalAnswers;
using studio::test::PressButton;
using studio::test::PumpUntil;

// Sends version, echo and serial number requests from the service console to a simulated node and
// compares the printed text with the answers. An answer reaches ResponseRelay from the library, is
// queued to the GUI thread and printed there by the console, while version answers are also kept
// so that the test can build the expected block from them. Nothing moves unless StreamUntil steps
// the device and runs the event loop together. The relay needs the console to exist first, and
// must be registered before the link opens.
constexpr unsigned kGateway = 0x8001;
constexpr unsigned kNode = 5;
// Comes back twice in the answers: as the hardware ID of the version blocks and in the upper part
// of the serial number.
constexpr unsigned kNodeHardware = 32;

// Hands every service response to the console on the GUI thread, as the
// main window will, and keeps the version answers for the test.
class ResponseRelay : public tavorin::StreamListener {
public:
    // Held weakly, so that the relay does not keep the console alive.
    explicit ResponseRelay(std::weak_ptr<ServiceDialog> console) : m_console(std::move(console)) {}

    void ReceivedServiceResponse(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<tavorin::ServiceResponse>& response) const override
    {
        // Other kinds of response are not kept, only passed on. The lock covers just the list and
        // is released before the call is queued.
        if (auto version = std::dynamic_pointer_cast<tavorin::ServiceResponseGetVersion>(response)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_versions.push_back(version);
        }
        // Everything is captured by value, because the call runs after this method has returned.
        // If the console is gone by then, the response is dropped.
        wxTheApp->CallAfter([console = m_console, source = wxString(source), node, response] {
            if (const std::shared_ptr<ServiceDialog> shown = console.lock()) {
                shown->OnServiceResponse(source, node, response);
            }
        });
    }
    // Returns a copy, so the caller can walk it without the lock while more answers arrive.
    std::vector<std::shared_ptr<tavorin::ServiceResponseGetVersion>> Versions() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_versions;
    }

private:
    std::weak_ptr<ServiceDialog> m_console;
    mutable std::mutex m_mutex;
    mutable std::vector<std::shared_ptr<tavorin::ServiceResponseGetVersion>> m_versions;
};

class ConsoleOnSim : public studio::test::ServiceConsole {
protected:
    // Calls the set-up of ScriptedMainFrame directly, not that of ServiceConsole, since the frame
    // and console are made below, once the real library is installed. TearDown skips the same
    // level.
    void SetUp() override
    {
        studio::test::ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        install = std::make_unique<studio::test::GuiLibraryInstall>(recording);
        answer = wxNO;
        settings.autoUpdate = false;

        device = studio::test::MakeStreamingGateway(kGateway, {kNode}, kNodeHardware);
        device->Attach(terminal);
        port = terminal->SlavePath();

        settings.portStates[port] = PORT_OPEN;
        MakeFrame();
        frame->SetUserMode(2);
        listener = frame->GetGuiListener();
        GetGuiLibrary().ConnectionAddListener(listener, L"");
        dialog = frame->GetServiceDialog(true).get();
        // The call above has made the dialog; a weak pointer taken from an empty one could never
        // be locked, and every response would be lost.
        relay = std::make_shared<ResponseRelay>(frame->GetServiceDialog(false));
        tavorin::ConnectionAddListener(relay, L"");

        tavorin::ConnectionSettings link(port.ToStdWstring(), tavorin::CONNECTION_SERIAL);
        link.reliableUnrouted = false;
        link.serialSettings.flowControl = tavorin::FLOW_CONTROL_NONE;
        ASSERT_TRUE(tavorin::ConnectionUpdate(link));
        opened = true;
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            if (const auto& socket = frame->GetSocketDialog(false)) {
                socket->DestructTCP();
            }
            // Taken off first, so that closing the link queues no more responses for the console.
            tavorin::ConnectionRemoveListener(relay, L"");
            if (opened) {
                // Closed before the test ends, so that no link outlives the process's statics.
                CallJournal::Get().Clear();
                // The journal was emptied just before, so an entry from an earlier close cannot
                // end the wait below. The wait's result is not checked: without the entry,
                // teardown goes on after the time limit of PumpUntil.
                tavorin::ConnectionRemove(port.ToStdWstring());
                const wxString closed = "TavorinStudio::StatusUpdate(" + port + ", false, ";
                PumpUntil([&] {
                    const std::vector<wxString> entries = CallJournal::Get().Entries();
                    return std::any_of(entries.begin(), entries.end(),
                                       [&](const wxString& entry) { return entry.StartsWith(closed); });
                });
            }
            tavorin::ConnectionRemoveListener(listener, L"");
            device->Detach();
            // The relay's deferred calls must not outlive the console.
            Pump();
        }
        // The recording door goes first: it hands back the scripted one, which goes next.
        install.reset();
        studio::test::ScriptedMainFrame::TearDown();
    }
    // Runs the event loop while the nodes stream, until `done` holds.
    bool StreamUntil(const std::function<bool()>& done)
    {
        // PumpUntil asks once more after its loop, so the device takes a further step after done
        // first holds. Use conditions that stay true, such as a count of at least 2 and not
        // exactly 2.
        return PumpUntil([&] {
            device->Step(1);
            return done();
        });
    }
    // The user picks the sim's connection in the main window.
    void Select()
    {
        ConnectionInfo selected;
        selected.portName = port;
        frame->SelectConnection(selected, true);
        Pump();
    }
    bool NodeListed() const { return Nodes()->FindString("5") != wxNOT_FOUND; }
    std::size_t Count(const wxString& text) const
    {
        const wxString output = Output();
        std::size_t count = 0;
        // One copy of the output is searched, so the count belongs to a single state of the
        // console.
        for (size_t at = output.find(text); at != wxString::npos; at = output.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    std::shared_ptr<studio::test::RecordingGuiLibrary> recording =
        std::make_shared<studio::test::RecordingGuiLibrary>();
    std::unique_ptr<studio::test::GuiLibraryInstall> install;
    const std::shared_ptr<tavorin::sim::PtyTransport> terminal = std::make_shared<tavorin::sim::PtyTransport>();
    std::unique_ptr<tavorin::sim::SimDevice> device;
    std::shared_ptr<GuiListener> listener;
    std::shared_ptr<ResponseRelay> relay;
    wxString port;
    bool opened = false;
};

TEST_F(ConsoleOnSim, TheNodeAnswersVersionEchoAndSerialNumber)
{
    // The library asks the identities itself first; its answers are not the test's.
    ASSERT_TRUE(StreamUntil([&] {
        const tavorin::DeviceInfo info = tavorin::GetDeviceInfo(port.ToStdWstring(), kNode);
        return info.hardwareID != 0 && info.serialNr != 0;
    }));
    Select();
    ASSERT_TRUE(StreamUntil([&] { return NodeListed(); }));
    dialog->Show();
    // Selecting a string that is not in the list picks nothing, hence the wait for the node above.
    Nodes()->SetStringSelection("5");
    const wxString source = "Source: " + port + ", " + frame->NodeToStr(kNode, port, 0) + "; Address: 5\n";

    // "Get Version Info" in both versions: two blocks, each from its answer.
    ChooseCommand("Get Version Info");
    Versions()->SetStringSelection("both");
    Send();
    ASSERT_TRUE(StreamUntil([&] { return Count("===== Get Version Response =====") >= 2; })) << Output();
    // The relay stores an answer before it queues the console's call, so two blocks printed
    // through it mean at least two stored answers.
    const auto versions = relay->Versions();
    // Guards the unsigned subtraction below: with one answer, 1 - 2 would wrap to a huge index and
    // the loop would check nothing.
    ASSERT_GE(versions.size(), 2u);
    // Only the last two answers belong to the console's requests; with three stored, the loop
    // visits 1 and 2.
    for (std::size_t i = versions.size() - 2; i < versions.size(); ++i) {
        const tavorin::ServiceResponseGetVersion& version = *versions[i];
        // The ID is printed as four hex digits, so hardware 32 reads (0x0020).
        const wxString block = "\n===== Get Version Response =====\n" + source + "Device Hardware: " +
                               wxString(version.GetHardwareString()) + " " + wxString(version.GetRevisionString()) +
                               wxString::Format(" (0x%04x)\n", static_cast<unsigned>(version.hardwareID)) +
                               wxString::Format("Hardware Option Code: %u\n", unsigned{version.hardwareOptionCode}) +
                               wxString::Format("Hardware PCA Number: 0x%06x\n", version.hardwarePCANumber) +
                               wxString::Format("Firmware ID: %u\n", unsigned{version.firmwareID}) +
                               "Firmware Version: " + wxString(version.GetVersionString()) + "\n";
        EXPECT_NE(Output().find(block), wxString::npos) << Output();
        EXPECT_EQ(static_cast<unsigned>(version.hardwareID), kNodeHardware);
    }
    studio::test::SaveScreenshot(dialog, "ServiceConsoleVersions");

    // Echo in version 1 with three bytes.
    PressButton(dialog, "device_info_clear");
    ChooseCommand("Echo Request");
    Versions()->SetStringSelection("1");
    {
        // The answer must be in place before Send, which opens a text entry dialog. The braces end
        // the expectation before the event loop runs again.
        ModalAnswers answers;
        answers.Expect(wxExpectModal<wxTextEntryDialog>("3"));
        Send();
    }
    ASSERT_TRUE(StreamUntil([&] { return Output().Contains("MTU length: "); })) << Output();
    EXPECT_TRUE(Output().Contains("\n===== Echo =====\n" + source + "Version: 1\nMTU length: 256\n")) << Output();

    // The serial number in two groups of eight digits.
    PressButton(dialog, "device_info_clear");
    ChooseCommand("Get Serial Number");
    Versions()->SetStringSelection("both");
    Send();
    ASSERT_TRUE(StreamUntil([&] { return Count("===== Get Serial Number =====") >= 2; })) << Output();
    // The hardware type sits above bit 19 and the address below it: 32 shifted by 19 is 0x1000000,
    // and with node 5 it is 0x1000005. Padded to 16 digits and split, this prints as 00000000
    // 01000005.
    const std::uint64_t serial = (std::uint64_t{kNodeHardware} << 19) | kNode;
    const wxString digits = wxString::Format("%016llX", static_cast<unsigned long long>(serial));
    // Equal counts mean that each block carries the right number, however many blocks came.
    EXPECT_EQ(Count("Serial No: 0x " + digits.Left(8) + " " + digits.Mid(8) + "\n"),
              Count("===== Get Serial Number =====")) << Output();
}

}  // namespace
