/*
 * Decodes the payloads of five list replies into vectors and renders those lists as text. The
 * constructors pass a service and a type number to the base, then read fields through one
 * ServicePayload in the order the bytes arrive, so the order of the read statements is the wire
 * layout. Four of them test that an entry's fixed part is present before reading it and stop when
 * it is not; the interface list takes the rest of the payload as it is. On the way out, the
 * replies' ToString methods share listText, which puts each element's text in quotes.
 */
#include "data/ServiceResponseLists.h"

#include <sstream>

#include "data/ServicePayload.h"

namespace tavorin {
namespace {

constexpr unsigned char kProcessStatsType = 4;
constexpr unsigned char kListType = 0;

// State 1, flags 2 and stack 1 byte. These sizes guard the read loops, so a field added to a loop
// body must be added here too.
constexpr std::size_t kProcessStatsBytes = 4;  // before the name
constexpr std::size_t kARPEntryBytes = 7;
// Interface, protocol, both levels and the pair count, one byte each.
constexpr std::size_t kForwarderBytes = 5;  // before the destination pairs
constexpr std::size_t kDestinationBytes = 2;
constexpr std::size_t kConnectorBytes = 3;

std::uint8_t byte(ServicePayload& payload) { return static_cast<std::uint8_t>(payload.Unsigned(8)); }

// The shared text form of the list responses: the class name, then each
// element as " '<element>'", separated by ",".
template <class List, class Write>
std::wstring listText(const wchar_t* className, const List& list, Write writeElement)
{
    // An empty list gives the class name alone. Interfaces 1 and 2 give
    // "ServiceResponseListInterfaces '1', '2'".
    std::wstring text = className;
    for (std::size_t i = 0; i < list.size(); ++i) {
        text += i == 0 ? L" '" : L", '";
        text += writeElement(list[i]);
        text += L"'";
    }
    return text;
}

// Generic, so that one writer serves the four entry types that have a ToString of their own.
const auto entryText = [](const auto& entry) { return entry.ToString(); };

}  // namespace

std::wstring ServiceResponseProcessStats::ToString() const
{
    std::wostringstream text;
    text << L" name='" << name << L"', state=" << unsigned{state} << L", flags=" << flags << L", stack="
         << unsigned{stack};
    return text.str();
}

std::wstring ServiceARPentry::ToString() const
{
    std::wostringstream text;
    text << L"interfaceID=" << unsigned{interfaceID} << L", flags=" << unsigned{flags} << L", address=" << address
         << L", age=" << int{age} << L", linkType=" << unsigned{linkType} << L", linkAddress="
         << unsigned{linkAddress};
    return text.str();
}

std::wstring ServiceForwarderEntry::ToString() const
{
    std::wostringstream text;
    text << L"interfaceID=" << unsigned{interfaceID} << L", protocolID=" << unsigned{protocolID} << L", minLevel="
         << int{minLevel} << L", maxLevel=" << int{maxLevel} << L", destination=";
    // No pairs prints "destination=all"; the pairs (1,2) and (3,4) print "destination=[1,2],
    // [3,4]".
    if (destinations.empty()) {
        text << L"all";
    }
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        text << (i == 0 ? L"[" : L", [") << unsigned{destinations[i].first} << L','
             << unsigned{destinations[i].second} << L']';
    }
    return text.str();
}

std::wstring ServiceConnectorEntry::ToString() const
{
    std::wostringstream text;
    text << L"protocolID=" << unsigned{protocolID} << L", minLevel=" << int{minLevel} << L", maxLevel="
         << int{maxLevel};
    return text.str();
}

ServiceResponseGetProcessStats::ServiceResponseGetProcessStats(const unsigned char* data, unsigned start,
                                                               unsigned end)
    : ServiceResponse(SERVICE_DEVICE, kProcessStatsType)
{
    ServicePayload payload(data, start, end);
    // Only the four fixed bytes are tested here. The name has no fixed size, so the next entry
    // begins wherever Text stops reading.
    while (payload.Has(kProcessStatsBytes)) {
        ServiceResponseProcessStats process;
        process.state = byte(payload);
        process.flags = static_cast<std::uint16_t>(payload.Unsigned(16));
        process.stack = byte(payload);
        process.name = payload.Text();
        processes.push_back(std::move(process));
    }
}

