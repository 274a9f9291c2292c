#include "data/TransformSample.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

TEST(TransformSample, StatusConversionValuesByVersion)
{
    struct Case {
        unsigned version;
        std::vector<double> factors;
    };
    const Case cases[] = {
        {0, {0.02, 0.5, 0.1}},
        {1, {0.005, 0.025, 0.0635, 0.0635, 1.0, 0.5, 0.005, 0.005}},
        {2, {}},
        {255, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TransformSample::GetStatusConversionValues(static_cast<StatusConfigVersion>(c.version)), c.factors)
            << c.version;
    }
}

}  // namespace
}  // namespace tavorin
