/*
 * Checks the byte and text forms of the common I/O descriptor base and of its gateway sync
 * setting. The byte tests read raw bytes into an object, check its fields and write it back, so
 * bits that the object does not hold show up as differences between input and output. The text
 * tests build objects from option strings and compare the printed text, the bytes or the start of
 * the error message.
 */
#include "data/config/IOCommonDescriptor.h"

#include <boost/program_options.hpp>

#include "PayloadTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;
using Sync = IOCommonDescriptorKorGWSync;

TEST(IOCommonDescriptor, Lengths)
{
    // Id 0 is the gateway setting, with three bytes after its id. The other ids tried here have no
    // layout of their own and count as the id byte alone.
    const struct {
        std::uint32_t id;
        int length;
    } cases[] = {{0, 4}, {1, 1}, {5, 1}, {127, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(IOCommonDescriptor(static_cast<IOCommonModeID>(c.id)).GetDescrLength(), c.length) << c.id;
    }
    // The reader drops the common mark; without bytes the id stays 1.
    EXPECT_EQ(test::readEntry<IOCommonDescriptor>({0x85}).GetCommonModeID(), IOCommonModeID{5});
    test::LogCapture log(0);
    EXPECT_EQ(test::readEntry<IOCommonDescriptor>({}).GetCommonModeID(), IOCommonModeID{1});
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"_ioLength=0 < 1"});
}

TEST(IOCommonDescriptor, GatewaySettingBytes)
{
    // 0xA3 is 1010 0011: the top three bits give revision 5 and the low five give reserved 3. Of
    // the third byte only bit 0 is kept, so 0xFF comes back as 0x01, and the fourth byte is
    // written as 0. The leading 0x80 comes back as 0x00 because the common mark belongs to the
    // enclosing entry, not to this object.
    const struct {
        Bytes bytes;
        unsigned revision;
        unsigned reserved;
        bool select6v6;
        Bytes written;
    } cases[] = {
        {{0x80, 0x00, 0x00, 0x00}, 0, 0, false, {0x00, 0x00, 0x00, 0x00}},
        {{0x80, 0xA3, 0x01, 0x00}, 5, 3, true, {0x00, 0xA3, 0x01, 0x00}},
        {{0x80, 0xFF, 0xFF, 0xFF}, 7, 31, true, {0x00, 0xFF, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        const Sync setting = test::readEntry<Sync>(c.bytes);
        EXPECT_EQ(setting.syncRev, c.revision);
        EXPECT_EQ(setting.syncReserved, c.reserved);
        EXPECT_EQ(setting.select6v6Over5v, c.select6v6);
        EXPECT_EQ(test::bytesOf(setting), c.written);
    }
    EXPECT_EQ(test::bytesOf(Sync()), (Bytes{0x00, 0x00, 0x00, 0x00}));

    // Any other length keeps the defaults.
    for (const Bytes& wrong : {Bytes{0x80, 0xA3, 0x01, 0x00, 0x00}, Bytes{0x80}, Bytes{}}) {
        test::LogCapture log(0);
        const Sync setting = test::readEntry<Sync>(wrong);
        EXPECT_EQ(setting.syncRev, 0);
        EXPECT_FALSE(setting.select6v6Over5v);
        // The same message serves input that is too long and input that is too short, with the
        // received size first.
        EXPECT_TRUE(test::logged(log, "_descrLength != descrLength: " + std::to_string(wrong.size()) + " < 4"));
    }
}

TEST(IOCommonDescriptor, GatewaySettingText)
{
    Sync setting;
    setting.syncRev = 5;
    setting.syncReserved = 3;
    setting.select6v6Over5v = true;
    EXPECT_EQ(narrow(setting.ToString()),
              "IOCommonDescriptorKorGWSync --commonID=0 --syncRev=5 --syncReserved=3 --select6v6Over5v=true");
    EXPECT_EQ(Sync(setting.ToString()).ToString(), setting.ToString());

    // A revision beyond its 3 bits loses the high ones on the wire.
    const Sync wide(L"IOCommonDescriptorKorGWSync --syncRev=9");
    // 9 is 1001 in binary. Its low three bits, 001, sit at the top of the byte and give 0x20.
    EXPECT_EQ(test::bytesOf(wide)[1], 0x20);
    EXPECT_EQ(test::readEntry<Sync>(test::bytesOf(wide)).syncRev, 1);

    // The text's id defaults to 0; a foreign one is replaced.
    EXPECT_EQ(IOCommonDescriptor(L"IOCommonDescriptor").GetCommonModeID(), IOCommonModeID::KorGWSync);
    {
        test::LogCapture log(-1);
        const Sync foreign(L"IOCommonDescriptorKorGWSync --commonID=3 --select6v6Over5v=true");
        EXPECT_EQ(foreign.GetCommonModeID(), IOCommonModeID::KorGWSync);
        EXPECT_EQ(test::bytesOf(foreign), (Bytes{0x00, 0x00, 0x01, 0x00}));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"IOCommonDescriptorKorGWSync commonID=3 is not its own, kept 0"});
    }

    test::LogCapture log(-1);
    // A bad id fails in the base class's parser and a bad revision in the derived one, so the
    // prefix tells which class rejected the text. rfind with position 0 tests for a prefix.
    EXPECT_EQ(test::errorOf([] { Sync(L"S --commonID=x"); }).rfind("IOCommonDescriptor exception: ", 0), 0u);
    EXPECT_EQ(test::errorOf([] { Sync(L"S --syncRev=x"); }).rfind("IOCommonDescriptorKorGWSync exception: ", 0), 0u);
    std::ostringstream printed;
    printed << Sync::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("IOCommonDescriptorKorGWSync Options:", 0), 0u);
    EXPECT_NE(printed.str().find("--commonID"), std::string::npos);
}

}  // namespace
}  // namespace tavorin
