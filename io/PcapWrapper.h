// The packet-capture library, loaded by name at run time so that the rest of
// the library works without it, and the network adapters that can carry raw
// Ethernet links. Process-wide static state only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/time.h>

struct ifaddrs;

extern "C" {
// The library's own types, declared here with its layout: its headers are
// not needed to build.
struct pcap;
typedef struct pcap pcap_t;
struct pcap_pkthdr {
    struct timeval ts;
    std::uint32_t caplen;
    std::uint32_t len;
};
struct pcap_addr;
struct pcap_if {
    struct pcap_if* next;
    char* name;
    char* description;
    struct pcap_addr* addresses;
    std::uint32_t flags;
};
typedef struct pcap_if pcap_if_t;
typedef void (*pcap_handler)(unsigned char* user, const struct pcap_pkthdr* header, const unsigned char* bytes);
}

namespace tavorin {

struct NetworkAdapterInfo {
    std::wstring deviceName;
    // The device name again on this platform.
    std::wstring description;
    // "00:1B:21:0A:0B:0C".
    std::wstring macText;
    std::array<std::uint8_t, 6> mac{};
};

class PcapWrapper {
public:
    PcapWrapper() = delete;

    static constexpr int kErrorBufferSize = 256;

    // The ten entry points, with the library's signatures; null until
    // loaded, then only read.
    static pcap_t* (*PcapOpenlive)(const char* device, int snapshot, int promiscuous, int timeoutMs, char* error);
    static void (*PcapClose)(pcap_t* handle);
    static int (*PcapLoop)(pcap_t* handle, int count, pcap_handler callback, unsigned char* user);
    // What one read of the capture buffer holds: the packets handled, 0
    // after the read timeout, -1 on an error, -2 once the loop was broken.
    static int (*PcapDispatch)(pcap_t* handle, int count, pcap_handler callback, unsigned char* user);
    static void (*PcapBreakloop)(pcap_t* handle);
    static int (*PcapSendpacket)(pcap_t* handle, const unsigned char* bytes, int size);
    static char* (*PcapGeterr)(pcap_t* handle);
    static int (*PcapFindalldevs)(pcap_if_t** devices, char* error);
    static void (*PcapFreealldevs)(pcap_if_t* devices);
    static const char* (*PcapLibVersion)();

    // The operating system's interface list; replaceable like the entry
    // points.
    static int (*GetIfAddrs)(struct ifaddrs** list);
    static void (*FreeIfAddrs)(struct ifaddrs* list);

    // Loads the library once; true when all entry points are there. Tries
    // again after a failure.
    static bool PcapInit();
    // Rebuilds the adapter list; true when the library listed a device.
    static bool UpdateNetworkAdapterList();
    // The first adapter of the list as last built whose MAC text equals
    // macText or whose name equals deviceName (exact); empty when none.
    static NetworkAdapterInfo GetNetworkAdapterInfo(const std::wstring& macText, const std::wstring& deviceName);
    // Device name to MAC text of every adapter, after a refresh.
    static std::map<std::wstring, std::wstring> GetNetworkAdapterList();
    static void IsPcapAvailable(bool& available, bool& adaptersFound);

    // For tests: the ten entry points set by the caller count as loaded.
    static void UseLoadedEntryPoints();
    // The library's names, tried in order.
    static std::vector<std::string> DefaultLibraryNames();
    // For tests: forgets the entry points and the list, and loads from
    // these names next time.
    static void ResetForTests(std::vector<std::string> libraryNames = DefaultLibraryNames());

private:
    static bool loadLocked();

    static std::atomic<bool> pcapInitialized;
    static std::vector<std::string> libraryNames;
    static std::vector<NetworkAdapterInfo> pcapAdapterList;
    static std::mutex loadMutex;
    static std::mutex listMutex;
};

}  // namespace tavorin
