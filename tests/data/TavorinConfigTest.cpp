#include "data/TavorinConfig.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

TEST(TavorinConfig, NamesEveryRecordKind)
{
    EXPECT_EQ(TavorinConfig::GetName(CONFIG_RADIO), L"RadioConfig");
    EXPECT_EQ(TavorinConfig::GetName(CONFIG_HEARTBEAT), L"HeartBeatConfig");
    EXPECT_EQ(TavorinConfig::GetName(CONFIG_ADC2), L"ADC2Config");
    EXPECT_EQ(TavorinConfig::GetName(CONFIG_COMPASS_EXT), L"CompassConfigExt");
    EXPECT_EQ(TavorinConfig::GetName(CONFIG_OTHER_AXIS), L"OtherAxisConfig");
    EXPECT_EQ(TavorinConfig::GetName(CONFIG_NONE), L"0xFF");
    EXPECT_EQ(TavorinConfig::GetName(static_cast<ConfigType>(23)), L"");
    EXPECT_EQ(TavorinConfig::GetName(static_cast<ConfigType>(254)), L"");
    EXPECT_EQ(TavorinConfig::GetName(static_cast<ConfigType>(0xFFFFFFFFu)), L"");
}

}  // namespace
}  // namespace tavorin
