// The service console and the TCP forwarding dialog on the real library
// with a simulated gateway and its radio node 5 on a pseudo-terminal: the
// node answers the console's requests in both protocol versions, and a
// plain socket reads the samples a server started from the dialog forwards.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "data/ServiceResponseGetVersion.h"
#include "data/TransformSampleNodes.h"
#include "dll/ConnectionSettings.h"
#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "support/FreePort.h"
#include "wx/app/GuiListener.h"
#include "wx/devices/ServiceDialogFixture.h"
#include "wx/devices/SocketDialog.h"
#include "wx/support/SimGatewayKit.h"

namespace {

using studio::test::ModalAnswers;
using studio::test::PressButton;
using studio::test::PumpUntil;

// Runs the service console and the forwarding dialog against the real library, with a simulated
// gateway on a pseudo-terminal. A request goes from a dialog button through the library to the
// device; the answer returns through ResponseRelay, which stores version answers and posts each
// response to the console on the GUI thread. Tests wait with StreamUntil for a visible result
// rather than for a fixed time. The fixture opens the link last and takes the parts down in an
// order that leaves no callback behind.
constexpr unsigned kServiceDialogSimGateway = 0x8001;
constexpr unsigned kNode = 5;
constexpr unsigned kNodeHardware = 32;

// Hands every service response to the console on the GUI thread, as the
// main window will, and keeps the version answers for the test.
class ResponseRelay : public tavorin::StreamListener {
public:
    // Holds the console weakly, so that a listener registered with the library does not keep the
    // dialog alive.
    explicit ResponseRelay(std::weak_ptr<ServiceDialog> console) : m_console(std::move(console)) {}

    void ReceivedServiceResponse(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<tavorin::ServiceResponse>& response) const override
    {
        if (auto version = std::dynamic_pointer_cast<tavorin::ServiceResponseGetVersion>(response)) {
            // The test reads this list through Versions() while answers may still arrive, so both
            // sides take the same lock.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_versions.push_back(version);
        }
        // The call runs after this method has returned, so everything is captured by value. It
        // does not capture the relay itself, only the weak pointer to the console.
        wxTheApp->CallAfter([console = m_console, source = wxString(source), node, response] {
            // Checked when the call runs, not when it is posted: if the dialog has gone in
            // between, the response is dropped.
            if (const std::shared_ptr<ServiceDialog> shown = console.lock()) {
                shown->OnServiceResponse(source, node, response);
            }
        });
    }
    std::vector<std::shared_ptr<tavorin::ServiceResponseGetVersion>> Versions() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy made under the lock, which the test can walk while further answers come
        // in.
        return m_versions;
    }

private:
    std::weak_ptr<ServiceDialog> m_console;
    // Mutable, like the list, because the listener method that changes them is const.
    mutable std::mutex m_mutex;
    mutable std::vector<std::shared_ptr<tavorin::ServiceResponseGetVersion>> m_versions;
};

