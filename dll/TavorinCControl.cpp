// The C interface's node control, orientation and firmware update.
#include <memory>

#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/FirmwareSettings.h"
#include "dll/OrientationSettings.h"
#include "dll/TavorinAPI.h"
#include "dll/TavorinC.h"
#include "dll/TavorinListener.h"
#include "io/RRPHandler.h"

using tavorin::capi::GetState;
using tavorin::capi::Guarded;
using tavorin::capi::PortOf;

extern "C" {

// Translates C calls for node control into calls of the C++ interface. Each body runs inside
// Guarded, whose second argument is the result after a failure, and texts are converted to wide
// strings on the way in. The orientation, raw ADC and operating mode calls finish their work here,
// while a firmware update is only started. Its state is read later from the listener in the shared
// state, which setConnection creates.
int32_t setOperatingMode(const char* port, int32_t node, uint32_t mode)
{
    return Guarded(L"setOperatingMode", 0, [&]() -> int32_t {
        std::wstring name;
        if (!PortOf(port, name)) {
            return 0;
        }
        // Only the low byte reaches the request: 3 stays 3, and 0x103 becomes 3 as well.
        const auto request = std::make_shared<tavorin::ServiceSetOperatingModeRequest>(
            static_cast<tavorin::ServiceOperatingMode>(mode & 0xFFu));
        const tavorin::TavorinCommands envelope(request);
        // The cast wraps a negative node, so -1 turns into 4294967295.
        return tavorin::SendCommand(name, envelope, static_cast<unsigned>(node)) ? 1 : 0;
    });
}

int32_t setOrientationSettings(bool enable, bool useCompass, bool enableBiasEstimation, bool resetInRest)
{
    return Guarded(L"setOrientationSettings", 0, [&]() -> int32_t {
        // Starts from the defaults on each call: settings other than the three below return to
        // their default values and do not keep earlier ones.
        tavorin::OrientationSettings settings;
        settings.useCompass = useCompass;
        settings.biasSettings.enableBiasEstimation = enableBiasEstimation;
        settings.resetInRest = resetInRest;
        tavorin::OrientationEnable(enable);
        // The empty name with node 0 addresses the defaults of all estimators, and true resets
        // them.
        tavorin::OrientationUpdateSettings(settings, L"", 0, true);
        return 1;
    });
}

int32_t resetOrientationAlgorithm(const char* port)
{
    return Guarded(L"resetOrientationAlgorithm", 0, [&]() -> int32_t {
        std::wstring name;
        if (!PortOf(port, name)) {
            return 0;
        }
        // With no node known on the port the loop does nothing, and the result is still 1.
        for (const unsigned node : tavorin::GetNodeIDs(name)) {
            tavorin::OrientationUpdate(name, node);
        }
        return 1;
    });
}

void setUseRawADCSamples(bool raw)
{
    Guarded(L"setUseRawADCSamples", 0, [&] {
        tavorin::SetUseRawADCSamples(raw);
        // The value only gives the lambda a result; the outer function returns nothing.
        return 0;
    });
}

void firmwareUpdate(const char* port, int32_t node, const char* path, bool options)
{
    Guarded(L"firmwareUpdate", 0, [&] {
        if (port == nullptr || path == nullptr) {
            // Leaves without a trace for the caller, since the function has no result; the update
            // status does not change either.
            return 0;
        }
        tavorin::FirmwareSettings settings;
        settings.firmwareFile = tavorin::utils::str2wstr(path);
        // One byte decides all four checks.
        settings.validateHardwareID = options;
        settings.validateHardwareRevision = options;
        settings.validateFirmwareID = options;
        settings.validateComponents = options;
        tavorin::FirmwareReprogram(tavorin::utils::str2wstr(port), static_cast<std::uint32_t>(node), settings);
        return 0;
    });
}

int32_t getFirmwareUpdateStatus(void)
{
    return Guarded(L"getFirmwareUpdateStatus", 0, []() -> int32_t {
        const auto& listener = GetState().listener;
        // Without a listener, as before the first setConnection or after a disconnect, the answer
        // is 0, the same as for idle.
        return listener ? listener->FirmwareUpdateStatus() : 0;
    });
}

}  // extern "C"
