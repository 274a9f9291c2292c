// The fixed-length records read their values, and list their options, in
// their own orders, which differ from the written order.
#include <boost/program_options.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordCases.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/InertialConfig.h"
#include "data/config/RadioConfig.h"

namespace tavorin {
namespace {

// A text with several values out of bounds reports the one read first.
struct FirstBoundCase {
    const char* name;
    // Builds a record from the text and drops it, since only the exception matters.
    std::function<void(const std::wstring&)> read;
    std::wstring text;
    const char* error;
};

// GoogleTest finds this by the argument's namespace and prints the case's name in place of its raw
// bytes.
void PrintTo(const FirstBoundCase& c, std::ostream* out) { *out << c.name; }

class FirstBound : public testing::TestWithParam<FirstBoundCase> {};

// Only the exception for the first bad value may appear, and a bound failure must leave no log
// line.
TEST_P(FirstBound, ReportsTheValueReadFirst)
{
    const FirstBoundCase& c = GetParam();
    test::LogCapture log(3);
    try {
        c.read(c.text);
        ADD_FAILURE() << "accepted " << test::narrow(c.text);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), c.error);
    }
    EXPECT_TRUE(log.Lines().empty());
}

// Hides the record's type behind one signature, so that a single table can hold cases for
// different classes.
template <class Record>
std::function<void(const std::wstring&)> reader()
{
    return [](const std::wstring& text) { Record record(text); };
}

// The message names no field, only the number and its range, so the bad values in a text must
// differ in these to tell which was read first. In three of the four rows the reported value
// stands later in the text, which shows that the order comes from the class. The last two rows
// share hardwareScale1=4, yet adding hardwareType=2 changes the report.
INSTANTIATE_TEST_SUITE_P(
    Records, FirstBound,
    testing::Values(
        FirstBoundCase{"radio slots before the power", reader<RadioConfig>(),
                       L"RadioConfig --transmitPower=200 --nSlots=0", "number=0 out of range[1,255]"},
        FirstBoundCase{"IMA version before the values per message", reader<IMAConfig>(),
                       L"IMAConfig --imaVersion=9 --valuesPerMessage=256", "number=9 out of range[0,8]"},
        FirstBoundCase{"accelerometer scales before the rates", reader<AccelConfig>(),
                       L"AccelConfig --hardwareRate0=5 --hardwareScale1=4", "number=4 out of range[0,3]"},
        FirstBoundCase{"accelerometer type first", reader<AccelConfig>(),
                       L"AccelConfig --hardwareScale0=true --hardwareScale1=4 --hardwareType=2",
                       "number=2 out of range[0,1]"}));

// The record's own options in its description, after the base's group.
struct HelpCase {
    const char* name;
    // A plain function pointer is enough, as GetOptionDescription is static in each class listed.
    boost::program_options::options_description (*describe)();
    std::vector<std::string> own;
};

void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.name; }

class HelpOrder : public testing::TestWithParam<HelpCase> {};

TEST_P(HelpOrder, ListsTheOwnOptionsInOrder)
{
    const HelpCase& c = GetParam();
    // The description needs a name of its own: options() refers into it, and a temporary in the
    // loop header could be gone before the first pass.
    const auto description = c.describe();
    std::vector<std::string> names;
    for (const auto& option : description.options()) {
        names.push_back(option->long_name());
    }
    // Must stop the test here, because stepping back past the start of a shorter list would be
    // undefined.
    ASSERT_GE(names.size(), c.own.size());
    // Compares only the tail, so options inherited from the base may change freely. For the radio
    // that is the last twelve names.
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(c.own.size()), names.end()), c.own);
}

// The help order is separate from the reading order: the accelerometer lists hardwareRate0 before
// hardwareScale1, while the cases above need hardwareScale1 to be read first.
INSTANTIATE_TEST_SUITE_P(
    Records, HelpOrder,
    testing::Values(
        HelpCase{"IMA", &IMAConfig::GetOptionDescription,
                 {"adoptInterval", "adoptValuesPerMessage", "imaVersion", "interval", "valuesPerMessage",
                  "samplingChannel", "subscribedChannel"}},
        HelpCase{"offset and scale block", &InertialConfig::GetOptionDescription,
                 {"adoptOffset", "adoptScale", "offsetX", "offsetY", "offsetZ", "scaleX", "scaleY", "scaleZ"}},
        HelpCase{"accelerometer", &AccelConfig::GetOptionDescription,
                 {"hardwareType", "hardwareScale0", "hardwareRate0", "hardwareScale1", "hardwareRate1"}},
        HelpCase{"detection", &DetectionConfig::GetOptionDescription,
                 {"type", "adoptSettings", "enableAlgorithm", "resetAlgorithm", "adoptGlobal", "inputSelection",
                  "actionThreshold", "offsetThreshold", "restThreshold", "smashThreshold", "minimumVolume",
                  "globalSettings"}},
        HelpCase{"legacy ADC", &ADCConfig::GetOptionDescription,
                 {"adoptOffset", "adoptScale", "asGPIO1", "asGPIO2", "offset1", "offset2", "scale1", "scale2",
                  "channelMap"}},
        HelpCase{"radio", &RadioConfig::GetOptionDescription,
                 {"highGain", "listenAllSlots", "radioConfigVersion", "channel", "transmitPower", "slotFrequency",
                  "nSlots", "enableRadio", "enableWOR", "radioChip", "transmissionRate", "worEventChannel"}}));

}  // namespace
}  // namespace tavorin
