// The expert dialog with nodes on COM1 whose configurations a test gives.
#pragma once

#include <memory>
#include <vector>

#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {

class SensorConfigExpertOnNodes : public SensorConfigExpert {
protected:
    // The node becomes known, and `records` arrive as its configuration.
    void UseNode(unsigned node, const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records)
    {
        Know(node);
        dialog->OnConfigUpdate("COM1", node, Config(records));
        Idle();
    }
    const tavorin::TavorinConfig& Working(unsigned node) const
    {
        return dialog->GetWorkingConfigs().at("COM1").at(node);
    }
};

}  // namespace studio::test
