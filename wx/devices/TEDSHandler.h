// The keeper of TEDS queries, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

namespace tavorin {
class TavorinCommands;
}  // namespace tavorin

class TavorinStudio;

class TEDSHandler {
public:
    explicit TEDSHandler(TavorinStudio* mainFrame);
    ~TEDSHandler();
    TEDSHandler(const TEDSHandler&) = delete;
    TEDSHandler& operator=(const TEDSHandler&) = delete;

    void OnCommandUpdate(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinCommands>& command);
    // Starts reading the transducer data sheet of the node's channel (from 0).
    void Query(const wxString& port, unsigned node, unsigned channel, unsigned mode);
    // Returns the node to active operation; the result of the send is not looked at.
    void Stop(const wxString& port, unsigned node);

private:
    TavorinStudio* m_mainFrame;
};
