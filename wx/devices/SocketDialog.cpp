/*
 * Starts and stops one TCP forwarding through the GUI library and keeps the dialog's controls in
 * step with it. Host and port come either from the parsed command line in Initialize or from the
 * text fields in OnButtonStart; both store them in m_host and m_port and then call InitTCP, which
 * obtains the listener and registers it. DestructTCP undoes this with the same stored pair, so the
 * two members must be set before InitTCP and left alone while a connection runs. An empty host
 * stands for a server. UpdateButtons asks the library whether that pair is running and enables the
 * controls accordingly.
 */
#include "wx/devices/SocketDialog.h"

#include <cwchar>
#include <exception>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <boost/program_options/variables_map.hpp>
#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "dll/SocketSettings.h"
#include "dll/StreamListener.h"
#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/TavorinStudio.h"

namespace po = boost::program_options;

namespace {

// These are positions in the radio box, so they have to follow the order of its entries in the
// dialog layout.
constexpr int kClientChoice = 0;
constexpr int kServerChoice = 1;
// No TCP port lies above; the library would keep only the low 16 bits.
constexpr long long kLargestPort = 65535;

}  // namespace

SocketDialog::SocketDialog(TavorinStudio* studio) : m_mainFrame(studio)
{
    // The layout is loaded before the final UpdateButtons call, which looks up the controls by
    // name and would otherwise find none.
    TavorinStudio::LoadDialog(this, studio, "SocketDialog");
    // Command events travel up from a control to its parents, so binding on the dialog with the
    // control's ID is enough.
    Bind(wxEVT_RADIOBOX, &SocketDialog::OnClientServer, this, XRCID("socket_client_server"));
    Bind(wxEVT_TEXT, &SocketDialog::OnTextInput, this, XRCID("socket_host"));
    Bind(wxEVT_TEXT, &SocketDialog::OnTextInput, this, XRCID("socket_port"));
    Bind(wxEVT_BUTTON, &SocketDialog::OnButtonStart, this, XRCID("socket_start"));
    UpdateButtons();
}

SocketDialog::~SocketDialog() = default;

// The value types declared here must stay the same as those Initialize asks for: variables_map's
// as<T>() throws when the stored type differs. A change of type or default therefore has to be
// made in both places.
po::options_description SocketDialog::getOptionDescription()
{
    po::options_description description("Socket options");
    // clang-format off
    description.add_options()
        ("server,s", po::wvalue<std::wstring>()->default_value(L"", ""),
         "TCP server to connect to, omit for starting TCP server")
        ("port,p", po::value<std::uint32_t>()->default_value(0),
         "TCP port to connect to (when server is specified) or to listen on (without specified server), "
         "omit for not using TCP")
        ("reconnectDelay", po::value<std::uint32_t>()->default_value(0),
         "seconds after which to automatically reconnect client connection, don't reconnect when 0")
        ("messageType", po::value<std::uint32_t>()->default_value(0), "type of messaging, 0:text(csv), 1:Binary")
        ("forwardSamples", po::value<std::int32_t>()->default_value(0),
         "forward samples over TCP connection: 0:none, 1:all, 2:inertial, 3:ADC, 4:activity, 5:inertial+ADC")
        ("forwardConfig", po::value<bool>()->default_value(true), "forward configs over TCP connection")
        ("forwardCommand", po::value<bool>()->default_value(true), "forward commands over TCP connection")
        ("forwardState", po::value<bool>()->default_value(true), "forward state over TCP connection")
        ("forwardProgress", po::value<bool>()->default_value(false), "forward progress messages over TCP connection");
    // clang-format on
    return description;
}

void SocketDialog::Initialize(const po::variables_map& options)
{
    auto* choice = FindControl<wxRadioBox>(this, "socket_client_server");
    auto* hostText = FindControl<wxTextCtrl>(this, "socket_host");
    auto* portText = FindControl<wxTextCtrl>(this, "socket_port");
    // If a control is missing, the options are not applied at all: no forwarding starts, even when
    // a port was given.
    if (choice == nullptr || hostText == nullptr || portText == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "SocketDialog: Initialize resource unavailable");
        return;
    }
    // The type of the fallback decides the type asked of the map, which is why callers write
    // std::uint32_t{0} and not a bare 0: that would ask for int and throw. The fallback is used
    // when the option is absent from the map.
    const auto valueOr = [&options](const char* name, auto byDefault) {
        using Value = decltype(byDefault);
        return options.count(name) != 0 ? options[name].as<Value>() : byDefault;
    };
    m_host = valueOr("server", std::wstring());
    m_port = valueOr("port", std::uint32_t{0});
    if (m_port > kLargestPort) {
        // Shown as refused: host and port stay, nothing runs.
        m_mainFrame->AddLog(LOGLEVEL_ERROR, wxString::Format("SocketDialog: TCP port out of range: %u", m_port));
    } else if (m_port != 0) {
        const tavorin::SocketSettings settings(
            m_host, m_port, static_cast<tavorin::MessageType>(valueOr("messageType", std::uint32_t{0})),
            valueOr("reconnectDelay", std::uint32_t{0}));
        const tavorin::StreamFilter filter(static_cast<tavorin::SamplingType>(valueOr("forwardSamples", std::int32_t{0})),
                                           valueOr("forwardConfig", true), valueOr("forwardCommand", true),
                                           valueOr("forwardState", true), valueOr("forwardProgress", false));
        try {
            InitTCP(settings, filter);
        } catch (const std::exception& error) {
            // A busy port must not end the program at its start.
            m_mainFrame->AddLog(LOGLEVEL_ERROR, wxString("SocketDialog: ") + wxString(error.what()));
            // Host and port are cleared along with the listener, so the fields below show port 0
            // and the server choice instead of a connection that never started.
            m_tcpListener.reset();
            m_host.clear();
            m_port = 0;
        }
    }
    // ChangeValue, unlike SetValue, sends no text event, so OnTextInput does not run on
    // half-filled fields; the single UpdateButtons call below does the work. A server name given
    // without a port is still shown, with port 0 and the client choice selected.
    hostText->ChangeValue(m_host);
    portText->ChangeValue(wxString::Format("%u", m_port));
    choice->SetSelection(m_host.empty() ? kServerChoice : kClientChoice);
    UpdateButtons();
}

