/*
 * Checks the static lookups that link a configuration type and sensor number to a quantity, a
 * preferred sensor list and a printable name. The tables run from sensor to quantity, from
 * quantity to sensors and configuration type, and from sensor plus subtype to name. These
 * directions are not full inverses, since a quantity can be recognised for a sensor and still have
 * no preferred list. The last test covers the base class itself, whose serialising calls leave
 * their output alone.
 */
#include "data/config/SpecificSensorSettings.h"

#include "DescriptorTestSupport.h"
#include "data/config/ConfigChannel.h"

namespace tavorin {
namespace {

TEST(SensorIdentities, Quantities)
{
    const struct {
        ConfigType type;
        unsigned sensor;
        ValueType quantity;
    } cases[] = {
        {CONFIG_TRIPLE_AXIS, 0, VALUE_ACCELERATION},        {CONFIG_TRIPLE_AXIS, 13, VALUE_ACCELERATION},
        {CONFIG_TRIPLE_AXIS, 14, VALUE_GYROSCOPE},          {CONFIG_TRIPLE_AXIS, 7, VALUE_COMPASS},
        {CONFIG_TRIPLE_AXIS, 12, VALUE_ACCELERATION_HIGH_G}, {CONFIG_TRIPLE_AXIS, 4, VALUE_DISABLED},
        {CONFIG_TRIPLE_AXIS, 15, VALUE_DISABLED},               {CONFIG_SINGLE_AXIS, 3, VALUE_PRESSURE},
        {CONFIG_SINGLE_AXIS, 7, VALUE_TEMPERATURE},         {CONFIG_SINGLE_AXIS, 2, VALUE_ADC},
        {CONFIG_SINGLE_AXIS, 9, VALUE_DISABLED},                {CONFIG_SINGLE_AXIS, 10, VALUE_DISABLED},
        {CONFIG_QUAD_AXIS, 1, VALUE_QUATERNION},            {CONFIG_QUAD_AXIS, 2, VALUE_DISABLED},
        {CONFIG_OTHER_AXIS, 2, VALUE_GPS},                  {CONFIG_OTHER_AXIS, 10, VALUE_DISABLED},
        {CONFIG_DUAL_AXIS, 0, VALUE_DISABLED},                  {CONFIG_ACCEL, 0, VALUE_DISABLED},
        {CONFIG_TRIPLE_AXIS, 0xFFFFFFFF, VALUE_DISABLED},
    };
    // Unlisted sensors fall back to VALUE_DISABLED, even 0xFFFFFFFF, so a lookup must not index by
    // the sensor number unchecked.
    for (const auto& c : cases) {
        EXPECT_EQ(SpecificSensorSettings::GetType(c.type, c.sensor), c.quantity) << c.type << "/" << c.sensor;
    }
    // The fifth Channel argument is the sensor ID, so this is triple-axis sensor 6, one of the
    // gyroscopes listed in the next test.
    EXPECT_EQ(SpecificSensorSettings::GetType(Channel(16, 3, CONFIG_TRIPLE_AXIS, 0, 6, 0)), VALUE_GYROSCOPE);
}

TEST(SensorIdentities, PreferredSensorsAndKinds)
{
    using Ids = std::vector<unsigned>;
    // Vector equality makes the order part of the contract: 13 comes before 0 although it is the
    // higher ID.
    EXPECT_EQ(SpecificSensorSettings::GetSensorIDs(VALUE_ACCELERATION), (Ids{13, 10, 5, 8, 0}));
    EXPECT_EQ(SpecificSensorSettings::GetSensorIDs(VALUE_COMPASS), (Ids{7, 2}));
    EXPECT_EQ(SpecificSensorSettings::GetSensorIDs(VALUE_GYROSCOPE), (Ids{14, 11, 6, 9, 1}));
    // IDs are unique only within a configuration type: 7 is a temperature sensor here as a
    // single-axis ID, but a compass as a triple-axis one.
    EXPECT_EQ(SpecificSensorSettings::GetSensorIDs(VALUE_TEMPERATURE), (Ids{6, 7, 4, 5, 1}));
    EXPECT_EQ(SpecificSensorSettings::GetSensorIDs(VALUE_ACCELERATION_HIGH_G), (Ids{12, 3}));
    EXPECT_EQ(SpecificSensorSettings::GetSensorIDs(VALUE_PRESSURE), (Ids{3, 0}));
    // GetType reports VALUE_ADC for single-axis sensor 2, yet there is no sensor list to choose
    // from.
    EXPECT_TRUE(SpecificSensorSettings::GetSensorIDs(VALUE_ADC).empty());

    const struct {
        ValueType quantity;
        ConfigType kind;
    } kinds[] = {{VALUE_ACCELERATION, CONFIG_TRIPLE_AXIS}, {VALUE_ACCELERATION_HIGH_G, CONFIG_TRIPLE_AXIS},
                 {VALUE_PRESSURE, CONFIG_SINGLE_AXIS},     {VALUE_TEMPERATURE, CONFIG_SINGLE_AXIS},
                 {VALUE_DISABLED, CONFIG_NONE},                {VALUE_ADC, CONFIG_NONE},
                 {VALUE_GPS, CONFIG_NONE}};
    for (const auto& c : kinds) {
        EXPECT_EQ(SpecificSensorSettings::GetConfigType(c.quantity), c.kind) << c.quantity;
    }
}

TEST(SensorIdentities, Names)
{
    const struct {
        ConfigType type;
        unsigned sensor;
        unsigned subType;
        const char* name;
    } cases[] = {
        {CONFIG_TRIPLE_AXIS, 0, 5, "ACCEL_MPU9250"},     {CONFIG_TRIPLE_AXIS, 12, 0, "ACCELHG_LSM6DSV320X"},
        {CONFIG_TRIPLE_AXIS, 4, 0, "CONFIG_TRIPLE_AXIS_4"}, {CONFIG_TRIPLE_AXIS, 200, 0, "CONFIG_TRIPLE_AXIS_200"},
        {CONFIG_SINGLE_AXIS, 3, 0, "BAROMETER_LPS27HH"}, {CONFIG_SINGLE_AXIS, 2, 0, "CONFIG_SINGLE_AXIS_2"},
        {CONFIG_SINGLE_AXIS, 8, 0, "CONFIG_SINGLE_AXIS_8"}, {CONFIG_QUAD_AXIS, 0, 0, "CONFIG_QUAD_AXIS_0"},
        {CONFIG_DUAL_AXIS, 3, 0, "CONFIG_DUAL_AXIS_3"},  {CONFIG_OTHER_AXIS, 2, 0, "GPS_ORG1410"},
        {CONFIG_OTHER_AXIS, 2, 2, "GPS_UBLOX_CAMM8Q"},   {CONFIG_OTHER_AXIS, 2, 7, "OTHER_GPS_7"},
        {CONFIG_OTHER_AXIS, 10, 3, "OTHER_VL53L8CX"},    {CONFIG_OTHER_AXIS, 11, 0, "CONFIG_OTHER_AXIS_11"},
        {CONFIG_ACCEL, 0, 0, ""},
    };
    // Without a known name the result is the type name plus the ID, as in CONFIG_TRIPLE_AXIS_200.
    // For GPS the subtype picks the name, and unknown subtype 7 gives OTHER_GPS_7. CONFIG_ACCEL
    // yields an empty name.
    for (const auto& c : cases) {
        EXPECT_EQ(test::narrow(SpecificSensorSettings::SensorIdToName(c.type, c.sensor, c.subType)), c.name);
    }
}

TEST(SpecificSensorSettings, BaseWritesNothing)
{
    struct Bare : SpecificSensorSettings {};
    const Bare bare;
    // Starting with two bytes shows both an append and an overwrite at offset 0.
    test::Bytes bytes{1, 2};
    bare.GetBytes(bytes, 0);
    EXPECT_EQ(bytes, (test::Bytes{1, 2}));
    EXPECT_TRUE(bare.ToString().empty());
}

}  // namespace
}  // namespace tavorin
