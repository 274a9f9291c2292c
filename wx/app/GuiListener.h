// The main window's listener of the library's events: the only road by which
// connection state, received configurations and commands, progress of long
// jobs and service responses reach the GUI. Library threads call it; it
// filters, copies and queues one deferred call on the frame per item, and
// each deferred call runs the frame's handler on the GUI thread.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "dll/StreamListener.h"

class TavorinStudio;

class GuiListener : public tavorin::StreamListener {
public:
    // Must be owned by a shared pointer: queued calls keep the listener alive.
    explicit GuiListener(TavorinStudio* frame);
    ~GuiListener() override;
    GuiListener(const GuiListener&) = delete;
    GuiListener& operator=(const GuiListener&) = delete;

    // From now on nothing reaches the frame, not even calls queued before;
    // the listener stays registered with the library.
    void StopListening();
    bool IsListening() const;

    // The frame forgot these nodes: their next data announces them again.
    void ForgetNodes(const wxString& port) const;
    void ForgetNode(const wxString& port, unsigned node) const;

    void StatusUpdate(const std::wstring& source, bool connected, const std::wstring& text) const override;
    using tavorin::StreamListener::Received;
    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<tavorin::TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<tavorin::TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<tavorin::Sample>>& samples) const override;
    void ProgressUpdate(const std::wstring& source, unsigned node, tavorin::ProgressUpdateType type, int percentage,
                        const std::wstring& text) const override;
    void ReceivedServiceResponse(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<tavorin::ServiceResponse>& response) const override;

protected:
    using FrameCall = std::function<void(TavorinStudio&)>;
    // The first stage's call into the frame, made with the lock held; tests
    // hold it here to see the library's threads wait.
    virtual void CallFrame(TavorinStudio& frame, const FrameCall& call) const;

private:
    // Queues `call` on the frame; call with the lock held and the frame set.
    // On the GUI thread it runs under the same lock, only while listening.
    void Defer(FrameCall call) const;
    bool IsOpen(const wxString& port) const;

    // Guards the frame pointer and the open ports. Held during every library
    // callback and every first-stage call into the frame, so the frame's
    // handlers run with it held.
    mutable std::recursive_mutex m_lock;
    TavorinStudio* m_frame;
    // Ports reported opened and not closed since, in the order they opened.
    mutable std::vector<wxString> m_openPorts;
    // Nodes announced to the frame and not forgotten since: a node's every
    // later batch would only wake the GUI thread for nothing.
    mutable std::set<std::pair<wxString, unsigned>> m_announcedNodes;
};
