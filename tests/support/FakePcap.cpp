/*
 * Stands in for the packet-capture library and the interface list by pointing PcapWrapper's
 * function pointers at local functions. Those pointers carry no user context, so the functions
 * that need state share one process-wide script behind a mutex. A test fills the script through
 * FakePcap, the capture functions consume queued frames and record openings, sends and closes, and
 * the test reads copies back. One condition variable wakes both capture threads and tests waiting
 * for closes. Only one FakePcap should live at a time, since the destructor resets the script for
 * all.
 */
#include "support/FakePcap.h"

#include <condition_variable>
#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include "io/PcapWrapper.h"

// The library only declares this type and uses it through pointers, so defining it here, in the
// global namespace, lets openLive hand out handles of its own. Nothing sets the flag back to
// false: once broken, a handle ends each later loop or dispatch with -2.
struct pcap {
    bool breakLoop = false;
};

namespace tavorin::test {
namespace {

struct Script {
    std::vector<FakeInterface> interfaces;
    // A list keeps element addresses stable, so handles given out earlier survive further
    // openings. Closing does not remove them; they go when the script is reset.
    std::list<pcap> handles;
    std::deque<std::vector<std::uint8_t>> incoming;
    std::vector<std::vector<std::uint8_t>> sent;
    unsigned failOpenings = 0;
    std::string openError;
    std::string sendError;
    std::string listError;
    std::string lastError;
    unsigned openings = 0;
    unsigned closes = 0;
    std::string openedDevice;
    std::vector<int> openedOptions;
    // Storage of the listings handed out.
    std::list<pcap_if_t> devices;
    // The listings point into these strings. In a vector, growth would move short strings and
    // leave those pointers dangling.
    std::list<std::string> names;
    std::list<struct ifaddrs> entries;
    std::list<struct sockaddr_ll> addresses;
};

// The mutex and condition variable sit outside Script because they cannot be assigned; the
// destructor can thus replace the Script part alone while holding the lock.
struct State : Script {
    std::mutex mutex;
    std::condition_variable changed;
};

State& state()
{
    static State shared;
    return shared;
}

// The plain auto return type drops references, so the getters hand out copies made under the lock.
// The call must not use withScript or an entry point that locks, as the mutex is not recursive.
template <class Call>
auto withScript(Call call)
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return call(static_cast<Script&>(s));
}

void copyError(const std::string& text, char* error)
{
    std::strncpy(error, text.c_str(), PcapWrapper::kErrorBufferSize - 1);
}

pcap_t* openLive(const char* device, int snapshot, int promiscuous, int timeoutMs, char* error)
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    ++s.openings;
    s.openedDevice = device;
    s.openedOptions = {snapshot, promiscuous, timeoutMs};
    if (s.failOpenings > 0) {
        // Failed openings count too: after FailOpenings(2, ...) the first two return null, the
        // third succeeds, and Openings() is 3.
        --s.failOpenings;
        copyError(s.openError, error);
        return nullptr;
    }
    return &s.handles.emplace_back();
}

void close(pcap_t* /*handle*/)
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    ++s.closes;
    s.changed.notify_all();
}

// Hands the oldest queued frame to the callback, the script's lock released
// meanwhile.
void deliverOldest(std::unique_lock<std::mutex>& lock, pcap_handler callback, unsigned char* user)
{
    auto& s = state();
    // The caller must hold the lock and have checked that a frame is queued. The frame is moved
    // out before unlocking, so its bytes stay valid while other threads change the queue, and the
    // callback may itself send, break the loop or queue frames without deadlock. Callers have to
    // check the script again afterwards.
    const auto frame = std::move(s.incoming.front());
    s.incoming.pop_front();
    lock.unlock();
    pcap_pkthdr header{};
    header.caplen = static_cast<std::uint32_t>(frame.size());
    header.len = header.caplen;
    callback(user, &header, frame.data());
    lock.lock();
}

int loop(pcap_t* handle, int /*count*/, pcap_handler callback, unsigned char* user)
{
    auto& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&] { return handle->breakLoop || !s.incoming.empty(); });
        // A break wins over queued frames, which stay in the queue for a later read.
        if (handle->breakLoop) {
            return -2;
        }
        deliverOldest(lock, callback, user);
    }
}

// Waits for frames like one read of the capture buffer: every frame queued
// by then is delivered, up to count when it is positive.
int dispatch(pcap_t* handle, int count, pcap_handler callback, unsigned char* user)
{
    auto& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&] { return handle->breakLoop || !s.incoming.empty(); });
    int delivered = 0;
    while (!s.incoming.empty() && (count <= 0 || delivered < count)) {
        // Checked before each frame, since the callback or another thread may have broken the loop
        // while the lock was released. With three frames queued and no break, a count of 2 returns
        // 2 and leaves one; a count of 0 returns 3.
        if (handle->breakLoop) {
            return -2;
        }
        deliverOldest(lock, callback, user);
        ++delivered;
    }
    return handle->breakLoop ? -2 : delivered;
}

void breakLoop(pcap_t* handle)
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    handle->breakLoop = true;
    s.changed.notify_all();
}

int sendPacket(pcap_t* /*handle*/, const unsigned char* bytes, int size)
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    // The error stays in force for each send until FailSends replaces it; a failed send is not
    // recorded in sent.
    if (!s.sendError.empty()) {
        s.lastError = s.sendError;
        return -1;
    }
    s.sent.emplace_back(bytes, bytes + size);
    return 0;
}

