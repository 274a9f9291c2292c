// The status requests the simulated nodes took are kept with the destination
// their frame carried, so that a request to every node tells apart from one
// to a single node; the request is answered either way.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/command/ServiceCommands.h"
#include "sim/test/SimTestSupport.h"

namespace tavorin::sim::test {
namespace {

using SimStatusRequestTest = SimDeviceFixture;

TEST_F(SimStatusRequestTest, KeepsEachNodesStatusRequestWithItsDestination)
{
    Make();
    AddNode(3);
    AddNode(5);
    struct Row {
        const char* name;
        unsigned dest;
        std::shared_ptr<TavorinCommand> command;
        std::vector<unsigned> takenBy;
    };
    const Row rows[] = {
        {"to every node", 0xFFFF, std::make_shared<ServiceStatusRequest>(ServiceStatus), {3, 5}},
        {"to node 5, second form", 5, std::make_shared<ServiceStatusRequest>(ServiceStatusV2), {5}},
        {"not a status request", 0xFFFF, std::make_shared<ServiceGetRTCRequest>(), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t before = device->StatusRequests().size();
        const auto answers = Exchange(CommandFrame(row.dest, row.command));
        EXPECT_EQ(answers.size(), row.takenBy.empty() ? 2u : row.takenBy.size());
        const std::vector<SimDevice::StatusRequest> records = device->StatusRequests();
        ASSERT_EQ(records.size() - before, row.takenBy.size());
        for (std::size_t k = 0; k < row.takenBy.size(); ++k) {
            EXPECT_EQ(records[before + k].address, row.takenBy[k]);
            EXPECT_EQ(records[before + k].destination, row.dest);
            EXPECT_EQ(records[before + k].time, now);
        }
    }
}

}  // namespace
}  // namespace tavorin::sim::test
