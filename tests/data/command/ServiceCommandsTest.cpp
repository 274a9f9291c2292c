/*
 * Checks how the service commands of group 1 turn into text and bytes and back, how status
 * measurements are scaled, and what happens to input that cannot be read. The item table runs
 * whole frames from bytes to text and again to bytes, while the later tests build command objects
 * from payloads or option texts and so reach field values that the text does not show. Status
 * responses get the closest look because one class serves two layouts, picked by the type handed
 * to its constructor. The tests share some constants and a checking helper but no changing state.
 */
#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <ctime>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "CommandGroupKit.h"
#include "data/command/ServiceCommands.h"
#include "support/CommandCases.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::CaptionOf;
using test::ErrorOf;
using test::Item;
using test::OptionsOf;
using test::PayloadOf;
using test::TextOf;

TEST(ServiceCommandTest, Names)
{
    // Numbers without a command, here 0, 17 and 255, have an empty name rather than raising an
    // error. 17 directly follows ServiceSendWOR, which is 16, so a new command of type 17 would
    // break this row and the unknown type rows further down.
    test::ExpectTypeNames(&ServiceCommand::GetName,
                          {{ServiceSetRTC, L"ServiceSetRTC"}, {ServiceStatusV2, L"ServiceStatusV2"},
                           {ServiceSendWOR, L"ServiceSendWOR"}, {0, L""}, {17, L""}, {255, L""}});
}

// Source name expected with log entries, both for unknown types and for option texts that cannot
// be parsed.
const char* const kServiceCommandsSource = "data/command/ServiceCommands";

// Builds a frame for group 1 from a type, a response flag and a payload. The rows spelled out as
// raw bytes show the layout: total length, then 0xC1 for a request or 0xE1 for a response, then
// the type. So {0x04, 0xE1, 0x0A, 0x01} is a 4 byte response of type 10 with payload 0x01.
const test::GroupItems serviceCommandsItem{1};

// Text of a version 0 response with fewer than three payload bytes. It holds no measurements, yet
// the three options are printed as 0 and three zero bytes are written back.
const char* const kEmptyV0 = "ServiceStatusResponse --bat=0 --temp=0 --extIn=0";

