/*
 * Turns tty hot-plug events into a port refresh and a log line on the GUI thread. The watcher's
 * constructor makes an event source and a thread that owns it; the thread opens the source, then
 * alternates between waiting for events and testing whether it should end. "add" and "remove"
 * events are posted with CallAfter and end in HandleDeviceChange, which may then use the dialog
 * and the frame. The source is the state shared between threads: a mutex covers its release and
 * its interruption. Shutdown must interrupt the wait before deleting the thread, because a wait
 * can otherwise last indefinitely.
 */
#include "wx/devices/ConnectionWatcher.h"

#include <array>
#include <cstdint>
#include <utility>

#include <libudev.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "data/Threads.h"
#include "dll/DebugLog.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/frame/TavorinStudio.h"

namespace {

// The epoll set holds at most two descriptors, the monitor's and the wake-up one, so one wait can
// report both with room to spare.
constexpr int kUdevMaxEvents = 4;
// Only where no wake-up descriptor could be made: the loop then looks for
// the end request this often.
constexpr int kUdevPollMilliseconds = 50;

// libudev's tty events, waited for with epoll. The loop sleeps until an event
// or the end request arrives: a periodic wake-up would cost every second of a
// running program for the rare moment it ends.
class UdevMonitorSource : public DeviceEventSource {
public:
    // The wake-up descriptor is made here rather than in Open, so an Interrupt that comes before
    // the first wait is not lost: the counter stays set and that wait returns at once.
    UdevMonitorSource() : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    UdevMonitorSource(const UdevMonitorSource&) = delete;
    UdevMonitorSource& operator=(const UdevMonitorSource&) = delete;
    // Open can stop after any step, so each handle is tested on its own. The monitor's descriptor
    // belongs to the monitor and is not closed separately.
    ~UdevMonitorSource() override
    {
        if (m_wake >= 0) {
            close(m_wake);
        }
        if (m_epoll >= 0) {
            close(m_epoll);
        }
        if (m_monitor != nullptr) {
            udev_monitor_filter_remove(m_monitor);
            udev_monitor_unref(m_monitor);
        }
        if (m_udev != nullptr) {
            udev_unref(m_udev);
        }
    }

    // A failed step returns its warning and leaves what was already created to the destructor.
    std::string Open() override
    {
        m_udev = udev_new();
        if (m_udev == nullptr) {
            return "Can't create udev";
        }
        // The name "udev" selects events sent after the udev daemon has handled the device, not
        // the raw kernel ones.
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
        if (m_monitor == nullptr) {
            return "Can't create udev_monitor";
        }
        // The filter is set before receiving is enabled, so events of other subsystems are not
        // queued. The null device type matches any tty.
        if (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) < 0) {
            return "Can't create filter";
        }
        if (udev_monitor_enable_receiving(m_monitor) < 0) {
            return "Can't enable receiving";
        }
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        if (m_epoll < 0) {
            return "Can't create fd_ep";
        }
        m_descriptor = udev_monitor_get_fd(m_monitor);
        epoll_event wanted{};
        wanted.events = EPOLLIN;
        wanted.data.fd = m_descriptor;
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_descriptor, &wanted) < 0) {
            return "fail to add fd to epoll";
        }
        if (m_wake >= 0) {
            epoll_event wake{};
            wake.events = EPOLLIN;
            wake.data.fd = m_wake;
            if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake) < 0) {
                return "fail to add fd to epoll";
            }
        }
        return {};
    }

    void Interrupt() override
    {
        // Never read back: every later wait returns at once too.
        if (m_wake >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof(one));
        }
    }

    std::vector<Event> Wait() override
    {
        std::array<epoll_event, kUdevMaxEvents> ready{};
        // An error or a timeout gives a count of -1 or 0; the loop below is then skipped and the
        // empty list lets the thread test its end request.
        const int count = epoll_wait(m_epoll, ready.data(), kUdevMaxEvents, m_wake >= 0 ? -1 : kUdevPollMilliseconds);
        std::vector<Event> events;
        for (int index = 0; index < count; ++index) {
            if (ready[static_cast<std::size_t>(index)].data.fd != m_descriptor ||
                (ready[static_cast<std::size_t>(index)].events & EPOLLIN) == 0) {
                continue;
            }
            // One device is taken per wait. Epoll is level-triggered here, so further queued
            // devices make the next wait return immediately.
            udev_device* device = udev_monitor_receive_device(m_monitor);
            if (device == nullptr) {
                continue;
            }
            const char* action = udev_device_get_action(device);
            const char* node = udev_device_get_devnode(device);
            // Both strings belong to the device and are copied before it is released. A null one
            // becomes empty, as a std::string cannot be built from null.
            events.emplace_back(action != nullptr ? action : "", node != nullptr ? node : "");
            udev_device_unref(device);
        }
        return events;
    }

