// The serial hot-plug watcher: a "udev monitor" thread hears tty devices
// being added and removed and posts each change to the GUI thread, where
// the connection dialog's port list and the connect menu are refreshed and
// the change is logged.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>
#include <wx/thread.h>

class TavorinStudio;

// Where the monitor thread hears of device changes.
class DeviceEventSource {
public:
    // One change: the action ("add", "remove", "change", ...) and the device node.
    using Event = std::pair<std::string, std::string>;

    virtual ~DeviceEventSource() = default;
    // Sets the source up; the warning of the step that failed, empty on success.
    virtual std::string Open() = 0;
    // Waits until something arrives or Interrupt is called, and returns what
    // arrived meanwhile.
    virtual std::vector<Event> Wait() = 0;
    // Any thread: ends a wait in progress, and every later one at once.
    virtual void Interrupt() {}
};

using DeviceEventSourceFactory = std::function<std::unique_ptr<DeviceEventSource>()>;
// Returns the factory it replaces; an empty one brings the udev monitor back.
DeviceEventSourceFactory SetDeviceEventSourceFactory(DeviceEventSourceFactory factory);

class UdevThread : public wxThread {
public:
    UdevThread(TavorinStudio* mainFrame, std::unique_ptr<DeviceEventSource> source);
    // Any thread: wakes the loop, before it is asked to end.
    void Interrupt();

protected:
    ExitCode Entry() override;

private:
    void ReleaseSource();

    TavorinStudio* m_mainFrame;
    // Released by the loop alone; the lock keeps it while Interrupt uses it.
    std::mutex m_sourceMutex;
    std::unique_ptr<DeviceEventSource> m_source;
};

class ConnectionWatcher {
public:
    explicit ConnectionWatcher(TavorinStudio* mainFrame);
    // Ends the monitor thread and waits for it.
    ~ConnectionWatcher();
    ConnectionWatcher(const ConnectionWatcher&) = delete;
    ConnectionWatcher& operator=(const ConnectionWatcher&) = delete;

    // True from the first handled change on.
    bool IsWatching() const;
    // GUI thread: refreshes the ports and logs the change.
    void HandleDeviceChange(const wxString& deviceNode, bool added);

private:
    TavorinStudio* m_mainFrame;
    bool m_watching = false;
    std::unique_ptr<UdevThread> m_thread;
};
