// The CSV writer's line formatters, legends and units, on built samples.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "data/DeviceInfo.h"
#include "data/SampleData.h"
#include "data/config/ConfigChannel.h"
#include "dll/LogSettings.h"
#include "io/logger/CSVLogWriter.h"

namespace tavorin {
namespace {

// Every column group off, so that a case switches on only what it shows.
LogColumns noColumns()
{
    // The arguments go by position and mix switches with column counts, so a change to the
    // constructor has to be followed here. A line is still not empty: the timestamp has no switch,
    // and TimestampZero expects "0.0" from these columns.
    LogColumns columns(false, false, false, false, false, false, false, false, false, 0, 0, false, false, false,
                       false, 0, 0, 0, false);
    return columns;
}

// Gives a sample with a valid timestamp and a sample number of 0, and nothing else, so other
// columns show how an absent value is written unless the case fills them.
Sample at(double timestamp)
{
    Sample sample;
    SampleData::SetTimestamp(sample, timestamp, 0, true);
    return sample;
}

struct LineCase {
    // Becomes part of the test's name, so it must be unique in the suite and made of letters and
    // digits.
    std::string name;
    // Applied to noColumns(), so a case names just the columns it needs.
    std::function<void(LogColumns&)> columns;
    std::function<void(Sample&)> fill;
    double timestamp;
    // Needed for the custom columns, which follow this map in order of its keys. With channel 5
    // holding two values, channel 9 one, and a sample that has 6.5 for channel 9, four columns
    // read ",,,6.5,": two empty cells for channel 5, the value, and one cell to fill the count.
    std::map<unsigned, Channel> channels;
    std::string line;
};

class SampleLine : public testing::TestWithParam<LineCase> {};

TEST_P(SampleLine, Formats)
{
    const LineCase& c = GetParam();
    LogColumns columns = noColumns();
    c.columns(columns);
    Sample sample = at(c.timestamp);
    // Runs after the timestamp is set, so a case can replace it, as CountersWithoutFlags does.
    c.fill(sample);
    EXPECT_EQ(CSVLogWriter::SampleToCSV(DeviceInfo(7UL), sample, columns, c.channels), c.line);
}

// For cases where the timestamp or the switched-on column alone is of interest.
const auto kNoFill = [](Sample&) {};
const auto kNoColumns = [](LogColumns&) {};

// A column that is on but has no value keeps its place as an empty cell: a missing compass still
// adds three commas, so later columns do not shift. Timestamps keep up to nine decimals and at
// least one, so 3 gives "3.0". Most other measurements take six significant digits in the shorter
// of two forms, so 1234567.8 becomes 1.23457e+06, while RSSI has two fixed decimals.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleLine,
    testing::Values(
        LineCase{"AccelerationWithoutCompass",
                 [](LogColumns& c) { c.nodeID = c.lostSamples = c.accelerometer = c.compass = true; },
                 [](Sample& s) { SampleData::SetAccel(s, 0.1, -9.81, 0.02); }, 1.25, {},
                 "1.25,7,0,0.1,-9.81,0.02,,,"},
        LineCase{"TimestampZero", kNoColumns, kNoFill, 0, {}, "0.0"},
        LineCase{"TimestampWhole", kNoColumns, kNoFill, 3, {}, "3.0"},
        LineCase{"TimestampTenth", kNoColumns, kNoFill, 0.1, {}, "0.1"},
        LineCase{"TimestampHalf", kNoColumns, kNoFill, 12.5, {}, "12.5"},
        LineCase{"TimestampHundred", kNoColumns, kNoFill, 100, {}, "100.0"},
        LineCase{"TimestampNineDecimals", kNoColumns, kNoFill, 12.345678912, {}, "12.345678912"},
        LineCase{"ShortestOfFixedOrExponent", [](LogColumns& c) { c.gyroscope = true; },
                 [](Sample& s) { SampleData::SetGyro(s, 1234567.8, 0.000012, -0.5); }, 0, {},
                 "0.0,1.23457e+06,1.2e-05,-0.5"},
        LineCase{"RSSITwoDecimals", [](LogColumns& c) { c.rssi = true; },
                 [](Sample& s) { SampleData::SetRSSI(s, -60); }, 0, {}, "0.0,-60.00"},
        LineCase{"RSSIAbsent", [](LogColumns& c) { c.rssi = c.rtc = true; }, kNoFill, 0, {}, "0.0,,"},
        LineCase{"CountersWithoutFlags",
                 [](LogColumns& c) { c.sampleNumber = c.seqNrSlotIndex = c.nodeID = c.lostSamples = c.rtc = true; },
                 [](Sample& s) {
                     // The last argument clears the valid flag, yet time and sample number are
                     // expected in the line all the same.
                     SampleData::SetTimestamp(s, 0, 41, false);
                     SampleData::SetFrameInfo(s, 9, 2, 3);
                     SampleData::SetLostSamples(s, 5);
                     // Above 2147483647, the largest signed 32-bit number, so a conversion through
                     // a signed int would show up as a negative value.
                     SampleData::SetRTC(s, 4000000000u);
                 },
                 0, {}, "0.0,41,9,2,3,7,5,4000000000"},
        LineCase{"ADCKeyedFromOne", [](LogColumns& c) { c.adc = 4; },
                 [](Sample& s) {
                     // Column n shows key n, starting at 1. Keys 1 and 3 fill the first and third
                     // cell, and the second and fourth stay empty: "1.5,,2.5,".
                     SampleData::SetADC(s, 1, 1.5);
                     SampleData::SetADC(s, 3, 2.5);
                     // Key 0 has no column, so the 9 must not appear anywhere in the line.
                     SampleData::SetADC(s, 0, 9);
                 },
                 0, {}, "0.0,1.5,,2.5,"},
        LineCase{"ADCSwitchedOffKeepsNoCells", [](LogColumns& c) { c.adc = -4; },
                 [](Sample& s) { SampleData::SetADC(s, 1, 1.5); }, 0, {}, "0.0"},
        LineCase{"IOKeyedFromZero", [](LogColumns& c) { c.io = 2; },
                 [](Sample& s) { SampleData::SetIO(s, 0, 1); }, 0, {}, "0.0,1,"},
        LineCase{"IMAFirstValues", [](LogColumns& c) { c.ima = 3; },
                 [](Sample& s) { SampleData::SetIMA(s, {1, 2, 3, 4, 5}); }, 0, {}, "0.0,1,2,3"},
        LineCase{"IMAShortVector", [](LogColumns& c) { c.ima = 3; },
                 [](Sample& s) { SampleData::SetIMA(s, {1}); }, 0, {}, "0.0,1,,"},
        LineCase{"CustomWalksTheChannelMap", [](LogColumns& c) { c.custom = 4; },
                 [](Sample& s) { SampleData::SetCustom(s, 9, {6.5}); }, 0,
                 {{5, Channel(16, 2)}, {9, Channel(16, 1)}}, "0.0,,,6.5,"},
        LineCase{"CustomLongVectorWithinCount", [](LogColumns& c) { c.custom = 3; },
                 [](Sample& s) { SampleData::SetCustom(s, 5, {1, 2, 3, 4}); }, 0,
                 {{5, Channel(16, 2)}, {9, Channel(16, 1)}}, "0.0,1,2,3"},
        LineCase{"CustomEmptyChannelMap", [](LogColumns& c) { c.custom = 3; },
                 [](Sample& s) { SampleData::SetCustom(s, 1, {1}); }, 0, {}, "0.0,,,"},
        LineCase{"StatusCarriesTemperatureBatteryInput", [](LogColumns& c) { c.status = true; },
                 [](Sample& s) { SampleData::SetStatus(s, STATUS_BAT_VOLTAGE, StatusValue{true, 3.7, 3700}); }, 0,
                 {}, "0.0,,3.70,"},
        LineCase{"QuaternionBeforeEuler", [](LogColumns& c) { c.quaternionEuler = 3; },
                 [](Sample& s) {
                     // The four quaternion cells come before the three Euler cells, in the order
                     // w, x, y, z.
                     SampleData::SetOrientation(s, Quaternion(0.5, 0.5, -0.5, 0.5));
                     // Set after the quaternion, so these values stand whatever the call before
                     // stored. They do not belong to that quaternion, which shows that the writer
                     // prints the stored angles instead of working them out.
                     s.euler = {10, 20, 30};
                 },
                 0, {}, "0.0,0.5,0.5,-0.5,0.5,10,20,30"},
        LineCase{"EulerOnlyAbsent", [](LogColumns& c) { c.quaternionEuler = 2; }, kNoFill, 0, {}, "0.0,,,"},
        LineCase{"QuaternionEulerOff", [](LogColumns& c) { c.quaternionEuler = 0; },
                 [](Sample& s) { SampleData::SetOrientation(s, Quaternion(1, 0, 0, 0)); }, 0, {}, "0.0"},
        LineCase{"HighGPressureTemperature",
                 [](LogColumns& c) { c.accelerometerHighG = c.pressure = c.temperature = true; },
                 [](Sample& s) {
                     // Pressure is switched on but not set, which leaves the empty cell between
                     // -100 and 21.5.
                     SampleData::SetAccelHighG(s, 100, 0, -100);
                     SampleData::SetTemperature(s, 21.5);
                 },
                 0, {}, "0.0,100,0,-100,,21.5"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(SampleLineSize, HugeValuesGiveTheWholeLine)
{
    LogColumns columns = noColumns();
    columns.rssi = true;
    // No input is set, so these 200 columns add 200 commas and nothing else.
    columns.io = 200;
    // In fixed notation this value alone needs more than 300 characters. The line has to grow with
    // it and must not be cut at some fixed length.
    Sample sample = at(1e300);
    SampleData::SetRSSI(sample, 1e300);
    const std::string line = CSVLogWriter::SampleToCSV(DeviceInfo(7UL), sample, columns, {});
    // 1e300 has 301 integer digits.
    ASSERT_EQ(line.size(), 303 + 1 + 304 + 200u);
    // Two digits are enough here: the double nearest to 1e300 is not a one followed by zeros
    // alone, so its later digits are left out of the check.
    EXPECT_EQ(line.substr(0, 2), "10");
    EXPECT_EQ(line.substr(301, 3), ".0,") << "the timestamp alone is 303 characters";
    // The timestamp takes 301 + 2 characters and its comma one, so the RSSI starts at 304. Its 301
    // digits end at 605, where the two decimals follow.
    EXPECT_EQ(line.substr(304 + 301, 3), ".00");
    // The RSSI is 301 + 3 = 304 characters long, so the empty input cells begin at 608 and run to
    // the end of the line.
    EXPECT_EQ(line.substr(304 + 304), std::string(200, ','));
}

// Values at the edges of the conversions: six significant digits rounding
// over into an exponent, ties kept as the C library rounds them, signs of
// zero and the values that are no numbers.
TEST(SampleLineCells, EdgeValuesKeepTheirText)
{
    // One value with its two expected texts: general as the pressure column writes it, twoDecimals
    // as the RSSI column does.
    struct Cell {
        double value;
        const char* general;
        const char* twoDecimals;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 999999.5 rounds to seven digits and so changes to 1e+06. 0.125 and 0.375 are exact in binary
    // and thus true ties, which go to the even digit: 0.12 and 0.38. Negating a NaN flips its sign
    // bit, and the text is expected to show it.
    for (const Cell& cell : {Cell{999999.5, "1e+06", "999999.50"}, Cell{0.0001, "0.0001", "0.00"},
                             Cell{0.125, "0.125", "0.12"}, Cell{0.375, "0.375", "0.38"},
                             Cell{-0.0, "-0", "-0.00"}, Cell{5e-324, "4.94066e-324", "0.00"},
                             Cell{inf, "inf", "inf"}, Cell{-inf, "-inf", "-inf"}, Cell{nan, "nan", "nan"},
                             Cell{-nan, "-nan", "-nan"}}) {
        LogColumns columns = noColumns();
        columns.pressure = columns.rssi = true;
        // The timestamp gets the same edge value with the opposite sign. Its text is not compared,
        // but it must not disturb the cells after it.
        Sample sample = at(-cell.value);
        SampleData::SetPressure(sample, cell.value);
        SampleData::SetRSSI(sample, cell.value);
        const std::string line = CSVLogWriter::SampleToCSV(DeviceInfo(7UL), sample, columns, {});
        // Cuts off the timestamp, which has no comma of its own, and keeps the comma in front of
        // the first cell.
        const std::string cells = line.substr(line.find(','));
        // RSSI comes before pressure in the line, so the two-decimal text is expected first,
        // though the pressure was set first.
        EXPECT_EQ(cells, std::string(",") + cell.twoDecimals + "," + cell.general) << line;
    }
}

// The position data hangs on the sample through a shared pointer, which a plain sample lacks. The
// fix is filled before it is attached.
Sample withFix(const std::function<void(GPSsample&)>& fill)
{
    Sample sample = at(2.5);
    auto fix = std::make_shared<GPSsample>();
    fill(*fix);
    sample.gps = fix;
    return sample;
}

struct CompanionCase {
    std::string name;
    // Takes the writer's static formatters, which share this signature, so that one test body
    // serves GPS and status lines.
    std::function<std::string(const DeviceInfo&, const Sample&)> format;
    Sample sample;
    std::string line;
};

class CompanionLine : public testing::TestWithParam<CompanionCase> {};

TEST_P(CompanionLine, Formats)
{
    EXPECT_EQ(GetParam().format(DeviceInfo(12UL), GetParam().sample), GetParam().line);
}

// Without a fix, the 20 GPS cells after time and node stay empty. With one, the two valid flags
// are written even if nobody set them: the position-only case starts with "0,0". Position counts
// in steps of 1e-7 degrees, so 473977420 gives 47.3977420 with the trailing zero kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionLine,
    testing::Values(
        CompanionCase{"GPSWithoutFix", CSVLogWriter::GPSSampleToCSV, at(2.5), "2.5,12" + std::string(20, ',')},
        CompanionCase{"GPSWithoutPosition", CSVLogWriter::GPSSampleToCSV,
                      withFix([](GPSsample& g) {
                          GPSSampleData::SetValid(g, true, false);
                          // The last argument is in milliseconds: 7250 is written as the second
                          // 7.250.
                          GPSSampleData::SetUTC(g, 2026, 12, 13, 16, 5, 7250);
                          // Heights are given in hundredths of the unit written: 12345 becomes
                          // 123.45.
                          GPSSampleData::SetAltitudeEllipsiod(g, 12345);
                          // The whole part of -0.50 is zero, so a formatter that splits off the
                          // whole number would lose the minus sign.
                          GPSSampleData::SetAltitudeMSL(g, -50);
                          GPSSampleData::SetSpeedOverGround(g, 150);
                          GPSSampleData::SetCourseOverGround(g, 27000);
                          GPSSampleData::SetNumberSvsInFix(g, 9);
                          // HDOP counts in steps of 0.2, unlike the hundredths around it: 6 gives
                          // 1.2.
                          GPSSampleData::SetHDOP(g, 6);
                          GPSSampleData::SetHorPosError(g, 250);
                          GPSSampleData::SetVertPosError(g, 400);
                          // Small values need their leading zero after the point: 3 hundredths are
                          // 0.03, not 0.3.
                          GPSSampleData::SetTimerError(g, 3);
                          GPSSampleData::SetHorVelocityError(g, 12);
                      }),
                      "2.5,12,1,0,2026,12,13,16,5,7.250,,,123.45,-0.50,1.50,270.00,9,1.2,2.50,4.00,0.03,0.12"},
        CompanionCase{"GPSPositionOnly", CSVLogWriter::GPSSampleToCSV,
                      withFix([](GPSsample& g) { GPSSampleData::SetLatLon(g, 473977420, 85455940); }),
                      "2.5,12,0,0,,,,,,,47.3977420,8.5455940,,,,,,,,,,"},
        CompanionCase{"StatusRawValuesByID", CSVLogWriter::StatusSampleToCSV,
                      [] {
                          Sample s = at(2.5);
                          // The status line takes the third, raw member, 3700, where the sample
                          // line writes the second as 3.70.
                          SampleData::SetStatus(s, STATUS_BAT_VOLTAGE, StatusValue{true, 3.7, 3700});
                          // The charge current is the last of the eight status columns and the
                          // battery voltage the first, so six empty cells lie between 3700 and 20.
                          SampleData::SetStatus(s, STATUS_CHARGE_CURRENT, StatusValue{true, 0.2, 20});
                          return s;
                      }(),
                      "2.5,12,3700,,,,,,,20"}),
    [](const testing::TestParamInfo<CompanionCase>& info) { return info.param.name; });

// The unit symbols as their UTF-8 bytes.
const std::string kSquared = "m/s\xC2\xB2";
// A hex escape runs on for as long as hex digits follow. T is not one, so the escape ends where it
// should; a letter from A to F would be swallowed.
const std::string kMicroTesla = "\xC2\xB5T";
const std::string kDegree = "\xC2\xB0";

struct HeaderLineCase {
    std::string name;
    // A function instead of a finished string, so the writer is called when the test runs and not
    // while the cases are listed.
    std::function<std::string()> text;
    std::string line;
};

LogWriterCSVSettings everySwitchOn()
{
    LogWriterCSVSettings settings;
    settings.columns.SetAllDefaults();
    // The counts are set after the defaults, so they hold whatever SetAllDefaults chose. 3 gives
    // the quaternion and the Euler columns.
    settings.columns.quaternionEuler = 3;
    settings.columns.adc = 4;
    settings.columns.ima = 1;
    settings.columns.io = 2;
    // A negative count means no columns: the legend ends with io2. The negative ADC count among
    // the sample lines behaves alike.
    settings.columns.custom = -1;
    return settings;
}

// CreateUnits works on a writer object, so a temporary one is built around the given columns.
std::string unitsOf(const LogWriterCSVSettings& csv)
{
    LogWriterSettings settings;
    settings.csvSettings = csv;
    return CSVLogWriter(settings, L"").CreateUnits();
}

class HeaderLine : public testing::TestWithParam<HeaderLineCase> {};

TEST_P(HeaderLine, Text)
{
    EXPECT_EQ(GetParam().text(), GetParam().line);
}

// Legend and units must have the same number of cells, or the units would stand over the wrong
// columns: 22 each for the defaults, 40 with every switch, 22 for GPS and 10 for status. One units
// case spells the symbols as bytes and another as characters, so this source has to stay UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderLine,
    testing::Values(
        HeaderLineCase{"DefaultLegend", [] { return CSVLogWriter::CreateLegend(LogWriterCSVSettings()); },
                       "timestamp,node-id,lostSamples,ax,ay,az,cx,cy,cz,gx,gy,gz,rssi,rtc,quat1,quat2,quat3,quat4,"
                       "adc1,adc2,adc3,adc4"},
        HeaderLineCase{"DefaultUnits", [] { return unitsOf(LogWriterCSVSettings()); },
                       "s,-,-," + kSquared + "," + kSquared + "," + kSquared + "," + kMicroTesla + "," + kMicroTesla +
                           "," + kMicroTesla + "," + kDegree + "/s," + kDegree + "/s," + kDegree +
                           "/s,dBm,s,-,-,-,-,-,-,-,-"},
        HeaderLineCase{"EverySwitchLegend", [] { return CSVLogWriter::CreateLegend(everySwitchOn()); },
                       "timestamp,sampleNr,seqNr,slot,index,node-id,lostSamples,ax,ay,az,cx,cy,cz,gx,gy,gz,rssi,rtc,"
                       "quat1,quat2,quat3,quat4,roll,pitch,yaw,adc1,adc2,adc3,adc4,cpuTemp,bat,extIn,ax-hg,ay-hg,"
                       "az-hg,pressure,temp,ima1,io1,io2"},
        HeaderLineCase{"EverySwitchUnits", [] { return unitsOf(everySwitchOn()); },
                       "s,-,-,-,-,-,-,m/s²,m/s²,m/s²,µT,µT,µT,°/s,°/s,°/s,dBm,s,-,-,-,-,°,°,°,-,-,-,-,°C,V,V,m/s²,"
                       "m/s²,m/s²,hPa,°C,-,-,-"},
        HeaderLineCase{"GPSLegend", CSVLogWriter::CreateGPSLegend,
                       "timestamp,node-id,navValid,velValid,year,month,day,hour,minute,second,latitude,longitude,"
                       "altitudeEllipsoid,altitudeMSL,speedOverGround,courseOverGround,numberSvsInFix,hdop,ehpe,"
                       "evpe,ete,ehve"},
        HeaderLineCase{"GPSUnits", CSVLogWriter::CreateGPSUnits,
                       "s,-,-,-,-,-,-,-,-,-," + kDegree + "," + kDegree + ",m,m,m/s," + kDegree + ",-,-,m,m,s,m/s"},
        HeaderLineCase{"StatusLegend", CSVLogWriter::CreateStatusLegend,
                       "timestamp,node-id,batVoltage,socVoltage,tempInside,tempAmbient,powerInputPresent,"
                       "powerInputVoltage,powerConsumption,chargeCurrent"},
        HeaderLineCase{"StatusUnits", CSVLogWriter::CreateStatusUnits, "s,-,-,-,-,-,-,-,-,-"}),
    [](const testing::TestParamInfo<HeaderLineCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavorin
