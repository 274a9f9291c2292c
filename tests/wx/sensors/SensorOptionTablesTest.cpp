// The option tables of the sensor settings dialogs: every table with its
// length and its texts in order, and the positions the pages rely on.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "wx/sensors/SensorOptionTables.h"

namespace {

using namespace sensor_options;

// Pins the texts of the option tables. Each row of kTables holds a table's name, its first entry,
// its length and the expected entries joined with bars; one test joins the real entries again and
// compares, then checks the totals over all rows. The other test looks at single positions,
// because a position in a table stands for a code in a record. Moving or inserting an entry
// therefore changes meaning as well as text.
struct TableCase {
    const char* name;
    const wxString* entries;
    std::size_t count;
    const char* texts;  // the entries joined with "|"
};

// Takes the table itself rather than a pointer, because std::size works only on a real array and
// would not compile otherwise. The name is also turned into text for the failure message.
#define TABLE(name, texts) {#name, name, std::size(name), texts}

// The rows take only addresses, lengths and literals. No wxString is read while this array is set
// up, so it does not matter whether the tables themselves are initialised before or after it.
const TableCase kTables[] = {
    TABLE(default_transmit_types, "Wireless|USB|Wireless & USB"),
    TABLE(z3d_transmit_types, "Radio|USB|Radio, USB|Bluetooth|Bluetooth, Radio|Bluetooth, USB|Bluetooth, Radio, USB"),
    TABLE(rask_sampling_rates, "10000|8000|6000|4000|2000|1000"),
    TABLE(zmini_sampling_rates, "1000|500|200|100"),
    TABLE(z3d_sampling_rates, "200|100|50"),
    TABLE(lps27hh_mode, "Normal"),
    TABLE(lps27hh_range, "260 - 1260"),
    TABLE(lps25h_mode, "Normal|Low-Power|Wake-On-Motion|Auto-Zero"),
    TABLE(lps25h_range, "260 - 1260"),
    TABLE(itg3200_range, "2000"),
    TABLE(lis3mdl_mode, "Normal|Self-Test"),
    TABLE(lis3mdl_gain, "4|8|12|16"),
    TABLE(ak8963_mode, "Normal|Self-Test"),
    TABLE(ak8963_gain, "49"),
    TABLE(hmc5883l_rate, "0.75|1.5|3.0|7.5|15|30|75"),
    TABLE(hmc5883l_gain, "0.88|1.3|1.9|2.5|4.0|4.7|5.6|8.1"),
    TABLE(hmc5843_rate, "0.5|1.0|2.0|5.0|10|20|50"),
    TABLE(hmc5843_gain, "0.7|1.0|1.5|2.0|3.2|3.8|4.5|6.5"),
    TABLE(lsm6dsv320x_ahg_mode, "Normal|Low-Power|Self-Test|Wake-On-Motion"),
    TABLE(lsm6dsv320x_ahg_range, "32|64|128|256|320"),
    TABLE(h3lis331dl_ahg_mode, "Normal|Low-Power|Wake-On-Motion"),
    TABLE(h3lis331dl_ahg_range, "100|200|400"),
    TABLE(icm45686_t_range, "-40 - 85"),
    TABLE(icm45686_g_mode, "Normal|Self-Test"),
    TABLE(icm45686_g_range, "250|500|1000|2000|4000"),
    TABLE(icm45686_a_mode, "Normal|Low-Power|Self-Test|Wake-On-Motion"),
    TABLE(icm45686_a_range, "2|4|8|16|32"),
    TABLE(lsm6dsv320x_t_range, "-40 - 85"),
    TABLE(lsm6dsv320x_g_mode, "Normal|Self-Test"),
    TABLE(lsm6dsv320x_g_range, "250|500|1000|2000|4000"),
    TABLE(lsm6dsv320x_a_mode, "Normal|Low-Power|Self-Test|Wake-On-Motion"),
    TABLE(lsm6dsv320x_a_range, "2|4|8|16"),
    TABLE(lsm6dsr_t_range, "-40 - 85"),
    TABLE(lsm6dsr_g_mode, "Normal|Self-Test"),
    TABLE(lsm6dsr_g_range, "125|250|500|1000|2000|4000"),
    TABLE(lsm6dsr_a_mode, "Normal|Low-Power|Self-Test|Wake-On-Motion"),
    TABLE(lsm6dsr_a_range, "2|4|8|16"),
    TABLE(icm42605_t_range, "-40 - 85"),
    TABLE(icm42605_g_mode, "Normal|Self-Test"),
    TABLE(icm42605_g_range, "15.625|31.25|62.5|125|250|500|1000|2000"),
    TABLE(icm42605_a_mode, "Normal|Low-Power|Self-Test|Wake-On-Motion"),
    TABLE(icm42605_a_range, "2|4|8|16"),
    TABLE(mpu9250_t_range, "-40 - 85"),
    TABLE(mpu9250_g_mode, "Normal|Self-Test|Temp. Comp."),
    TABLE(mpu9250_g_range, "250|500|1000|2000"),
    TABLE(mpu9250_a_mode, "Normal|Low-Power|Self-Test|Wake-On-Motion"),
    TABLE(mpu9250_a_range, "2|4|8|16"),
    TABLE(lis3dh_rate,
          "0|0 (LP)|1|1 (LP)|10|10 (LP)|25|25 (LP)|50|50 (LP)|100|100 (L"
          "P)|200|200 (LP)|400|400 (LP)|Reserved|1600 (LP)|1250|5000 (LP)"),
    TABLE(lis3dh_range, "2|4|8|16"),
    TABLE(lis3lv02_rate, "40|160|640|2560"),
    TABLE(lis3lv02_range, "2|6"),
};

#undef TABLE

// Puts the bar before each entry except the first, so "2" and "6" give "2|6", and a count of 0
// gives an empty text.
std::string Joined(const wxString* entries, std::size_t count)
{
    std::string joined;
    for (std::size_t index = 0; index < count; ++index) {
        joined += (index == 0 ? "" : "|") + entries[index].ToStdString();
    }
    return joined;
}

TEST(SensorOptionTables, EveryTableHasItsTextsInOrder)
{
    std::size_t entries = 0;
    for (const TableCase& table : kTables) {
        EXPECT_EQ(Joined(table.entries, table.count), table.texts) << table.name;
        entries += table.count;
    }
    // The joined text cannot tell one entry "2|6" from the two entries "2" and "6", but the entry
    // total can. A new table needs its row above and both totals raised, here by one and below by
    // its length.
    EXPECT_EQ(std::size(kTables), 51u);
    EXPECT_EQ(entries, 200u);
}

TEST(SensorOptionTables, PositionsThePagesMapToRecordCodes)
{
    // Stops the test if the length is wrong, since the lines below read up to index 19 and would
    // run past a shorter table.
    ASSERT_EQ(std::size(lis3dh_rate), 20u);
    // Up to position 15 the rates come in pairs, the plain one at the even position and its
    // low-power twin after it, such as 10 at 4 and 10 (LP) at 5. From 16 on this pattern ends, so
    // these positions are checked one by one.
    EXPECT_EQ(lis3dh_rate[16], "Reserved");
    EXPECT_EQ(lis3dh_rate[17], "1600 (LP)");
    EXPECT_EQ(lis3dh_rate[19], "5000 (LP)");
    EXPECT_EQ(icm42605_g_range[0], "15.625");
    // Position + 1 is the transmit-type bit set: 5 = Bluetooth and radio.
    EXPECT_EQ(z3d_transmit_types[4], "Bluetooth, Radio");
    EXPECT_EQ(hmc5843_gain[7], "6.5");
    // With a single entry, position 0 is the only one that can be chosen.
    ASSERT_EQ(std::size(icm45686_t_range), 1u);
    EXPECT_EQ(icm45686_t_range[0], "-40 - 85");
}

}  // namespace