// Gives holds the text expected from a frame, and Writes the bytes expected back where they differ
// from those read. They differ where surplus payload is dropped, a bool of 0x02 is normalised to
// 0x01, a missing time zone terminator is added, or status items are sorted by id.
TEST(ServiceCommandTest, Items)
{
    // Size rules differ by command. Clock and uptime values need exactly 4 bytes, high byte first,
    // so 00 00 01 02 reads as 258 while 3 or 5 bytes throw. Events need at least 6 bytes and
    // ignore the rest. Status responses do not throw on short payloads: version 0 falls back to
    // zeros, and version 1 keeps the items read so far. An operating mode outside the known ones,
    // such as 9, passes through unchanged.
    const std::vector<test::CommandCase> cases{
        Item("reboot response", {0x04, 0xE1, 0x0A, 0x01}).Gives("ServiceRebootResponse --result=true"),
        Item("reboot request", {0x03, 0xC1, 0x0A}).Gives("ServiceRebootRequest"),
        Item("reboot request ignores its payload", serviceCommandsItem(10, false, {1, 2, 3})).Gives("ServiceRebootRequest")
            .Writes(serviceCommandsItem(10, false, {})),
        Item("set clock response", serviceCommandsItem(1, true, {0x00})).Gives("ServiceSetRTCResponse --result=false"),
        Item("set clock", serviceCommandsItem(1, false, {0x00, 0x00, 0x01, 0x02})).Gives("ServiceSetRTCRequest --timestamp=258"),
        Item("clock", serviceCommandsItem(2, true, {0x00, 0x00, 0x01, 0x02})).Gives("ServiceGetRTCResponse --timestamp=258"),
        Item("clock request of 7 bytes", serviceCommandsItem(2, false, Bytes(7, 0x11))).Gives("ServiceGetRTCRequest")
            .Writes(serviceCommandsItem(2, false, {})),
        Item("uptime", serviceCommandsItem(3, true, {0x12, 0x34, 0x56, 0x78})).Gives("ServiceGetUptimeResponse --timestamp=305419896"),
        Item("uptime request", serviceCommandsItem(3, false, {})).Gives("ServiceGetUptimeRequest"),
        Item("uptime of 3 bytes", serviceCommandsItem(3, true, {1, 2, 3})).Throws("RTCValue unexpected size=3, required size=4"),
        Item("uptime of 5 bytes", serviceCommandsItem(3, true, {1, 2, 3, 4, 5})).Throws("RTCValue unexpected size=5, required size=4"),
        Item("time zone", serviceCommandsItem(14, false, {0x61, 0x62, 0x63, 0x00, 0xFF}))
            .Gives("ServiceSetTimeZoneRequest --timezone='abc'").Writes(serviceCommandsItem(14, false, {0x61, 0x62, 0x63, 0x00})),
        Item("time zone without 0x00", serviceCommandsItem(14, false, {0x61, 0x62, 0x63}))
            .Gives("ServiceSetTimeZoneRequest --timezone='abc'").Writes(serviceCommandsItem(14, false, {0x61, 0x62, 0x63, 0x00})),
        Item("time zone response", serviceCommandsItem(14, true, {0x01})).Gives("ServiceSetTimeZoneResponse --result=true"),
        Item("store", serviceCommandsItem(4, false, {0x01})).Gives("ServiceStoreConfigRequest").Writes(serviceCommandsItem(4, false, {})),
        Item("store response without payload", {0x03, 0xE1, 0x04})
            .Throws("BoolValue unexpected size=0, required size=1"),
        Item("restore response", serviceCommandsItem(5, true, {0x02})).Gives("ServiceRestoreConfigResponse --result=true")
            .Writes(serviceCommandsItem(5, true, {0x01})),
        Item("event", serviceCommandsItem(6, false, {0x03, 0x07, 0xFF, 0xFE, 0x00, 0x10}))
            .Gives("ServiceSendEventRequest --sampler=3 --event=7 --param1=-2 --param2=16"),
        Item("event of 8 bytes", serviceCommandsItem(6, false, {0x03, 0x07, 0x80, 0x00, 0x7F, 0xFF, 0xAA, 0xBB}))
            .Gives("ServiceSendEventRequest --sampler=3 --event=7 --param1=-32768 --param2=32767")
            .Writes(serviceCommandsItem(6, false, {0x03, 0x07, 0x80, 0x00, 0x7F, 0xFF})),
        Item("event of 5 bytes", serviceCommandsItem(6, false, Bytes(5, 0)))
            .Throws("ServiceSendEvent request, unexpected size=5, required size=6"),
        Item("radio", serviceCommandsItem(7, false, {0x01, 0x05})).Gives("ServiceRadioRequest --setting=1")
            .Writes(serviceCommandsItem(7, false, {0x01})),
        Item("radio without payload", serviceCommandsItem(7, false, {}))
            .Throws("ServiceRadio request, unexpected size=0, required size=1"),
        Item("power down", serviceCommandsItem(9, false, {})).Gives("ServicePowerDownRequest"),
        Item("power down response", serviceCommandsItem(9, true, {0x01})).Gives("ServicePowerDownResponse --result=true"),
        Item("set mode", serviceCommandsItem(11, false, {0x02})).Gives("ServiceSetOperatingModeRequest --operatingMode=2"),
        Item("set mode beyond the known ones", serviceCommandsItem(11, false, {0x09}))
            .Gives("ServiceSetOperatingModeRequest --operatingMode=9"),
        Item("set mode without payload", serviceCommandsItem(11, false, {}))
            .Throws("ServiceSetOperatingMode request, unexpected size=0, required size=1"),
        Item("mode", serviceCommandsItem(12, true, {0x02, 0x09})).Gives("ServiceGetOperatingModeResponse --operatingMode=2")
            .Writes(serviceCommandsItem(12, true, {0x02})),
        Item("mode without payload", serviceCommandsItem(12, true, {}))
            .Throws("ServiceGetOperatingMode request, unexpected size=0, required size=1"),
        Item("mode request", serviceCommandsItem(12, false, {})).Gives("ServiceGetOperatingModeRequest"),
        Item("no levels", serviceCommandsItem(13, true, {})).Gives("ServiceGetOperatingModeLevelsResponse"),
        Item("levels", serviceCommandsItem(13, true, {0x00, 0x02, 0x03}))
            .Gives("ServiceGetOperatingModeLevelsResponse --operatingMode=0 --operatingMode=2 --operatingMode=3"),
        Item("levels request", serviceCommandsItem(13, false, {0x01})).Gives("ServiceGetOperatingModeLevelsRequest")
            .Writes(serviceCommandsItem(13, false, {})),
        Item("wake", serviceCommandsItem(16, false, {0x05})).Gives("ServiceWakeOnRadioRequest --slot=5"),
        Item("wake without payload", serviceCommandsItem(16, false, {}))
            .Throws("ServiceSendWOR request, unexpected size=0, required size=1"),
        Item("wake response", serviceCommandsItem(16, true, {0x00})).Gives("ServiceWakeOnRadioResponse --result=false"),
        Item("status request", serviceCommandsItem(8, false, {0x01})).Gives("ServiceStatusRequest").Writes(serviceCommandsItem(8, false, {})),
        Item("status request, version 1", serviceCommandsItem(15, false, {})).Gives("ServiceStatusRequest"),
        Item("status version 0", serviceCommandsItem(8, true, {0xB4, 0x32, 0x0A}))
            .Gives("ServiceStatusResponse --bat=180 --temp=50 --extIn=10"),
        Item("status version 0, short", serviceCommandsItem(8, true, {0xB4, 0x32})).Gives(kEmptyV0).Writes(serviceCommandsItem(8, true, {0, 0, 0})),
        Item("status version 0, empty", {0x03, 0xE1, 0x08}).Gives(kEmptyV0).Writes(serviceCommandsItem(8, true, {0, 0, 0})),
        Item("status version 1", {0x05, 0xE1, 0x0F, 0x2F, 0xFF}).Gives("ServiceStatusResponse --tempInside=4095"),
        Item("status version 1, unknown id ends it", serviceCommandsItem(15, true, {0x0B, 0xB8, 0x81, 0x00, 0x12, 0x34}))
            .Gives("ServiceStatusResponse --batVoltage=3000").Writes(serviceCommandsItem(15, true, {0x0B, 0xB8})),
        Item("status version 1, cut item", serviceCommandsItem(15, true, {0x0B, 0xB8, 0x12}))
            .Gives("ServiceStatusResponse --batVoltage=3000").Writes(serviceCommandsItem(15, true, {0x0B, 0xB8})),
        Item("status version 1, written in id order", serviceCommandsItem(15, true, {0x61, 0x01, 0x10, 0x28, 0x10, 0x29}))
            .Gives("ServiceStatusResponse --batSoc=41 --powerConsumption=257")
            .Writes(serviceCommandsItem(15, true, {0x10, 0x29, 0x61, 0x01})),
        Item("status version 1, empty", {0x03, 0xE1, 0x0F}).Gives("ServiceStatusResponse"),
        Item("type 17", {0x03, 0xC1, 0x11}).Empty().Logs(0, kServiceCommandsSource, "unknown service command, type=17"),
        Item("type 0", {0x03, 0xC1, 0x00}).Empty().Logs(0, kServiceCommandsSource, "unknown service command, type=0"),

    };
    // Types 0 and 17 are expected to give an empty result plus a log entry naming the type, not an
    // exception, unlike a known type with a payload of the wrong size.
    test::ExpectCommandsAndItemsReadBack(cases);

    // Too short for a message (the envelope refuses it before): the group gives nothing.
    const std::vector<test::ParseCase<Bytes>> tooShort{{"two bytes", {0x02, 0xE1}, "", {}}};
    // The header takes three bytes (length, group with direction, type), so two bytes do not even
    // name a type.
    test::ExpectParsed(test::ReadingItems(&ServiceCommand::Parse), tooShort);
}

