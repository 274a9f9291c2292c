/*
 * Turns the library's callbacks into queued calls on the main window. Each callback takes the
 * lock, drops what the frame has no use for and hands the rest to Defer, whose closure looks at
 * the frame pointer again under the same lock before it calls the frame. StatusUpdate keeps the
 * list of open ports, and Received lets data through only for ports on it, so a port must be
 * reported open before its data counts. Received also fills the set of announced nodes, which the
 * Forget methods empty again. StopListening clears the frame pointer and so stops both the
 * callbacks and the calls already queued.
 */
#include "wx/app/GuiListener.h"

#include <algorithm>

#include "data/Sample.h"
#include "data/ServiceMessage.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "dll/DebugLog.h"
#include "wx/app/CallJournal.h"
#include "wx/devices/ConnectionRules.h"
#include "wx/frame/TavorinStudio.h"

namespace {

// Texts of the records for the journal, built only while it listens.
template <typename Record>
wxString JournalText(const Record& record)
{
    return CallJournal::Get().IsEnabled() ? wxString(record.ToString()) : wxString();
}

}  // namespace

GuiListener::GuiListener(TavorinStudio* frame) : m_frame(frame) {}

GuiListener::~GuiListener() = default;

void GuiListener::StopListening()
{
    // Waits for a callback or a deferred call running on another thread, so none is still inside
    // the frame when this returns. The lock is recursive, so a frame handler that already runs
    // under it can get here too.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_frame = nullptr;
}

bool GuiListener::IsListening() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_frame != nullptr;
}

// The set is ordered by port and then by node, so a port's entries lie side by side, and node 0 is
// the lowest possible start. With {A,1}, {A,4}, {B,0} and port A, the range runs from {A,1} up to
// {B,0} and both A entries go; a port without entries gives an empty range.
void GuiListener::ForgetNodes(const wxString& port) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const auto first = m_announcedNodes.lower_bound({port, 0});
    auto last = first;
    while (last != m_announcedNodes.end() && last->first == port) {
        ++last;
    }
    m_announcedNodes.erase(first, last);
}

void GuiListener::ForgetNode(const wxString& port, unsigned node) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_announcedNodes.erase({port, node});
}

void GuiListener::Defer(FrameCall call) const
{
    auto self = std::static_pointer_cast<const GuiListener>(shared_from_this());
    m_frame->CallAfter([self = std::move(self), call = std::move(call)] {
        std::lock_guard<std::recursive_mutex> hold(self->m_lock);
        // The frame may have been dropped between queuing and running, so the pointer is tested
        // again here, under the lock that StopListening takes.
        if (self->m_frame != nullptr) {
            self->CallFrame(*self->m_frame, call);
        }
    });
}

void GuiListener::CallFrame(TavorinStudio& frame, const FrameCall& call) const { call(frame); }

// Takes no lock itself; Received calls it with the lock held.
bool GuiListener::IsOpen(const wxString& port) const
{
    return std::find(m_openPorts.begin(), m_openPorts.end(), port) != m_openPorts.end();
}

// Sorts a report into cases whose order matters: a link being restored, a failed recording, a
// repeated opening, and last a real opening or closing, the only case that changes the list of
// ports.
void GuiListener::StatusUpdate(const std::wstring& source, bool connected, const std::wstring& text) const
{
    TAVORIN_LOG(1, L"GuiListener::StatusUpdate " << source << L", state=" << (connected ? L"open" : L"closed")
                                                  << L", feedback=" << text);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_frame == nullptr || source.empty()) {
        return;
    }
    const wxString port(source);
    if (!connected && text == tavorin::kStatusReconnecting) {
        // The link comes back by itself: the port stays open here, so its
        // "opened" then changes nothing.
        Defer([message = "Lost " + port + ", reconnecting."](TavorinStudio& frame) {
            JournalCall("TavorinStudio", "AddLog", LOGLEVEL_WARNING, message);
            frame.AddLog(LOGLEVEL_WARNING, message);
        });
        return;
    }
    // Has to come before the search for an open port, which would drop this report as a repeated
    // opening because its connected flag is true.
    if (connected && connection_rules::IsRecordingFailure(text)) {
        // The link stays open; only its recording ended.
        Defer([port, feedback = wxString(text)](TavorinStudio& frame) {
            JournalCall("TavorinStudio", "StatusUpdate", port, true, feedback);
            frame.StatusUpdate(port, true, feedback);
        });
        return;
    }
    const auto found = std::find(m_openPorts.begin(), m_openPorts.end(), port);
    // Stays true for a closing report even when the port was never on the list, as after a failed
    // opening: the nodes are cleared and the text still reaches the frame. Only a fresh opening
    // skips the clearing.
    bool clearFirst = true;
    if (found == m_openPorts.end()) {
        if (connected) {
            m_openPorts.push_back(port);
            clearFirst = false;
        }
    } else if (connected) {
        return;  // already open: the frame heard of it
    } else {
        m_openPorts.erase(found);
    }
    if (clearFirst) {
        // Done at once and not in the deferred call: data after a reopening then announces its
        // nodes anew, and those announcements queue up behind this ClearNodes, which cannot wipe
        // them.
        ForgetNodes(port);
    }
    Defer([port, connected, clearFirst, feedback = wxString(text)](TavorinStudio& frame) {
        if (clearFirst) {
            JournalCall("TavorinStudio", "ClearNodes", port, false);
            frame.ClearNodes(port, false);
        }
        JournalCall("TavorinStudio", "StatusUpdate", port, connected, feedback);
        frame.StatusUpdate(port, connected, feedback);
    });
}