char* getError(pcap_t* /*handle*/)
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.lastError.data();
}

int findAllDevices(pcap_if_t** devices, char* error)
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.listError.empty()) {
        copyError(s.listError, error);
        return -1;
    }
    pcap_if_t* first = nullptr;
    // Each device is put in front of the list, so walking backwards keeps the test's order: for a,
    // b the node b is made first, then a pointing to b.
    for (auto interface = s.interfaces.rbegin(); interface != s.interfaces.rend(); ++interface) {
        auto& device = s.devices.emplace_back();
        device.name = s.names.emplace_back(interface->name).data();
        device.next = first;
        first = &device;
    }
    *devices = first;
    return 0;
}

void freeAllDevices(pcap_if_t* /*devices*/) {}

const char* version() { return "fake capture library"; }

int getInterfaces(struct ifaddrs** list)
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    struct ifaddrs* first = nullptr;
    // Points at the link to fill next, first the head and then the last entry's ifa_next, so
    // entries are appended in order. An interface with two addresses gives three entries, the
    // first without an address.
    struct ifaddrs** next = &first;
    for (const auto& interface : s.interfaces) {
        // An entry of another family first, as the system lists them.
        auto& other = s.entries.emplace_back();
        other = {};
        other.ifa_name = s.names.emplace_back(interface.name).data();
        *next = &other;
        next = &other.ifa_next;
        for (const auto& mac : interface.addresses) {
            auto& address = s.addresses.emplace_back();
            address = {};
            address.sll_family = AF_PACKET;
            address.sll_halen = static_cast<unsigned char>(mac.size());
            // The copy is capped at the size of sll_addr, while sll_halen keeps the given length.
            std::memcpy(address.sll_addr, mac.data(), std::min(mac.size(), sizeof(address.sll_addr)));
            auto& entry = s.entries.emplace_back();
            entry = {};
            entry.ifa_name = other.ifa_name;
            entry.ifa_addr = reinterpret_cast<struct sockaddr*>(&address);
            *next = &entry;
            next = &entry.ifa_next;
        }
    }
    *list = first;
    return 0;
}

void freeInterfaces(struct ifaddrs* /*list*/) {}

}  // namespace

FakePcap::FakePcap(std::vector<FakeInterface> interfaces)
{
    PcapWrapper::ResetForTests({});
    {
        // The lock ends with this block because building the adapter list below may call the
        // listing functions, which take the same mutex.
        auto& s = state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.interfaces = std::move(interfaces);
    }
    PcapWrapper::PcapOpenlive = openLive;
    PcapWrapper::PcapClose = close;
    PcapWrapper::PcapLoop = loop;
    PcapWrapper::PcapDispatch = dispatch;
    PcapWrapper::PcapBreakloop = breakLoop;
    PcapWrapper::PcapSendpacket = sendPacket;
    PcapWrapper::PcapGeterr = getError;
    PcapWrapper::PcapFindalldevs = findAllDevices;
    PcapWrapper::PcapFreealldevs = freeAllDevices;
    PcapWrapper::PcapLibVersion = version;
    PcapWrapper::GetIfAddrs = getInterfaces;
    PcapWrapper::FreeIfAddrs = freeInterfaces;
    PcapWrapper::UseLoadedEntryPoints();
    PcapWrapper::UpdateNetworkAdapterList();
}

FakePcap::~FakePcap()
{
    // The entry points go first, then the script. Resetting it destroys the handles, so a capture
    // still waiting would read a freed flag.
    PcapWrapper::ResetForTests();
    auto& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    static_cast<Script&>(s) = Script{};
}

void FakePcap::FailOpenings(unsigned count, const std::string& error)
{
    withScript([&](Script& script) {
        script.failOpenings = count;
        script.openError = error;
    });
}

void FakePcap::FailSends(const std::string& error)
{
    withScript([&](Script& script) { script.sendError = error; });
}

void FakePcap::FailListing(const std::string& error)
{
    withScript([&](Script& script) { script.listError = error; });
}

void FakePcap::Deliver(const std::vector<std::uint8_t>& frame)
{
    withScript([&](Script& script) { script.incoming.push_back(frame); });
    state().changed.notify_all();
}

void FakePcap::DeliverInOneRead(const std::vector<std::vector<std::uint8_t>>& frames)
{
    // All frames go in under one lock, so a waiting dispatch cannot wake with only some of them
    // queued.
    withScript([&](Script& script) { script.incoming.insert(script.incoming.end(), frames.begin(), frames.end()); });
    state().changed.notify_all();
}

std::vector<std::vector<std::uint8_t>> FakePcap::Sent() const
{
    return withScript([](Script& script) { return script.sent; });
}

unsigned FakePcap::Openings() const
{
    return withScript([](Script& script) { return script.openings; });
}

std::string FakePcap::OpenedDevice() const
{
    return withScript([](Script& script) { return script.openedDevice; });
}

std::vector<int> FakePcap::OpenedOptions() const
{
    return withScript([](Script& script) { return script.openedOptions; });
}

unsigned FakePcap::Closes() const
{
    return withScript([](Script& script) { return script.closes; });
}

bool FakePcap::WaitForCloses(unsigned count, std::chrono::seconds limit) const
{
    auto& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    // The count is the total since this fake was set up, not further closes, so it returns at once
    // when already reached.
    return s.changed.wait_for(lock, limit, [&] { return s.closes >= count; });
}

}  // namespace tavorin::test
