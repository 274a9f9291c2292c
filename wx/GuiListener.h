// The main window's listener of the library's events, in its least form:
// it is registered for every connection and can be detached from its frame
// when the window closes. Handing the events over to the frame comes with
// the listener's own item.
#pragma once

#include <mutex>

#include "dll/StreamListener.h"

class TavorinStudio;

class GuiListener : public tavorin::StreamListener {
public:
    explicit GuiListener(TavorinStudio* frame) : m_frame(frame) {}

    // From now on nothing reaches the frame; the listener stays registered.
    void StopListening()
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_frame = nullptr;
    }
    bool IsListening() const
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        return m_frame != nullptr;
    }

private:
    // Held during every library callback and every first-stage call into the frame.
    mutable std::recursive_mutex m_lock;
    TavorinStudio* m_frame;
};