void SocketDialog::InitTCP(const tavorin::SocketSettings& settings, const tavorin::StreamFilter& filter)
{
    // An exception from the library passes through to the caller; Initialize and OnButtonStart
    // both catch it. When no listener comes back, nothing is registered.
    m_tcpListener = GetGuiLibrary().NetworkUpdateConnection(settings, filter);
    if (m_tcpListener) {
        GetGuiLibrary().ConnectionAddListener(m_tcpListener, L"");
    }
}

void SocketDialog::DestructTCP()
{
    // The members are moved to locals and cleared before the library is called, so the dialog has
    // already let go of the connection if a call throws. The local pointer keeps the listener
    // alive until both calls are done. Without a listener the library is not called.
    const std::shared_ptr<tavorin::StreamListener> listener = std::move(m_tcpListener);
    m_tcpListener.reset();
    const std::wstring host = std::move(m_host);
    const std::uint32_t port = m_port;
    m_host.clear();
    m_port = 0;
    if (listener) {
        GetGuiLibrary().NetworkRemoveConnection(host, port);
        GetGuiLibrary().ConnectionRemoveListener(listener, L"");
    }
}

void SocketDialog::OnButtonStart(wxCommandEvent&)
{
    auto* choice = FindControl<wxRadioBox>(this, "socket_client_server");
    auto* hostText = FindControl<wxTextCtrl>(this, "socket_host");
    auto* portText = FindControl<wxTextCtrl>(this, "socket_port");
    if (choice == nullptr || hostText == nullptr || portText == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "SocketDialog: OnButtonStart resource unavailable");
        return;
    }
    try {
        // One button serves both directions: a stored port means this press stops the forwarding,
        // and the fields are not read.
        if (m_port != 0) {
            DestructTCP();
            UpdateButtons();
            return;
        }
        // Read as strtol does: leading blanks skipped, up to the first non-digit.
        const std::wstring portDigits = portText->GetValue().ToStdWstring();
        // "8080abc" gives 8080, "abc" gives 0, and a number too large for long long is capped at
        // its maximum. The range test below turns away the last two, and 70000 as well.
        const long long port = std::wcstoll(portDigits.c_str(), nullptr, 10);
        const bool server = choice->GetSelection() == kServerChoice;
        // Refused input changes nothing and writes no log line. The host counts for a client
        // alone; a server ignores what the field holds.
        if (port <= 0 || port > kLargestPort || (!server && hostText->GetValue().empty())) {
            return;
        }
        m_host = server ? std::wstring() : hostText->GetValue().ToStdWstring();
        m_port = static_cast<std::uint32_t>(port);
        // A start by hand uses a fixed setup: all samples as text, without configs, commands,
        // state or progress, and with a reconnect delay of 0. The command line can choose each of
        // these.
        const tavorin::StreamFilter filter(tavorin::SAMPLING_ALL, false, false, false, false);
        const tavorin::SocketSettings settings(m_host, m_port, tavorin::MESSAGE_TEXT, 0);
        InitTCP(settings, filter);
    } catch (const std::exception& error) {
        // A busy port, say: the dialog shows the start as refused.
        m_mainFrame->AddLog(LOGLEVEL_ERROR, wxString("SocketDialog: ") + wxString(error.what()));
    }
    UpdateButtons();
}

void SocketDialog::OnClientServer(wxCommandEvent&) { UpdateButtons(); }

void SocketDialog::OnTextInput(wxCommandEvent&) { UpdateButtons(); }

void SocketDialog::UpdateButtons()
{
    auto* choice = FindControl<wxRadioBox>(this, "socket_client_server");
    auto* hostText = FindControl<wxTextCtrl>(this, "socket_host");
    auto* portText = FindControl<wxTextCtrl>(this, "socket_port");
    auto* startButton = FindControl<wxButton>(this, "socket_start");
    if (choice == nullptr || hostText == nullptr || portText == nullptr || startButton == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "SocketDialog: UpdateButtons resource unavailable");
        return;
    }
    // The library is asked instead of testing m_tcpListener, so the controls follow what it
    // reports for the stored host and port.
    const bool running = GetGuiLibrary().NetworkFindConnection(m_host, m_port);
    bool startEnabled = running;
    // While idle, a start needs some port text and, for a client, a host. The text is not parsed
    // here: "abc" enables the button, and OnButtonStart then refuses it. While running, the button
    // stays enabled whatever the fields hold, so the forwarding can be stopped.
    if (!portText->GetValue().empty()) {
        startEnabled = choice->GetSelection() == kServerChoice || !hostText->GetValue().empty() || running;
    }
    choice->Enable(!running);
    hostText->Enable(!running);
    portText->Enable(!running);
    startButton->Enable(startEnabled);
    startButton->SetLabel(running ? _("Stop") : _("Start"));
}