void GuiListener::Received(const std::wstring& source, unsigned node,
                           const std::shared_ptr<std::vector<tavorin::TavorinConfig>>& configurations,
                           const std::shared_ptr<std::vector<tavorin::TavorinCommands>>& commands,
                           const std::shared_ptr<std::vector<tavorin::Sample>>& samples) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // A null list and an empty one count alike, so a batch without content does not announce its
    // node.
    const bool noItems = (!configurations || configurations->empty()) && (!commands || commands->empty()) &&
                         (!samples || samples->empty());
    if (m_frame == nullptr || source.empty() || noItems) {
        return;
    }
    const wxString port(source);
    if (!IsOpen(port)) {
        return;
    }
    // The insertion succeeds only for a pair not yet in the set, so the announcement is queued
    // once and ahead of the node's first data.
    if (m_announcedNodes.emplace(port, node).second) {
        Defer([port, node](TavorinStudio& frame) {
            JournalCall("TavorinStudio", "UpdateNodeID", port, node, false, false);
            frame.UpdateNodeID(port, node, false, false);
        });
    }
    if (configurations) {
        for (const tavorin::TavorinConfig& configuration : *configurations) {
            // Copied on the calling thread, so later changes to the library's vector do not reach
            // the frame. The shared pointer lets the closure be copied without copying the
            // configuration again.
            Defer([port, node, copy = std::make_shared<tavorin::TavorinConfig>(configuration)](TavorinStudio& frame) {
                JournalCall("TavorinStudio", "ReceivedConfig", port, node, JournalText(*copy));
                frame.ReceivedConfig(port, node, copy);
            });
        }
    }
    if (commands) {
        for (const tavorin::TavorinCommands& command : *commands) {
            Defer([port, node, copy = std::make_shared<tavorin::TavorinCommands>(command)](TavorinStudio& frame) {
                JournalCall("TavorinStudio", "ReceivedCommand", port, node, JournalText(*copy));
                frame.ReceivedCommand(port, node, copy);
            });
        }
    }
    if (samples) {
        for (const tavorin::Sample& sample : *samples) {
            // Keeps plain measurement data off the GUI thread: of 100 samples with one valid
            // clock, one call is queued. A sample with both clock and position makes one call that
            // handles the clock first.
            if (!sample.rtcValid && !sample.gps) {
                continue;
            }
            Defer([port, node, copy = sample](TavorinStudio& frame) {
                if (copy.rtcValid) {
                    JournalCall("TavorinStudio", "SyncRTC", port, node, copy.rtc);
                    frame.SyncRTC(port, node, copy.rtc);
                }
                if (copy.gps) {
                    JournalCall("TavorinStudio", "AddGNSSSample", port, node);
                    frame.AddGNSSSample(port, node, copy);
                }
            });
        }
    }
}

// Does not ask for an open port, so jobs whose source is not on the list can report as well.
void GuiListener::ProgressUpdate(const std::wstring& source, unsigned node, tavorin::ProgressUpdateType type,
                                 int percentage, const std::wstring& text) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_frame == nullptr || source.empty()) {
        return;
    }
    Defer([port = wxString(source), node, type, percentage, message = wxString(text)](TavorinStudio& frame) {
        JournalCall("TavorinStudio", "ProgressUpdate", port, node, type, percentage, message);
        frame.ProgressUpdate(port, node, type, percentage, message);
    });
}

// The response is not copied; the closure shares the library's object and keeps it alive until the
// frame has had it.
void GuiListener::ReceivedServiceResponse(const std::wstring& source, unsigned node,
                                          const std::shared_ptr<tavorin::ServiceResponse>& response) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_frame == nullptr || !response || source.empty()) {
        return;
    }
    Defer([port = wxString(source), node, response](TavorinStudio& frame) {
        JournalCall("TavorinStudio", "ReceivedServiceResponse", port, node, JournalText(*response));
        frame.ReceivedServiceResponse(port, node, response);
    });
}
