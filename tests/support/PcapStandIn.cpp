// A capture library that lacks pcap_lib_version: the loader must refuse it.
extern "C" {
void* pcap_open_live(const char*, int, int, int, char*) { return nullptr; }
void pcap_close(void*) {}
int pcap_loop(void*, int, void*, unsigned char*) { return -1; }
void pcap_breakloop(void*) {}
int pcap_sendpacket(void*, const unsigned char*, int) { return -1; }
char* pcap_geterr(void*) { return nullptr; }
int pcap_findalldevs(void**, char*) { return -1; }
void pcap_freealldevs(void*) {}
}