// One expected entry of a status response: raw is the number as carried, value the scaled
// quantity. They can differ by more than a factor, since a temperature of raw 4095 read from bytes
// counts as -1 step and has the value -0.0635.
struct Measurement {
    StatusMeasurementID id;
    std::uint32_t raw;
    double value;
};

// One status payload, without the frame header, and the response it must produce. The type decides
// which layout the bytes are read in.
struct StatusRow {
    std::string name;
    ServiceCommands type;
    Bytes payload;
    std::vector<Measurement> measurements;
    // Expected IsValid(). The version 0 rows need a non-zero battery and a non-zero temperature
    // reading. The version 1 rows need at least one measurement and, if a battery voltage is among
    // them, a raw value other than 0; state of charge alone is enough.
    bool valid;
};

// Compares the whole map with the expected entries, in any order. A failed ASSERT leaves this
// helper but not the calling test, so the caller carries on with its next check or row.
void expectMeasurements(const ServiceStatusResponse& response, const std::vector<Measurement>& expected)
{
    // Equal sizes, together with finding each expected id, show that the map holds nothing extra.
    // This works as long as the expected ids are distinct.
    ASSERT_EQ(response.measurements.size(), expected.size());
    for (const auto& measurement : expected) {
        SCOPED_TRACE(measurement.id);
        const auto found = response.measurements.find(measurement.id);
        // Must stop here when the id is absent, because the checks below dereference the iterator.
        ASSERT_NE(found, response.measurements.end());
        EXPECT_EQ(found->second.raw, measurement.raw);
        // Products such as 2047 * 0.005 are not exact in binary floating point. The tolerance
        // absorbs the rounding and stays far below one step of a measurement.
        EXPECT_NEAR(found->second.value, measurement.value, 1e-9);
        // The flag follows the layout and not the source, so it holds for responses built from
        // bytes and from text alike.
        EXPECT_EQ(found->second.itemForm, response.GetType() == ServiceStatusV2);
    }
}

