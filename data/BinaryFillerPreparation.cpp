// Node preparation of a loss-filling job: the port each node is reached
// through, the radio slot count during the fetch and the nodes' live
// transmission. Least form until the fetch exists: every node is reached
// through the job's port and nothing is sent.
#include "data/BinaryFiller.h"

namespace tavorin {

void BinaryFiller::DeterminePorts()
{
    for (const auto& node : analyzeInfo.flashFirstSn) {
        analyzeInfo.nodePort[node.first] = portName;
    }
}

void BinaryFiller::ChangeNoOfSlots(std::uint8_t /*slots*/, std::uint8_t& /*oldSlots*/, bool /*wait*/) {}

void BinaryFiller::ReEnableTransmit() {}

}  // namespace tavorin
