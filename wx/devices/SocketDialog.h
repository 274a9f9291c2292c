// The TCP forwarding dialog: starts and stops the library's forwarding of
// live data to TCP peers, as a server on a port or a client to host:port,
// from its start button or from the "Socket options" of the command line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <wx/dialog.h>

namespace boost::program_options {
class options_description;
class variables_map;
}  // namespace boost::program_options

namespace tavorin {
class SocketSettings;
class StreamFilter;
class StreamListener;
}  // namespace tavorin

class TavorinStudio;
class wxCommandEvent;

class SocketDialog : public wxDialog {
public:
    explicit SocketDialog(TavorinStudio* studio);
    ~SocketDialog() override;

    static boost::program_options::options_description getOptionDescription();

    // Applies the parsed socket options once at start; a forwarding that
    // cannot start is written to the log pane and the dialog stays idle.
    void Initialize(const boost::program_options::variables_map& options);
    std::shared_ptr<tavorin::StreamListener> GetTcpListener() const { return m_tcpListener; }
    void InitTCP(const tavorin::SocketSettings& settings, const tavorin::StreamFilter& filter);
    // Stops the running forwarding; host and port are cleared in any case.
    void DestructTCP();
    void UpdateButtons();

    void OnButtonStart(wxCommandEvent& event);
    void OnClientServer(wxCommandEvent& event);
    void OnTextInput(wxCommandEvent& event);

private:
    TavorinStudio* m_mainFrame;
    std::shared_ptr<tavorin::StreamListener> m_tcpListener;
    std::wstring m_host;
    std::uint32_t m_port = 0;
};
