#include "data/TavorinConfig.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

TEST(TavorinConfig, NamesEveryRecordKind)
{
    const wchar_t* const names[] = {
        L"RadioConfig",       L"GlobalSamplingConfig", L"AccelConfig",      L"CompassConfig",
        L"TripleAxisConfig",  L"StatusConfig",         L"HeartBeatConfig",  L"TemperatureConfig",
        L"CorrelationConfig", L"LoggingConfig",        L"IMAConfig",        L"RTCConfig",
        L"SingleAxisConfig",  L"GyroConfig",           L"QuadAxisConfig",   L"ADCConfig",
        L"DetectionConfig",   L"ADC2Config",           L"AccelConfigExt",   L"CompassConfigExt",
        L"DualAxisConfig",    L"RaskBoardConfig",      L"OtherAxisConfig",
    };
    for (unsigned kind = 0; kind < sizeof names / sizeof names[0]; ++kind) {
        EXPECT_EQ(TavorinConfig::GetName(static_cast<ConfigType>(kind)), names[kind]) << kind;
    }
    EXPECT_EQ(TavorinConfig::GetName(CONFIG_NONE), L"0xFF");
    for (const unsigned other : {23u, 254u, 256u, 0xFFFFFFFFu}) {
        EXPECT_EQ(TavorinConfig::GetName(static_cast<ConfigType>(other)), L"") << other;
    }
}

}  // namespace
}  // namespace tavorin