std::wstring ServiceResponseGetProcessStats::ToString() const
{
    return listText(L"ServiceResponseGetProcessStats", processes, entryText);
}

// The ids are single bytes with neither count nor header, so the payload's length is the number of
// interfaces.
ServiceResponseListInterfaces::ServiceResponseListInterfaces(const unsigned char* data, unsigned start, unsigned end)
    : ServiceResponse(SERVICE_INTERFACES, kListType), interfaces(ServicePayload(data, start, end).Rest())
{
}

std::wstring ServiceResponseListInterfaces::ToString() const
{
    // The elements are plain numbers without a ToString, hence a writer of their own in place of
    // entryText.
    return listText(L"ServiceResponseListInterfaces", interfaces,
                    [](std::uint8_t id) { return std::to_wstring(unsigned{id}); });
}

ServiceResponseListARPs::ServiceResponseListARPs(const unsigned char* data, unsigned start, unsigned end)
    : ServiceResponse(SERVICE_ARP, kListType)
{
    ServicePayload payload(data, start, end);
    // A remainder shorter than one entry is ignored: 16 bytes give two entries and leave 2 unread.
    while (payload.Has(kARPEntryBytes)) {
        ServiceARPentry entry;
        entry.interfaceID = byte(payload);
        entry.flags = byte(payload);
        entry.address = static_cast<std::uint16_t>(payload.Unsigned(16));
        entry.age = payload.Signed8();
        entry.linkType = byte(payload);
        entry.linkAddress = byte(payload);
        entries.push_back(entry);
    }
}

std::wstring ServiceResponseListARPs::ToString() const
{
    return listText(L"ServiceResponseListARPs", entries, entryText);
}

ServiceResponseListForwarders::ServiceResponseListForwarders(const unsigned char* data, unsigned start, unsigned end)
    : ServiceResponse(SERVICE_FORWARDERS, kListType)
{
    ServicePayload payload(data, start, end);
    // Cleared when a pair is cut short; it ends the pair loop and the entry loop together.
    bool complete = true;
    while (complete && payload.Has(kForwarderBytes)) {
        ServiceForwarderEntry entry;
        entry.interfaceID = byte(payload);
        entry.protocolID = byte(payload);
        entry.minLevel = payload.Signed8();
        entry.maxLevel = payload.Signed8();
        // With a count of 2, an entry takes 5 + 2 * 2 = 9 bytes. If only 3 bytes follow the count,
        // the first pair is kept, the second test fails on the single byte left, and this entry is
        // the last.
        const unsigned count = byte(payload);
        for (unsigned i = 0; i < count && complete; ++i) {
            complete = payload.Has(kDestinationBytes);
            if (complete) {
                // Read into a local first: C++ does not fix the order in which function arguments
                // are evaluated, so two reads inside one call could swap the pair.
                const std::uint8_t first = byte(payload);
                entry.destinations.emplace_back(first, byte(payload));
            }
        }
        // An entry cut inside its pairs keeps the complete ones and ends the list.
        entries.push_back(std::move(entry));
    }
}

std::wstring ServiceResponseListForwarders::ToString() const
{
    return listText(L"ServiceResponseListForwarders", entries, entryText);
}

ServiceResponseListConnectors::ServiceResponseListConnectors(const unsigned char* data, unsigned start, unsigned end)
    : ServiceResponse(SERVICE_CONNECTORS, kListType)
{
    ServicePayload payload(data, start, end);
    while (payload.Has(kConnectorBytes)) {
        ServiceConnectorEntry entry;
        entry.protocolID = byte(payload);
        entry.minLevel = payload.Signed8();
        entry.maxLevel = payload.Signed8();
        entries.push_back(entry);
    }
}

std::wstring ServiceResponseListConnectors::ToString() const
{
    return listText(L"ServiceResponseListConnectors", entries, entryText);
}

}  // namespace tavorin