// Version 0 is three bytes with one raw value each; a fourth byte is ignored. In version 1 an item
// is two bytes, with the id in the top 4 bits and raw in the lower 12: 0x0B, 0xB8 is id 0 with
// 0xBB8 = 3000, and 3000 * 0.005 = 15.0.
TEST(ServiceStatusResponseTest, MeasurementsFromBytes)
{
    // Scales depend on the layout: a battery raw value counts 0.02 per step in version 0 (180
    // gives 3.6) but 0.005 in version 1. Version 1 temperatures are signed 12 bit numbers, so 2048
    // means -2048. The external input rows keep all 12 bits in raw while the value leaves some
    // out, which is why raw 256 gives 0.0.
    const std::vector<StatusRow> rows{
        {"version 0", ServiceStatus, {0xB4, 0x32, 0x0A},
         {{STATUS_BAT_VOLTAGE, 180, 3.6}, {STATUS_TEMP_INSIDE, 50, 25.0}, {STATUS_POWER_INPUT_PRESENT, 10, 1.0}}, true},
        {"version 0 without battery", ServiceStatus, {0x00, 0x32, 0x0A},
         {{STATUS_BAT_VOLTAGE, 0, 0.0}, {STATUS_TEMP_INSIDE, 50, 25.0}, {STATUS_POWER_INPUT_PRESENT, 10, 1.0}}, false},
        {"version 0 without temperature", ServiceStatus, {0x01, 0x00, 0x00, 0x07},
         {{STATUS_BAT_VOLTAGE, 1, 0.02}, {STATUS_TEMP_INSIDE, 0, 0.0}, {STATUS_POWER_INPUT_PRESENT, 0, 0.0}}, false},
        {"version 0 of 2 bytes", ServiceStatus, {0xB4, 0x32}, {}, false},
        {"negative temperature", ServiceStatusV2, {0x2F, 0xFF}, {{STATUS_TEMP_INSIDE, 4095, -0.0635}}, true},
        {"ambient temperature", ServiceStatusV2, {0x38, 0x00}, {{STATUS_TEMP_AMBIENT, 2048, -2048 * 0.0635}}, true},
        {"charge current", ServiceStatusV2, {0x77, 0xFF}, {{STATUS_CHARGE_CURRENT, 2047, 2047 * 0.005}}, true},
        {"external input present", ServiceStatusV2, {0x41, 0x02}, {{STATUS_POWER_INPUT_PRESENT, 258, 5.0}}, true},
        {"external input absent", ServiceStatusV2, {0x41, 0x00}, {{STATUS_POWER_INPUT_PRESENT, 256, 0.0}}, true},
        {"external input voltage", ServiceStatusV2, {0x5F, 0x10}, {{STATUS_POWER_INPUT_VOLTAGE, 0xF10, 8.0}}, true},
        {"unknown id stops", ServiceStatusV2, {0x0B, 0xB8, 0x81, 0x00, 0x12, 0x34}, {{STATUS_BAT_VOLTAGE, 3000, 15.0}},
         true},
        {"cut item stops", ServiceStatusV2, {0x0B, 0xB8, 0x12}, {{STATUS_BAT_VOLTAGE, 3000, 15.0}}, true},
        {"a later item replaces", ServiceStatusV2, {0x00, 0x01, 0x00, 0x02}, {{STATUS_BAT_VOLTAGE, 2, 0.01}}, true},
        {"state of charge alone", ServiceStatusV2, {0x10, 0x28}, {{STATUS_SOC_VOLTAGE, 40, 1.0}}, true},
        {"battery raw 0", ServiceStatusV2, {0x00, 0x00, 0x10, 0x28},
         {{STATUS_BAT_VOLTAGE, 0, 0.0}, {STATUS_SOC_VOLTAGE, 40, 1.0}}, false},
        {"nothing", ServiceStatusV2, {}, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Built straight from the payload, so neither the envelope nor a frame length takes part.
        const ServiceStatusResponse response(row.payload.data(), static_cast<std::uint32_t>(row.payload.size()),
                                             row.type);
        EXPECT_EQ(response.GetType(), row.type);
        expectMeasurements(response, row.measurements);
        // Validity is separate from reading to the end: 0x0B, 0xB8, 0x12 loses its cut item but is
        // still valid through the battery reading of 3000.
        EXPECT_EQ(response.IsValid(), row.valid);
    }
}

TEST(ServiceStatusResponseTest, MeasurementsFromText)
{
    // Text values are taken as they are: no sign rule, no low bits.
    const ServiceStatusResponse inside(L"ServiceStatusResponse --tempInside=4095", ServiceStatusV2);
    // The result is 260.0325, whereas the bytes 0x2F, 0xFF give -0.0635 for the same raw number.
    expectMeasurements(inside, {{STATUS_TEMP_INSIDE, 4095, 4095 * 0.0635}});
    // --bat belongs to version 0, so with this type it is accepted but adds no measurement. The
    // leading word is not checked either, which is why X will do.
    const ServiceStatusResponse present(L"X --extInputPresent=256 --bat=9", ServiceStatusV2);
    expectMeasurements(present, {{STATUS_POWER_INPUT_PRESENT, 256, 256.0}});

    // The reverse case: --batSoc is a version 1 option and leaves no entry in a version 0
    // response.
    const ServiceStatusResponse v0(L"ServiceStatusResponse --bat=180 --temp=50 --extIn=10 --batSoc=3", ServiceStatus);
    expectMeasurements(v0, {{STATUS_BAT_VOLTAGE, 180, 3.6}, {STATUS_TEMP_INSIDE, 50, 25.0},
                            {STATUS_POWER_INPUT_PRESENT, 10, 1.0}});
    const ServiceStatusResponse wide(L"X --temp=300", ServiceStatus);
    expectMeasurements(wide, {{STATUS_TEMP_INSIDE, 300, 150.0}});
    // The measurement keeps 300, but version 0 output has one byte per value, so 300 - 256 = 44,
    // or 0x2C. The two absent values go out as 0, so reading this output back would give three
    // measurements instead of one.
    EXPECT_EQ(TextOf(wide), "ServiceStatusResponse --bat=0 --temp=44 --extIn=0");
    EXPECT_EQ(PayloadOf(wide), (Bytes{0x00, 0x2C, 0x00}));

    // Covers the seven options that version 1 prints. In the bytes each value follows its id, so
    // --batSoc=2 with id 1 becomes 0x10, 0x02.
    const ServiceStatusResponse all(L"X --batVoltage=1 --batSoc=2 --tempInside=3 --tempAmbient=4 --extInputPresent=5 "
                                    L"--extInputVoltage=6 --powerConsumption=7",
                                    ServiceStatusV2);
    EXPECT_EQ(TextOf(all), "ServiceStatusResponse --batVoltage=1 --batSoc=2 --tempInside=3 --tempAmbient=4 "
                           "--extInputPresent=5 --extInputVoltage=6 --powerConsumption=7");
    EXPECT_EQ(PayloadOf(all),
              (Bytes{0x00, 0x01, 0x10, 0x02, 0x20, 0x03, 0x30, 0x04, 0x40, 0x05, 0x50, 0x06, 0x60, 0x07}));
    // Options left out are not filled in with zeros: the map stays empty, and an empty response is
    // not valid.
    EXPECT_TRUE(ServiceStatusResponse(L"X", ServiceStatusV2).measurements.empty());
    EXPECT_FALSE(ServiceStatusResponse(L"X", ServiceStatusV2).IsValid());
}

TEST(ServiceStatusResponseTest, EntriesSetByCallersAreWrittenInIdOrder)
{
    // A null pointer with size 0 gives an empty response whose type is already fixed, ready for a
    // caller to fill.
    ServiceStatusResponse response(nullptr, 0, ServiceStatusV2);
    // Added as ids 9, 7 and 0, written as 0, 7 and 9. Under id 7, 0x12345 is cut to 0x345 and
    // leaves as 0x73, 0x45; under id 9, 0x1F3 shrinks to the single byte 0x93.
    response.measurements[static_cast<StatusMeasurementID>(9)] = {true, 0.0, 0x1F3};
    response.measurements[STATUS_CHARGE_CURRENT] = {true, 0.0, 0x12345};
    response.measurements[STATUS_BAT_VOLTAGE] = {true, 0.0, 0xABC};
    // Only the 12 raw bits travel; an id beyond 7 is one byte with 4 of them.
    EXPECT_EQ(PayloadOf(response), (Bytes{0x0A, 0xBC, 0x73, 0x45, 0x93}));
    // Charge current and id 9 have no text option, so a trip through text loses them. 0xABC is
    // 2748.
    EXPECT_EQ(TextOf(response), "ServiceStatusResponse --batVoltage=2748");
}

TEST(ServiceStatusResponseTest, TypesOtherThanTheTwoVersionsThrow)
{
    // Construction from a type, from bytes and from text each check the type, because the layout
    // hangs on it. Only 8 and 15 are accepted.
    EXPECT_EQ(ErrorOf([] { ServiceStatusRequest{static_cast<ServiceCommands>(9)}; }),
              "ServiceStatusRequest invalid type: 9");
    // An empty payload does not skip the type check.
    EXPECT_EQ(ErrorOf([] { ServiceStatusRequest(nullptr, 0, ServiceGetRTC); }), "ServiceStatusRequest invalid type: 2");
    EXPECT_EQ(ErrorOf([] { ServiceStatusRequest(L"ServiceStatusRequest", ServiceReboot); }),
              "ServiceStatusRequest invalid type: 10");
    EXPECT_EQ(ErrorOf([] { ServiceStatusResponse(nullptr, 0, static_cast<ServiceCommands>(0)); }),
              "ServiceStatusResponse invalid type: 0");
    EXPECT_EQ(ErrorOf([] { ServiceStatusResponse(L"X", ServiceSendWOR); }), "ServiceStatusResponse invalid type: 16");
    EXPECT_EQ(ServiceStatusRequest(ServiceStatusV2).GetType(), ServiceStatusV2);
}

TEST(ServiceCommandTest, ClockTexts)
{
    // The two clock readings must enclose the construction of all four objects. Any current time
    // they pick up then lies between before and after, however slowly the test runs.
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    const ServiceSetRTCRequest byDefault;
    const ServiceSetRTCRequest named(L"ServiceSetRTCRequest");
    const ServiceSetRTCRequest zero(L"ServiceSetRTCRequest --timestamp=0");
    const ServiceGetUptimeResponse uptimeZero(L"X --timestamp=0");
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    // A default object, a missing option and an explicit 0 all mean the current time, even for the
    // uptime response, so a text cannot set a timestamp of 0.
    for (const std::uint32_t now : {byDefault.timestamp, named.timestamp, zero.timestamp, uptimeZero.timestamp}) {
        EXPECT_GE(now, before);
        EXPECT_LE(now, after);
    }
    EXPECT_EQ(ServiceSetRTCRequest(L"ServiceSetRTCRequest --timestamp=5").timestamp, 5u);
    // The largest 32 bit value must come through without being cut or turned negative.
    EXPECT_EQ(ServiceGetRTCResponse(L"X --timestamp=4294967295").timestamp, 4294967295u);

    // The message names RTCValue and not the command, because the shared value class reads the
    // timestamp option.
    test::ExpectTextRefused([] { ServiceGetRTCResponse(L"X --timestamp=soon"); }, "RTCValue exception: ", kServiceCommandsSource);
}

TEST(ServiceCommandTest, ControlTexts)
{
    ServiceSetTimeZoneRequest zone;
    zone.timezone = L"a b";
    // The quotes keep the space inside one option value; without them the text could not be read
    // back as a single name.
    EXPECT_EQ(TextOf(zone), "ServiceSetTimeZoneRequest --timezone='a b'");
    EXPECT_EQ(ServiceSetTimeZoneRequest(zone.ToString()).timezone, L"a b");
    // An empty time zone still carries its terminator, so the payload is one byte and not none.
    EXPECT_EQ(PayloadOf(ServiceSetTimeZoneRequest()), Bytes{0x00});

    // Options left out become 0, and the sampler is cut to one byte: 260 - 256 = 4. The params are
    // signed, so -2 survives.
    const ServiceSendEventRequest event(L"ServiceSendEventRequest --param1=-2 --sampler=260");
    EXPECT_EQ(event.param1, -2);
    EXPECT_EQ(event.sampler, 4);
    EXPECT_EQ(event.event, 0);
    EXPECT_EQ(event.param2, 0);

    // The option may be repeated, and the modes keep the order of the text.
    EXPECT_EQ(ServiceGetOperatingModeLevelsResponse(L"X --operatingMode=1 --operatingMode=3").operatingMode,
              (std::vector<ServiceOperatingMode>{ServiceOperatingModeStandby, ServiceOperatingModeDeepSleep}));
    // Each mode is one byte, so 258 - 256 = 2, which is sleep.
    EXPECT_EQ(ServiceGetOperatingModeLevelsResponse(L"X --operatingMode=258").operatingMode,
              std::vector<ServiceOperatingMode>{ServiceOperatingModeSleep});
    EXPECT_TRUE(ServiceGetOperatingModeLevelsResponse(L"X").operatingMode.empty());

    const ServiceWakeOnRadioRequest wake;
    // 255 addresses all devices. It is the default both for a plain object and for a text without
    // --slot, so leaving the slot out wakes everyone.
    EXPECT_EQ(wake.slot, 255);
    EXPECT_EQ(PayloadOf(wake), Bytes{0xFF});
    EXPECT_EQ(ServiceWakeOnRadioRequest(L"ServiceWakeOnRadioRequest").slot, 255);

    const ServiceSetOperatingModeRequest sleep(ServiceOperatingModeSleep);
    EXPECT_EQ(TextOf(sleep), "ServiceSetOperatingModeRequest --operatingMode=2");
    EXPECT_EQ(ServiceSetOperatingModeRequest(L"X --operatingMode=259").operatingMode, ServiceOperatingModeDeepSleep);
    EXPECT_EQ(ServiceRadioRequest(L"X --setting=1").setting, 1);
    // The request has no fields, so the given text is ignored and the output carries the command's
    // own name.
    EXPECT_EQ(TextOf(ServiceRebootRequest(L"any text")), "ServiceRebootRequest");

    test::ExpectTextRefused([] { ServiceSendEventRequest(L"X --param1=minus"); }, "ServiceSendEventRequest exception: ",
                            kServiceCommandsSource);
}

TEST(ServiceCommandTest, EnvelopeTexts)
{
    // The inner command contains spaces, so the envelope wraps it in double quotes and reads it
    // back as one value.
    const std::wstring statusText =
        L"TavorinCommands --group=1 --type=15 --response=true --command=\"ServiceStatusResponse --tempInside=4095\"";
    const TavorinCommands fromFrame(Bytes{0x05, 0xE1, 0x0F, 0x2F, 0xFF});
    EXPECT_EQ(fromFrame.ToString(), statusText);
    const TavorinCommands fromText(statusText);
    EXPECT_EQ(fromText.GetBytes(), (Bytes{0x05, 0xE1, 0x0F, 0x2F, 0xFF}));
    // The reference form of the cast throws std::bad_cast if the envelope chose another class,
    // which fails the test before the field is read.
    const auto& status = dynamic_cast<const ServiceStatusResponse&>(*fromText.GetCommand());
    EXPECT_EQ(status.measurements.at(STATUS_TEMP_INSIDE).raw, 4095u);

    // Has to exist before the Parse calls below, so that the check for an empty log covers them.
    test::LogCapture log(0);
    // The type is cut to one byte, 265 - 256 = 9, which is power down. The number alone picks the
    // class; the command name X plays no part.
    const auto powerDown = ServiceCommand::Parse(L"TavorinCommands --group=1 --type=265 --command=\"X\"");
    EXPECT_NE(dynamic_cast<ServicePowerDownRequest*>(powerDown.get()), nullptr);
    const auto v0 = ServiceCommand::Parse(L"TavorinCommands --group=1 --type=8 --command=\"X\"");
    EXPECT_EQ(v0->GetType(), ServiceStatus);
    EXPECT_FALSE(v0->IsResponse());
    // Another group, or none, gives null without a log entry, unlike an unknown type within group
    // 1.
    EXPECT_EQ(ServiceCommand::Parse(L"TavorinCommands --group=2 --type=10 --command=\"X\""), nullptr);
    EXPECT_EQ(ServiceCommand::Parse(L"TavorinCommands --type=10"), nullptr);
    EXPECT_TRUE(log.Texts().empty());

    // Both texts are addressed to group 1 but fail in different ways: type 17 is not a known
    // command, and "perhaps" cannot be read as a bool.
    test::ExpectUnreadEnvelopes(&ServiceCommand::Parse, L"TavorinCommands --group=1 --type=17",
                                "unknown service command, type=17", L"TavorinCommands --group=1 --response=perhaps",
                                "ServiceCommand::Parse exception: ");
}

TEST(ServiceCommandTest, OptionDescriptions)
{
    // One description serves both layouts, with the version 0 options first. None shows a default,
    // in keeping with options left out staying absent from the map.
    EXPECT_EQ(OptionsOf(ServiceStatusResponse::GetOptionDescription()),
              (std::vector<std::string>{
                  "bat arg battery voltage (raw value)",
                  "temp arg temperature (raw value)",
                  "extIn arg external input (raw value)",
                  "batVoltage arg battery voltage (raw value)",
                  "batSoc arg soc battery voltage (raw value)",
                  "tempInside arg temperature inside (raw value)",
                  "tempAmbient arg temperature outside (raw value)",
                  "extInputPresent arg external input present mask (raw value)",
                  "extInputVoltage arg external input voltage (raw value)",
                  "powerConsumption arg power consumption (raw value)",
              }));
    EXPECT_EQ(OptionsOf(ServiceSendEventRequest::GetOptionDescription()),
              (std::vector<std::string>{"sampler arg (=0) bit number of sampler to send event to",
                                        "event arg (=0) event number to send",
                                        "param1 arg (=0) event specific param 1",
                                        "param2 arg (=0) event specific param 2"}));
    EXPECT_EQ(OptionsOf(ServiceWakeOnRadioRequest::GetOptionDescription()),
              std::vector<std::string>{"slot arg (=255) slot number of the device to wake up, 0xff for all"});
    EXPECT_EQ(OptionsOf(ServiceGetOperatingModeLevelsResponse::GetOptionDescription()),
              std::vector<std::string>{
                  "operatingMode arg operating mode: 0=active, 1=standby, 2=sleep, 3=deepsleep"});
    EXPECT_EQ(OptionsOf(ServiceSetTimeZoneRequest::GetOptionDescription()),
              std::vector<std::string>{"timezone arg timezone"});
    // The default of 0 ties in with the clock rule: a text without a timestamp takes the current
    // time.
    EXPECT_EQ(OptionsOf(RTCValue::GetOptionDescription()),
              std::vector<std::string>{"timestamp arg (=0) Unix timestamp in seconds, 0 to use current time"});

    // The timestamp option sits in a nested RTCValue group, so the printed text shows that caption
    // too, while the outer caption names the command.
    const auto clock = ServiceGetUptimeResponse::GetOptionDescription();
    EXPECT_EQ(CaptionOf(clock), "Allowed ServiceGetUptimeResponse options");
    const std::string printed = test::PrintedOf(clock);
    EXPECT_NE(printed.find("Allowed RTCValue options:"), std::string::npos);
    EXPECT_EQ(CaptionOf(ServiceStatusRequest::GetOptionDescription()), "Allowed ServiceStatusRequest options");
    // A request without fields still has a description, just one with no options in it.
    EXPECT_TRUE(ServiceGetRTCRequest::GetOptionDescription().options().empty());
    EXPECT_EQ(CaptionOf(ServiceRadioResponse::GetOptionDescription()), "Allowed ServiceRadioResponse options");
}

}  // namespace
}  // namespace tavorin