// A plain TCP peer of the forwarding server.
class LinePeer {
public:
    ~LinePeer()
    {
        // The descriptor stays -1 until Connect has made a socket, and then there is nothing to
        // close.
        if (m_socket >= 0) {
            ::close(m_socket);
        }
    }
    bool Connect(unsigned port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port and address both have to be in network byte order.
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Reads what has arrived without waiting; false once the server closed.
    bool ReadAvailable()
    {
        pollfd ready{m_socket, POLLIN, 0};
        // The zero timeout makes poll report only what is there now, so the loop empties the
        // socket and never blocks the GUI thread.
        while (::poll(&ready, 1, 0) > 0) {
            char buffer[4096];
            const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
            // A count of 0 means that the server closed the connection; a negative count, an
            // error, is treated the same way.
            if (count <= 0) {
                m_closed = true;
                return false;
            }
            // A read can end in the middle of a line, so the bytes are collected here and split
            // only in Lines().
            m_text.append(buffer, static_cast<std::size_t>(count));
        }
        return !m_closed;
    }
    // Returns complete lines only. For "a\nbc" the first newline is at 1, which yields "a" and
    // moves start to 2; no further newline is found, so "bc" waits for the rest of its line.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end = m_text.find('\n'); end != std::string::npos; end = m_text.find('\n', start)) {
            lines.push_back(m_text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    bool Closed() const { return m_closed; }

private:
    int m_socket = -1;
    std::string m_text;
    bool m_closed = false;
};

class ConsoleOnSim : public studio::test::ServiceConsole {
protected:
    void SetUp() override
    {
        // Goes past ServiceConsole::SetUp on purpose of order: that one would select COM1 and fill
        // in scripted nodes, while here the port and node come from the simulator.
        studio::test::ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        install = std::make_unique<studio::test::GuiLibraryInstall>(recording);
        answer = wxNO;
        settings.autoUpdate = false;

        // Timed samples: the forwarding server passes on only samples with a valid time.
        device = studio::test::MakeStreamingGateway(kServiceDialogSimGateway, {kNode}, kNodeHardware,
                                                    tavorin::test::accelerometerConfig());
        device->Attach(terminal);
        // The slave end of the pseudo-terminal is the port name for the library, the settings and
        // the window alike.
        port = terminal->SlavePath();

        // Set before the frame is made, as the base fixture does for COM1.
        settings.portStates[port] = PORT_OPEN;
        MakeFrame();
        frame->SetUserMode(2);
        listener = frame->GetGuiListener();
        GetGuiLibrary().ConnectionAddListener(listener, L"");
        dialog = frame->GetServiceDialog(true).get();
        // Has to follow the creation of the dialog, or the weak pointer would be empty and each
        // response would be dropped.
        relay = std::make_shared<ResponseRelay>(frame->GetServiceDialog(false));
        tavorin::ConnectionAddListener(relay, L"");

        // Opened only after both listeners are registered, so that no early answer is missed.
        ASSERT_TRUE(studio::test::OpenSimLink(port));
        // Reached only if the link opened, because the assertion above returns; TearDown passes
        // the flag on when it releases the link.
        opened = true;
    }
    void TearDown() override
    {
        // The frame is null when the setup was skipped, and then there is no listener or link to
        // release.
        if (frame != nullptr) {
            if (const auto& socket = frame->GetSocketDialog(false)) {
                // Stops a server that a test left running, for example after a failed assertion.
                // The getter is asked not to create a dialog, so the pointer can be null.
                socket->DestructTCP();
            }
            // The relay is removed before the link is released, so nothing new is posted to the
            // console after the pump below.
            tavorin::ConnectionRemoveListener(relay, L"");
            studio::test::ReleaseSimLink(port, opened, listener, *device);
            // The relay's deferred calls must not outlive the console.
            Pump();
        }
        // The recording door goes first: it hands back the scripted one, which goes next.
        install.reset();
        studio::test::ScriptedMainFrame::TearDown();
    }
    bool StreamUntil(const std::function<bool()>& done) { return studio::test::StreamUntil(*device, done); }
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
        // The search goes on one character after each hit, so no occurrence is passed over.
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
    // Chosen before the node streams: choosing a connection forgets its
    // nodes, and the node is announced once.
    Select();
    // The library asks the identities itself first; its answers are not the test's.
    ASSERT_TRUE(StreamUntil([&] {
        const tavorin::DeviceInfo info = tavorin::GetDeviceInfo(port.ToStdWstring(), kNode);
        // Both values start at zero and arrive in separate answers, so the wait needs the two of
        // them.
        return info.hardwareID != 0 && info.serialNr != 0;
    }));
    ASSERT_TRUE(StreamUntil([&] { return NodeListed(); }));
    dialog->Show();
    // Setting the selection from code raises no event; the console reads the choice when Send is
    // pressed.
    Nodes()->SetStringSelection("5");
    const wxString source = "Source: " + port + ", " + frame->NodeToStr(kNode, port, 0) + "; Address: 5\n";

    // "Get Version Info" in both versions: two blocks, each from its answer.
    ChooseCommand("Get Version Info");
    Versions()->SetStringSelection("both");
    Send();
    // The choice "both" sends two requests, so two blocks have to appear before anything is
    // compared.
    ASSERT_TRUE(StreamUntil([&] { return Count("===== Get Version Response =====") >= 2; })) << Output();
    const auto versions = relay->Versions();
    ASSERT_GE(versions.size(), 2u);
    // The library's own questions put earlier answers in the list, so only the last two are used.
    // The size check above keeps the unsigned subtraction from wrapping.
    for (std::size_t i = versions.size() - 2; i < versions.size(); ++i) {
        const tavorin::ServiceResponseGetVersion& version = *versions[i];
        const wxString block = "\n===== Get Version Response =====\n" + source + "Device Hardware: " +
                               wxString(version.GetHardwareString()) + " " + wxString(version.GetRevisionString()) +
                               wxString::Format(" (0x%04x)\n", static_cast<unsigned>(version.hardwareID)) +
                               wxString::Format("Hardware Option Code: %u\n", unsigned{version.hardwareOptionCode}) +
                               wxString::Format("Hardware PCA Number: 0x%06x\n", version.hardwarePCANumber) +
                               wxString::Format("Firmware ID: %u\n", unsigned{version.firmwareID}) +
                               "Firmware Version: " + wxString(version.GetVersionString()) + "\n";
        // Looks for the block anywhere in the text, so the order of the two answers does not
        // matter.
        EXPECT_NE(Output().find(block), wxString::npos) << Output();
        EXPECT_EQ(static_cast<unsigned>(version.hardwareID), kNodeHardware);
    }
    studio::test::SaveScreenshot(dialog, "ServiceConsoleVersions");

    // Echo in version 1 with three bytes.
    PressButton(dialog, "device_info_clear");
    ChooseCommand("Echo Request");
    Versions()->SetStringSelection("1");
    {
        ModalAnswers answers;
        // The prompt opened by Send asks for the number of bytes, and the answer must be
        // registered before it appears.
        answers.Expect(wxExpectModal<wxTextEntryDialog>("3"));
        Send();
    }
    // Waits for the last line of the block, so that the whole block is there when it is compared.
    ASSERT_TRUE(StreamUntil([&] { return Output().Contains("MTU length: "); })) << Output();
    EXPECT_TRUE(Output().Contains("\n===== Echo =====\n" + source + "Version: 1\nMTU length: 256\n")) << Output();

    // The serial number in two groups of eight digits.
    PressButton(dialog, "device_info_clear");
    ChooseCommand("Get Serial Number");
    Versions()->SetStringSelection("both");
    Send();
    ASSERT_TRUE(StreamUntil([&] { return Count("===== Get Serial Number =====") >= 2; })) << Output();
    // The simulated serial number: 32 << 19 is 0x1000000, and with node 5 it becomes 0x1000005.
    // Padded to sixteen digits and split in the middle, it prints as "00000000 01000005".
    const std::uint64_t serial = (std::uint64_t{kNodeHardware} << 19) | kNode;
    const wxString digits = wxString::Format("%016llX", static_cast<unsigned long long>(serial));
    // Comparing the two counts means that every block carries the right number, however many have
    // arrived.
    EXPECT_EQ(Count("Serial No: 0x " + digits.Left(8) + " " + digits.Mid(8) + "\n"),
              Count("===== Get Serial Number =====")) << Output();
}

TEST_F(ConsoleOnSim, AServerFromTheDialogForwardsSamplesUntilStopped)
{
    // The sim's node is known to the library before the server starts.
    ASSERT_TRUE(StreamUntil([&] {
        const tavorin::DeviceInfo info = tavorin::GetDeviceInfo(port.ToStdWstring(), kNode);
        return info.hardwareID != 0 && info.serialNr != 0;
    }));
    const unsigned tcpPort = tavorin::test::FreePort();
    ASSERT_NE(tcpPort, 0u);
    SocketDialog* socket = frame->GetSocketDialog(true).get();
    ASSERT_NE(socket, nullptr);
    // Entry 1 selects the server role, so the dialog listens on the port instead of connecting to
    // it.
    dynamic_cast<wxRadioBox*>(socket->FindWindow("socket_client_server"))->SetSelection(1);
    dynamic_cast<wxTextCtrl*>(socket->FindWindow("socket_port"))->SetValue(wxString::Format("%u", tcpPort));
    // One button both starts and stops; its label tells which comes next, and the test presses it
    // again below.
    PressButton(socket, "socket_start");
    ASSERT_TRUE(tavorin::NetworkFindConnection(L"", tcpPort));
    EXPECT_EQ(dynamic_cast<wxButton*>(socket->FindWindow("socket_start"))->GetLabel(), "Stop");
    socket->Show();
    studio::test::SaveScreenshot(socket, "SocketDialogRunning");

    LinePeer peer;
    ASSERT_TRUE(peer.Connect(tcpPort));
    const std::string prefix = "sample:" + port.ToStdString() + ":";
    // The peer is read in every round, since its lines are complete only as far as they have been
    // received.
    ASSERT_TRUE(StreamUntil([&] {
        peer.ReadAvailable();
        const std::vector<std::string> lines = peer.Lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    })) << peer.Lines().size() << " lines, closed " << peer.Closed() << ": "
        << (peer.Lines().empty() ? std::string() : peer.Lines().front());
    // A line still in transit is not in the list, so a cut-off end cannot fail this check.
    for (const std::string& line : peer.Lines()) {
        EXPECT_EQ(line.rfind("sample:", 0), 0u) << line;
    }

    PressButton(socket, "socket_start");
    EXPECT_FALSE(tavorin::NetworkFindConnection(L"", tcpPort));
    EXPECT_EQ(dynamic_cast<wxButton*>(socket->FindWindow("socket_start"))->GetLabel(), "Start");
    // Samples sent before the stop may still be waiting in the socket; they are read first, and
    // only then does the close show.
    ASSERT_TRUE(PumpUntil([&] {
        peer.ReadAvailable();
        return peer.Closed();
    }));
}

}  // namespace
