// The serial hot-plug watcher, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include <wx/string.h>

class TavorinStudio;

class ConnectionWatcher {
public:
    explicit ConnectionWatcher(TavorinStudio* mainFrame);
    ~ConnectionWatcher();
    ConnectionWatcher(const ConnectionWatcher&) = delete;
    ConnectionWatcher& operator=(const ConnectionWatcher&) = delete;

    bool IsWatching() const;

    // The answers of this least form.
    bool watching = false;

private:
    TavorinStudio* m_mainFrame;
};
