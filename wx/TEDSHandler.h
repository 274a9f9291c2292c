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

private:
    TavorinStudio* m_mainFrame;
};
