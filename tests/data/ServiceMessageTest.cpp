/*
 * Checks how service messages translate between two numberings, the group and type pair of version
 * 1 and the single id of version 0, and what the message classes report about themselves. The
 * first two tests run tables through ServiceV1toV0 and ServiceV0toV1 separately, because the two
 * directions are not inverses of each other. The other tests build messages and read back their
 * text, group, type, version and payload. No state is shared between the tests.
 */
#include "data/ServiceMessage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace tavorin {
namespace {

ServiceGroup group(unsigned value) { return static_cast<ServiceGroup>(value); }

TEST(ServiceMessage, VersionOneToVersionZero)
{
    struct Case {
        unsigned group;
        unsigned type;
        unsigned id;
    };
    // The runs for groups 0 to 5, 16 and 17 end with a type one past the last that has an id, and
    // that row expects 10: group 0 type 2 gives 12, type 3 gives 10. As 10 is also the id of group
    // 0 type 0, it does not tell a known message from an unknown one. Ids are not simply a base
    // plus the type: group 1 jumps from 21 to 26.
    const Case cases[] = {
        {0, 0, 10},  {0, 1, 11},  {0, 2, 12},  {0, 3, 10},  {1, 0, 20},  {1, 1, 21},  {1, 2, 26},
        {1, 3, 27},  {1, 4, 10},  {2, 0, 30},  {2, 1, 10},  {3, 0, 34},  {3, 3, 37},  {3, 4, 10},
        {4, 0, 40},  {4, 2, 42},  {4, 3, 10},  {5, 0, 44},  {5, 2, 46},  {5, 3, 10},  {16, 0, 48},
        {16, 3, 51}, {16, 4, 10}, {17, 0, 52}, {17, 7, 59}, {17, 8, 10}, {6, 0, 10},  {15, 1, 10},
        {18, 0, 10}, {999, 0, 10}, {1, 255, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unsigned{ServiceMessage::ServiceV1toV0(group(c.group), static_cast<unsigned char>(c.type))}, c.id)
            << "group " << c.group << ", type " << c.type;
    }
}

TEST(ServiceMessage, VersionZeroToVersionOneOverEverySixBitID)
{
    // Ids 48 to 59 read back otherwise than they are written: the nodes' own
    // numbering, kept as it is.
    const std::map<unsigned, std::pair<unsigned, unsigned>> known{
        {11, {0, 1}},  {12, {0, 2}},  {20, {1, 0}},  {21, {1, 1}},  {26, {1, 2}},  {27, {1, 3}},
        {30, {2, 0}},  {34, {3, 0}},  {35, {3, 1}},  {36, {3, 2}},  {37, {3, 3}},  {40, {4, 0}},
        {41, {4, 1}},  {42, {4, 2}},  {44, {5, 0}},  {45, {5, 1}},  {46, {5, 2}},  {48, {17, 0}},
        {49, {17, 1}}, {50, {17, 2}}, {51, {17, 3}}, {52, {17, 4}}, {53, {17, 5}}, {54, {17, 6}},
        {55, {17, 7}}, {56, {16, 1}}, {57, {16, 0}}, {58, {16, 2}}, {59, {16, 3}},
    };
    // Ids absent from the map must read as group 0 type 0. Id 52 reads as group 17 type 4, though
    // it is written for group 17 type 0.
    for (unsigned id = 0; id < 64; ++id) {
        const auto [readGroup, readType] = ServiceMessage::ServiceV0toV1(static_cast<ServiceV0ID>(id));
        const auto found = known.find(id);
        // The u suffixes give both arms the same pair type; plain zeros would make a pair of int,
        // and the conditional would not compile.
        const auto expected = found != known.end() ? found->second : std::make_pair(0u, 0u);
        EXPECT_EQ(std::make_pair(unsigned{readGroup}, unsigned{readType}), expected) << "id " << id;
    }
}

TEST(ServiceMessage, TextForms)
{
    struct Case {
        std::shared_ptr<ServiceMessage> message;
        unsigned group;
        unsigned type;
        std::wstring text;
    };
    // A request prints its payload as a half-open range and then hex in blocks of four bytes, so
    // an empty payload still leaves a space before the closing quote.
    const Case cases[] = {
        {std::make_shared<ServiceMessage>(SERVICE_MAC, 5), 17, 5, L"ServiceMessage"},
        {std::make_shared<ServiceResponse>(SERVICE_ARP, 1), 3, 1, L"ServiceResponse"},
        {std::make_shared<ServiceRequest>(SERVICE_DEVICE, 3, SERVICE_VERSION_1, std::vector<unsigned char>{}), 1, 3,
         L"ServiceRequest version=1, msgGroup=1, msgType=3, payload='[0,0) '"},
        {std::make_shared<ServiceRequest>(SERVICE_GENERAL, 0, SERVICE_VERSION_0,
                                          std::vector<unsigned char>{1, 2, 3, 4, 5}),
         0, 0, L"ServiceRequest version=0, msgGroup=0, msgType=0, payload='[0,5) 01020304 05'"},
        {std::make_shared<RRPResponse>(false, -1), 999, 0, L"RRPResponse success=false, responseCode=-1"},
        {std::make_shared<RRPProgress>(true, static_cast<RRPInfoType>(14), L"Uploading 5%"), 999, 1,
         L"RRPProgress success=true, type=14, message=Uploading 5%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message->ToString(), c.text);
        EXPECT_EQ(unsigned{c.message->GetGroup()}, c.group);
        EXPECT_EQ(unsigned{c.message->GetType()}, c.type);
    }
}

TEST(ServiceMessage, RequestKeepsItsOwnCopyOfThePayload)
{
    std::vector<unsigned char> payload{0xAA, 0xBB};
    const ServiceRequest request(SERVICE_INTERFACES, 0, SERVICE_VERSION_1, payload);
    // Changed before the copy is made, so a request that merely referred to the caller's vector
    // would show 0 in the copy.
    payload[0] = 0;
    const ServiceRequest copy = request;
    EXPECT_EQ(copy.GetPayload(), (std::vector<unsigned char>{0xAA, 0xBB}));
    EXPECT_EQ(copy.GetVersion(), SERVICE_VERSION_1);
    EXPECT_EQ(copy.GetGroup(), SERVICE_INTERFACES);
}

}  // namespace
}  // namespace tavorin
