/*
 * Binds the packet-capture library at run time and keeps a list of the network adapters it can
 * use. PcapInit loads the library, fills the static function pointers and then builds the list,
 * which the lookup methods read under listMutex. The list joins two sources: the library tells
 * which devices it knows, the operating system supplies their hardware addresses. The library's
 * pointers are null until a load succeeds, so PcapInit must have returned true before they are
 * called.
 */
#include "io/PcapWrapper.h"

#include <algorithm>
#include <set>

#include <dlfcn.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include "data/Strings.h"
#include "dll/DebugLog.h"
#include "io/headers/EthernetHeader.h"

namespace tavorin {

pcap_t* (*PcapWrapper::PcapOpenlive)(const char*, int, int, int, char*) = nullptr;
void (*PcapWrapper::PcapClose)(pcap_t*) = nullptr;
int (*PcapWrapper::PcapLoop)(pcap_t*, int, pcap_handler, unsigned char*) = nullptr;
int (*PcapWrapper::PcapDispatch)(pcap_t*, int, pcap_handler, unsigned char*) = nullptr;
void (*PcapWrapper::PcapBreakloop)(pcap_t*) = nullptr;
int (*PcapWrapper::PcapSendpacket)(pcap_t*, const unsigned char*, int) = nullptr;
char* (*PcapWrapper::PcapGeterr)(pcap_t*) = nullptr;
int (*PcapWrapper::PcapFindalldevs)(pcap_if_t**, char*) = nullptr;
void (*PcapWrapper::PcapFreealldevs)(pcap_if_t*) = nullptr;
const char* (*PcapWrapper::PcapLibVersion)() = nullptr;
// Linked directly instead of looked up, so these two are valid before the library is loaded.
int (*PcapWrapper::GetIfAddrs)(struct ifaddrs**) = ::getifaddrs;
void (*PcapWrapper::FreeIfAddrs)(struct ifaddrs*) = ::freeifaddrs;

// Publishes the plain pointers above: it is stored with release after they are written, so a
// thread that loads true with acquire sees them filled in.
std::atomic<bool> PcapWrapper::pcapInitialized{false};
std::vector<std::string> PcapWrapper::libraryNames = PcapWrapper::DefaultLibraryNames();
std::vector<NetworkAdapterInfo> PcapWrapper::pcapAdapterList;
std::mutex PcapWrapper::loadMutex;
// Kept apart from loadMutex so that readers of the list do not wait for a load. ResetForTests,
// which needs both, takes loadMutex first.
std::mutex PcapWrapper::listMutex;

namespace {

// The target's type decides the cast, so the compiler cannot check it against the name. A missing
// symbol sets the entry to null.
template <class Pointer>
bool lookUp(void* library, const char* name, Pointer& entry)
{
    entry = reinterpret_cast<Pointer>(dlsym(library, name));
    return entry != nullptr;
}

}  // namespace

std::vector<std::string> PcapWrapper::DefaultLibraryNames()
{
    // The unversioned name comes only with the development package; the
    // runtime package ships its soname, upstream another.
    return {"libpcap.so", "libpcap.so.0.8", "libpcap.so.1"};
}

bool PcapWrapper::PcapInit()
{
    if (pcapInitialized.load(std::memory_order_acquire)) {
        return true;
    }
    {
        const std::lock_guard<std::mutex> lock(loadMutex);
        // Checked again under the lock, since another thread may have finished loading while this
        // one waited.
        if (pcapInitialized.load(std::memory_order_acquire)) {
            return true;
        }
        if (!loadLocked()) {
            return false;
        }
    }
    // Runs after loadMutex is released. Its result is ignored: a loaded library counts as
    // initialized even when no adapter is found.
    UpdateNetworkAdapterList();
    return true;
}

// Caller holds loadMutex. The first name that opens is used, and later names are not tried even if
// that library lacks an entry point. After a successful load the handle stays open, because the
// pointers lead into the library's code.
bool PcapWrapper::loadLocked()
{
    void* library = nullptr;
    for (const auto& name : libraryNames) {
        library = dlopen(name.c_str(), RTLD_NOW);
        if (library) {
            break;
        }
    }
    if (!library) {
        TAVORIN_LOG(-1, L"pcap library not initialized");
        return false;
    }
    // Every lookup runs, so that a log of a broken library is complete.
    bool found = lookUp(library, "pcap_open_live", PcapOpenlive);
    // The call stands left of &&; the other way round, the first miss would skip all lookups after
    // it.
    found = lookUp(library, "pcap_close", PcapClose) && found;
    found = lookUp(library, "pcap_loop", PcapLoop) && found;
    found = lookUp(library, "pcap_dispatch", PcapDispatch) && found;
    found = lookUp(library, "pcap_breakloop", PcapBreakloop) && found;
    found = lookUp(library, "pcap_sendpacket", PcapSendpacket) && found;
    found = lookUp(library, "pcap_geterr", PcapGeterr) && found;
    found = lookUp(library, "pcap_findalldevs", PcapFindalldevs) && found;
    found = lookUp(library, "pcap_freealldevs", PcapFreealldevs) && found;
    found = lookUp(library, "pcap_lib_version", PcapLibVersion) && found;
    // Pointers that were found stay set, so the flag and not a single pointer tells whether the
    // library is usable.
    if (!found) {
        TAVORIN_LOG(-1, L"pcap function(s) not initialized");
        return false;
    }
    TAVORIN_LOG(-1, utils::str2wstr(PcapLibVersion()));
    pcapInitialized.store(true, std::memory_order_release);
    return true;
}

void PcapWrapper::UseLoadedEntryPoints()
{
    const std::lock_guard<std::mutex> lock(loadMutex);
    // Builds no adapter list, and PcapInit now returns early; the list appears with the next
    // refresh.
    pcapInitialized.store(true, std::memory_order_release);
}

void PcapWrapper::ResetForTests(std::vector<std::string> names)
{
    const std::lock_guard<std::mutex> load(loadMutex);
    const std::lock_guard<std::mutex> list(listMutex);
    pcapInitialized.store(false, std::memory_order_release);
    libraryNames = std::move(names);
    pcapAdapterList.clear();
    PcapOpenlive = nullptr;
    PcapClose = nullptr;
    PcapLoop = nullptr;
    PcapDispatch = nullptr;
    PcapBreakloop = nullptr;
    PcapSendpacket = nullptr;
    PcapGeterr = nullptr;
    PcapFindalldevs = nullptr;
    PcapFreealldevs = nullptr;
    PcapLibVersion = nullptr;
    GetIfAddrs = ::getifaddrs;
    FreeIfAddrs = ::freeifaddrs;
}

// Builds the new list locally and takes listMutex only to swap it in, so readers never wait for
// the enumeration. Without a loaded library or after an error the list becomes empty. The result
// speaks of the library's devices, not of the list: if only the pseudo-device "any" is reported,
// it is true while the list is empty.
bool PcapWrapper::UpdateNetworkAdapterList()
{
    std::vector<NetworkAdapterInfo> adapters;
    bool listed = false;
    if (pcapInitialized.load(std::memory_order_acquire)) {
        char error[kErrorBufferSize] = {};
        pcap_if_t* devices = nullptr;
        if (PcapFindalldevs(&devices, error) == -1) {
            error[kErrorBufferSize - 1] = '\0';
            TAVORIN_LOG(-1, L"Error in pcap_findalldevs: " << utils::str2wstr(error));
        } else {
            std::set<std::string> names;
            for (const pcap_if_t* device = devices; device; device = device->next) {
                if (device->name) {
                    // Copied as strings, because the device names are released with the library's
                    // list below.
                    names.insert(device->name);
                }
            }
            PcapFreealldevs(devices);
            listed = !names.empty();

            struct ifaddrs* interfaces = nullptr;
            if (GetIfAddrs(&interfaces) == 0) {
                for (const struct ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
                    // getifaddrs returns one entry per address, so an interface can appear several
                    // times. The AF_PACKET entry carries the hardware address; ifa_addr may be
                    // null.
                    if (!entry->ifa_name || !entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET ||
                        names.count(entry->ifa_name) == 0) {
                        continue;
                    }
                    const auto* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
                    if (link->sll_halen == 0) {
                        continue;
                    }
                    NetworkAdapterInfo adapter;
                    // Bounded on both sides: a length of 8 copies six bytes, and a length of 4
                    // leaves the last two zero.
                    std::copy_n(link->sll_addr, std::min<std::size_t>(link->sll_halen, adapter.mac.size()),
                                adapter.mac.begin());
                    adapter.deviceName = utils::str2wstr(entry->ifa_name);
                    adapter.description = adapter.deviceName;
                    adapter.macText = EthernetHeader::bytesToMAC(adapter.mac.data());
                    adapters.push_back(std::move(adapter));
                }
                FreeIfAddrs(interfaces);
            }
        }
    }
    const std::lock_guard<std::mutex> lock(listMutex);
    pcapAdapterList = std::move(adapters);
    return listed;
}

NetworkAdapterInfo PcapWrapper::GetNetworkAdapterInfo(const std::wstring& macText, const std::wstring& deviceName)
{
    const std::lock_guard<std::mutex> lock(listMutex);
    for (const auto& adapter : pcapAdapterList) {
        // An empty search text matches nothing. If the two arguments fit different adapters, the
        // one earlier in the list is returned, as a copy that outlives a rebuild.
        const bool macMatches = !macText.empty() && adapter.macText == macText;
        const bool nameMatches = !deviceName.empty() && adapter.deviceName == deviceName;
        if (macMatches || nameMatches) {
            return adapter;
        }
    }
    return {};
}

std::map<std::wstring, std::wstring> PcapWrapper::GetNetworkAdapterList()
{
    // PcapInit returns early once the library is loaded, so a refresh has to be asked for
    // directly; a first load builds the list itself.
    if (pcapInitialized.load(std::memory_order_acquire)) {
        UpdateNetworkAdapterList();
    } else {
        PcapInit();
    }
    std::map<std::wstring, std::wstring> byName;
    const std::lock_guard<std::mutex> lock(listMutex);
    for (const auto& adapter : pcapAdapterList) {
        byName[adapter.deviceName] = adapter.macText;
    }
    return byName;
}

void PcapWrapper::IsPcapAvailable(bool& available, bool& adaptersFound)
{
    available = PcapInit();
    {
        const std::lock_guard<std::mutex> lock(listMutex);
        adaptersFound = !pcapAdapterList.empty();
    }
    // The lock is released by now, since the refresh takes it again. This catches adapters that
    // appeared after the library was loaded.
    if (available && !adaptersFound) {
        adaptersFound = UpdateNetworkAdapterList();
    }
}

}  // namespace tavorin
