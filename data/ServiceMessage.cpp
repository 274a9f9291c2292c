/*
 * Gives service messages their group and type, renders them as text for display, and translates
 * between the two numbering schemes. Writing a version-0 header looks the id up in a table by
 * group and type. Reading one first tests the two id ranges that nodes number differently, and
 * only then searches the same table backwards. Both directions fall back to the echo instead of
 * failing.
 */
#include "data/ServiceMessage.h"

#include <sstream>

#include "data/Encoding.h"
#include "data/Strings.h"

namespace tavorin {
namespace {

constexpr unsigned char kRRPResponseType = 0;
constexpr unsigned char kRRPProgressType = 1;

// The echo's id doubles as the answer for every pair without an id.
constexpr unsigned kEchoID = 10;

// Version-0 ids of each group's message types, in type order, as nodes
// expect them when a version-0 header is written.
struct GroupIDs {
    ServiceGroup group;
    // The position in the vector is the message type, so a new type can only be appended.
    std::vector<unsigned> ids;
};
// Being local to the function, the table is built on first use and does not depend on the
// initialization order of other static objects.
const std::vector<GroupIDs>& groupIDs()
{
    static const std::vector<GroupIDs> table{
        {SERVICE_GENERAL, {10, 11, 12}},
        {SERVICE_DEVICE, {20, 21, 26, 27}},
        {SERVICE_INTERFACES, {30}},
        {SERVICE_ARP, {34, 35, 36, 37}},
        {SERVICE_FORWARDERS, {40, 41, 42}},
        {SERVICE_CONNECTORS, {44, 45, 46}},
        {SERVICE_RADIO, {48, 49, 50, 51}},
        {SERVICE_MAC, {52, 53, 54, 55, 56, 57, 58, 59}},
    };
    return table;
}

// Reading, nodes put the MAC group first and the radio group's types in
// the order 1, 0, 2, 3.
constexpr unsigned kFirstReadMacID = 48;
// MAC ids therefore run from 48 to 55 when read, eight types in all.
constexpr unsigned kFirstReadRadioID = 56;
// Indexed by id minus 56: id 56 is radio type 1 and id 57 is radio type 0.
constexpr unsigned char kReadRadioTypes[] = {1, 0, 2, 3};

}  // namespace

ServiceMessage::ServiceMessage(const ServiceGroup& group, const unsigned char& type) : group_(group), type_(type) {}

std::wstring ServiceMessage::ToString() const { return L"ServiceMessage"; }

ServiceGroup ServiceMessage::GetGroup() const { return group_; }

unsigned char ServiceMessage::GetType() const { return static_cast<unsigned char>(type_); }

// Device type 2 becomes 26, while device type 4 lies past its list and becomes 10. A group without
// a row, such as the reprogramming group, also gives 10.
ServiceV0ID ServiceMessage::ServiceV1toV0(const ServiceGroup& group, const unsigned char& type)
{
    for (const auto& entry : groupIDs()) {
        if (entry.group == group) {
            return static_cast<ServiceV0ID>(type < entry.ids.size() ? entry.ids[type] : kEchoID);
        }
    }
    return static_cast<ServiceV0ID>(kEchoID);
}

// Radio type 0 is written as 48, but a received 48 reads as MAC type 0.
std::pair<ServiceGroup, unsigned char> ServiceMessage::ServiceV0toV1(const ServiceV0ID& id)
{
    const unsigned value = id;
    if (value >= kFirstReadRadioID && value < kFirstReadRadioID + sizeof kReadRadioTypes) {
        return {SERVICE_RADIO, kReadRadioTypes[value - kFirstReadRadioID]};
    }
    if (value >= kFirstReadMacID && value < kFirstReadRadioID) {
        return {SERVICE_MAC, static_cast<unsigned char>(value - kFirstReadMacID)};
    }
    for (const auto& entry : groupIDs()) {
        // The bound at 48 ends the radio and MAC rows at once, since their ids in this table apply
        // to writing only.
        for (std::size_t type = 0; type < entry.ids.size() && entry.ids[type] < kFirstReadMacID; ++type) {
            if (entry.ids[type] == value) {
                return {entry.group, static_cast<unsigned char>(type)};
            }
        }
    }
    // Ids that match nothing, such as 33 or 60, are reported as the echo.
    return {SERVICE_GENERAL, 0};
}

ServiceRequest::ServiceRequest(const ServiceGroup& group, const unsigned char& type, const ServiceVersion& version,
                               const std::vector<unsigned char>& payload)
    : ServiceMessage(group, type), version_(version), payload_(payload)
{
}

std::wstring ServiceRequest::ToString() const
{
    std::wostringstream text;
    text << L"ServiceRequest version=" << static_cast<unsigned>(version_) << L", msgGroup="
         << static_cast<unsigned>(GetGroup()) << L", msgType=" << static_cast<unsigned>(GetType()) << L", payload='"
         << utils::toHex(payload_, 0, 0) << L"'";
    return text.str();
}

ServiceResponse::ServiceResponse(const ServiceGroup& group, const unsigned char& type) : ServiceMessage(group, type) {}

std::wstring ServiceResponse::ToString() const { return L"ServiceResponse"; }

// The local-only group and its type number let a consumer tell this report from a progress report.
RRPResponse::RRPResponse(bool success, int responseCode)
    : ServiceResponse(SERVICE_REPROGRAMMING, kRRPResponseType), success(success), responseCode(responseCode)
{
}

std::wstring RRPResponse::ToString() const
{
    std::wostringstream text;
    text << L"RRPResponse success=" << utils::boolToString(success) << L", responseCode=" << responseCode;
    return text.str();
}

RRPProgress::RRPProgress(bool success, RRPInfoType type, const std::wstring& message)
    : ServiceResponse(SERVICE_REPROGRAMMING, kRRPProgressType), success(success), type(type), message(message)
{
}

std::wstring RRPProgress::ToString() const
{
    std::wostringstream text;
    text << L"RRPProgress success=" << utils::boolToString(success) << L", type=" << static_cast<unsigned>(type)
         << L", message=" << message;
    return text.str();
}

}  // namespace tavorin