private:
    const int m_wake;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    int m_epoll = -1;
    int m_descriptor = -1;
};

// Hands out a reference to the one stored factory, so that setting and reading reach the same
// object.
DeviceEventSourceFactory& InstalledDeviceEventSource()
{
    static DeviceEventSourceFactory factory;
    return factory;
}

std::unique_ptr<DeviceEventSource> MakeDeviceEventSource()
{
    if (const DeviceEventSourceFactory& factory = InstalledDeviceEventSource()) {
        return factory();
    }
    return std::make_unique<UdevMonitorSource>();
}

}  // namespace

DeviceEventSourceFactory SetDeviceEventSourceFactory(DeviceEventSourceFactory factory)
{
    return std::exchange(InstalledDeviceEventSource(), std::move(factory));
}

// ---- Monitor thread ----

UdevThread::UdevThread(TavorinStudio* mainFrame, std::unique_ptr<DeviceEventSource> source)
    : wxThread(wxTHREAD_JOINABLE), m_mainFrame(mainFrame), m_source(std::move(source))
{
}

// Exits with 1 when the source cannot be opened and with 0 after an ordinary end; the source is
// released on both paths.
wxThread::ExitCode UdevThread::Entry()
{
    const std::string warning = m_source->Open();
    if (!warning.empty()) {
        TAVORIN_LOG(-1, wxString(warning).ToStdWstring());
        ReleaseSource();
        return reinterpret_cast<ExitCode>(1);
    }
    while (!TestDestroy()) {
        for (const DeviceEventSource::Event& event : m_source->Wait()) {
            if (m_mainFrame == nullptr || (event.first != "add" && event.first != "remove")) {
                continue;
            }
            // The local copy keeps `this` out of the posted call, which may run after the thread
            // object is gone.
            TavorinStudio* const mainFrame = m_mainFrame;
            // The watcher is looked up when the call runs: it may have gone by then.
            mainFrame->CallAfter([mainFrame, node = wxString(event.second.c_str(), wxConvLibc),
                                  added = event.first == "add"] {
                if (const std::shared_ptr<ConnectionWatcher>& watcher = mainFrame->GetConnectionWatcher(false)) {
                    watcher->HandleDeviceChange(node, added);
                }
            });
        }
    }
    ReleaseSource();
    return nullptr;
}

// Destroying the source under the lock means Interrupt finds either a live source or none.
void UdevThread::ReleaseSource()
{
    const std::lock_guard<std::mutex> lock(m_sourceMutex);
    m_source.reset();
}

void UdevThread::Interrupt()
{
    const std::lock_guard<std::mutex> lock(m_sourceMutex);
    if (m_source) {
        m_source->Interrupt();
    }
}

// ---- Watcher ----

ConnectionWatcher::ConnectionWatcher(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    // A thread that fails to be created or started is dropped again, so a non-null pointer tells
    // the destructor that there is a loop to end.
    m_thread = std::make_unique<UdevThread>(mainFrame, MakeDeviceEventSource());
    const wxThreadError created = m_thread->Create();
    if (created != wxTHREAD_NO_ERROR) {
        m_thread.reset();
        TAVORIN_LOG(-1, L"Unable to create thread: error=" << static_cast<int>(created));
        return;
    }
    m_thread->SetPriority(wxPRIORITY_MIN);
    tavorin::utils::setThreadName(m_thread->GetId(), L"udev monitor");
    const wxThreadError started = m_thread->Run();
    if (started != wxTHREAD_NO_ERROR) {
        m_thread.reset();
        TAVORIN_LOG(-1, L"Unable to run thread: error=" << static_cast<int>(started));
    }
}

ConnectionWatcher::~ConnectionWatcher()
{
    if (m_thread) {
        // The loop is woken first, as it sleeps until something happens; a
        // joinable thread's delete waits until the loop has noticed.
        m_thread->Interrupt();
        m_thread->Delete();
    }
}

bool ConnectionWatcher::IsWatching() const { return m_watching; }

void ConnectionWatcher::HandleDeviceChange(const wxString& deviceNode, bool added)
{
    m_watching = true;
    wxString deviceName;
    // Without a dialog the name stays empty and the label is built from the device node alone.
    if (const std::shared_ptr<ConnectionDialog>& dialog = m_mainFrame->GetConnectionDialog(true)) {
        dialog->UpdateSerialPorts(false);
        deviceName = dialog->GetConnectionInfo(deviceNode).deviceName;
    }
    const wxString label = TavorinStudio::MenuNameFromConnection(wxString(), deviceNode, deviceName);
    m_mainFrame->AddLog(LOGLEVEL_INFO, wxString::Format("Device %s: %s", added ? "available" : "removed", label));
}
