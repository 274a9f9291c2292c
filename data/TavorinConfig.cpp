#include "data/TavorinConfig.h"

namespace tavorin {

std::wstring TavorinConfig::GetName(ConfigType type)
{
    static const wchar_t* const kNames[] = {
        L"RadioConfig",      L"GlobalSamplingConfig", L"AccelConfig",      L"CompassConfig",
        L"TripleAxisConfig", L"StatusConfig",         L"HeartBeatConfig",  L"TemperatureConfig",
        L"CorrelationConfig", L"LoggingConfig",       L"IMAConfig",        L"RTCConfig",
        L"SingleAxisConfig", L"GyroConfig",           L"QuadAxisConfig",   L"ADCConfig",
        L"DetectionConfig",  L"ADC2Config",           L"AccelConfigExt",   L"CompassConfigExt",
        L"DualAxisConfig",   L"RaskBoardConfig",      L"OtherAxisConfig",
    };
    if (type < sizeof kNames / sizeof kNames[0]) {
        return kNames[type];
    }
    return type == CONFIG_NONE ? L"0xFF" : L"";
}

}  // namespace tavorin
