// The scheduler console on the real library with a simulated gateway and
// its nodes 5, 7 and 9: each request's text form and bytes in the output,
// and the same bytes at the node.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data/Encoding.h"
#include "wx/devices/NodeDialogsSimFixture.h"
#include "wx/devices/SchedulerConsoleFixture.h"

namespace studio::test {
namespace {

// Fills in the scheduler console as a user would, presses Send and checks the request in the
// console's output and in the records of the simulated node. Driver is a short-lived wrapper
// around the frame's dialog, so choices and fields live in the dialog and carry over from one call
// to the next. Received looks only at records since the mark, so MarkSent has to come before Send.
// Expected bytes are written as hex dumps, turned into bytes by BytesOf for the search and
// compared as text with the output.
class SchedulerOnSim : public NodeDialogsOnSim {
protected:
    SchedulerDialog& Console() { return *frame->GetSchedulerDialog(true); }
    SchedulerConsoleDriver Driver() { return SchedulerConsoleDriver(&Console()); }
    // The records node `node` got since the mark whose bytes begin with
    // `start` and number `size`.
    std::vector<tavorin::sim::FlashRecord> Received(unsigned node, const std::vector<std::uint8_t>& start,
                                                    std::size_t size) const
    {
        std::vector<tavorin::sim::FlashRecord> found;
        const std::vector<tavorin::sim::FlashRecord> records = device->CommandRecords();
        for (std::size_t index = recordMark; index < records.size(); ++index) {
            const std::vector<std::uint8_t> bytes = records[index].request.GetBytes();
            // The size is compared first because equal reads as many bytes as start holds. Callers
            // pass a size no smaller than start, so it stays within the record.
            if (records[index].address == node && bytes.size() == size &&
                std::equal(start.begin(), start.end(), bytes.begin())) {
                found.push_back(records[index]);
            }
        }
        return found;
    }
};

// Takes the dump with its range and blanks: "[0,3) 03C601" gives the three bytes 03 C6 01.
std::vector<std::uint8_t> BytesOf(const std::string& dump)
{
    const std::vector<unsigned char> bytes = tavorin::utils::fromHex(wxString(dump).ToStdWstring());
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST_F(SchedulerOnSim, EachRequestGoesOutAsItsDumpSays)
{
    using Fill = std::function<void(const SchedulerConsoleDriver&)>;
    struct Case {
        const char* what;
        const char* radio;
        Fill fill;
        // The range is half open, so [0,14) stands for 14 bytes. A blank follows each full group
        // of four, also at the end, which is why dumps of 4, 8 or 20 bytes end in one.
        std::string dump;
        // The item's size when the dump shows its beginning only.
        std::size_t whole;
    };
    const Case cases[] = {
        {"get all", "m_radioButton10374", [](const SchedulerConsoleDriver&) {}, "[0,3) 03C601", 0},
        {"add timed event", "m_radioButton10372",
         [](const SchedulerConsoleDriver& d) {
             d.Pick("m_choice10304", 2);
             d.Type("m_textCtrl10308", "5");
             // 16909060 is 0x01020304 and the next value, 84281096, is 0x05060708. They appear in
             // the dump as 01 02 03 04 05 06 07 08, highest byte first, between the 05 and the 07
             // typed in the other fields.
             d.Type("m_textCtrl10312", "16909060");
             d.Type("m_textCtrl10316", "84281096");
             d.Type("m_textCtrl10320", "7");
         },
         "[0,14) 0EC60002 05010203 04050607 0807", 0},
        {"add channel", "m_radioButton9682",
         [](const SchedulerConsoleDriver& d) {
             d.Tick("m_checkBox9710", true);
             d.Type("m_textCtrl9714", "300");
             // 1000 is 0x03E8 and goes out as 00 00 03 E8; the 5 after it takes two bytes, 00 05.
             d.Type("m_textCtrl9718", "1000");
             d.Type("m_textCtrl9722", "5");
             // A negative number is accepted and goes out as FF FF.
             d.Type("m_textCtrl9843", "-1");
             // The name is sent as 61 62 with a zero byte after it, and the hex text of the last
             // field follows as the bytes 01 02.
             d.Type("m_textCtrl9728", "ab");
             d.Type("m_textCtrl9732", "0x0102");
         },
         "[0,20) 14C64000 112C0100 0003E800 05FFFF61 62000102 ", 0},
        {"add channel, long name", "m_radioButton9682",
         [](const SchedulerConsoleDriver& d) {
             d.Type("m_textCtrl9714", "0");
             // Apart from name and last field the item has 16 bytes, so 16 + 250 gives 266. That
             // no longer fits the first byte, which is 00 here; the bytes 01 07 hold 263, the size
             // less the first three bytes. In the short case above they are 00 11, that is 20 - 3
             // = 17.
             d.Type("m_textCtrl9728", wxString(250, 'a'));
             d.Type("m_textCtrl9732", "");
         },
         "[0,266) 00C64001 07", 266},
        {"TEDS mode", "m_radioButton9851",
         [](const SchedulerConsoleDriver& d) {
             d.Type("m_textCtrl9856", "3");
             d.Pick("m_choice9859", 1);
         },
         "[0,8) 08C7020E 08080001 ", 0},
        {"wake on radio", "m_radioButton9844", [](const SchedulerConsoleDriver& d) { d.Type("m_textCtrl9848", "3"); },
         "[0,4) 04C11003 ", 0},
        {"operating mode unset", "m_radioButton10384",
         [](const SchedulerConsoleDriver& d) { d.Pick("m_choice10407", wxNOT_FOUND); }, "[0,4) 04C10BFF ", 0},
        {"operating mode sleep", "m_radioButton10384",
         [](const SchedulerConsoleDriver& d) { d.Pick("m_choice10407", 2); }, "[0,4) 04C10B02 ", 0},
        // Last: the node is silent while it boots.
        {"reboot", "m_radioButton10382", [](const SchedulerConsoleDriver&) {}, "[0,3) 03C10A", 0},
    };
    Console().Show();
    // Picked once; the choice holds for all the cases below.
    ASSERT_TRUE(Driver().PickNode(5));
    for (const Case& given : cases) {
        SCOPED_TRACE(given.what);
        MarkSent();
        // Empties the output, so that this case's text stands at its very beginning for the
        // StartsWith check.
        Driver().Clear();
        Driver().Choose(given.radio);
        given.fill(Driver());
        Driver().Send();
        const std::vector<std::uint8_t> start = BytesOf(given.dump);
        // A complete dump gives the size itself; for a shortened one, whole supplies it.
        const std::size_t size = given.whole == 0 ? start.size() : given.whole;
        ASSERT_TRUE(StreamUntil([&] { return !Received(5, start, size).empty(); })) << Driver().Output().Left(300);
        const tavorin::TavorinCommands arrived = Received(5, start, size).front().request;
        const std::vector<unsigned char> bytes = arrived.GetBytes();
        const wxString dump(tavorin::utils::toHex(bytes, 0, bytes.size()));
        // A reply may follow at once.
        const wxString sending = "Sending: " + wxString(arrived.ToString()) + "\n    " + dump + "\n\n";
        EXPECT_TRUE(Driver().Output().StartsWith(sending)) << Driver().Output().Left(300) << "\n" << sending.Left(300);
        if (given.whole == 0) {
            EXPECT_EQ(dump, given.dump);
        } else {
            EXPECT_TRUE(dump.StartsWith(given.dump)) << dump.Left(40);
        }
    }
    // The last case left the reboot request chosen; this brings the channel fields back for the
    // picture.
    Driver().Choose("m_radioButton9682");
    SaveScreenshot(&Console(), "SchedulerDialog");
}

TEST_F(SchedulerOnSim, WithoutAPickedNodeTheRequestGoesToAll)
{
    SchedulerDialog& console = Console();
    const std::vector<unsigned> listed = console.GetNodeIDs();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), kSimGateway), 1);
    for (unsigned node : {5u, 7u, 9u}) {
        EXPECT_EQ(std::count(listed.begin(), listed.end(), node), 1) << node;
    }
    // Clears the selection, which the console takes as the broadcast address, 65535 in the
    // recorded call.
    Driver().Get<wxChoice>("m_choice10329")->SetSelection(wxNOT_FOUND);
    Driver().Choose("m_radioButton10374");
    MarkSent();
    Driver().Send();
    const std::vector<wxString> sends = SendCalls();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_TRUE(sends.front().Contains(", 65535)")) << sends.front();
    EXPECT_TRUE(StreamUntil([&] { return Received(5, {0x03, 0xC6, 0x01}, 3).size() == 1; }));
}

TEST_F(SchedulerOnSim, AChannelActionTooLongIsRefusedByTheLink)
{
    ASSERT_TRUE(Driver().PickNode(5));
    Driver().Choose("m_radioButton9682");
    // With the 16 other bytes the item would have 65539. Less the first three that is 65536, one
    // more than two bytes can count.
    Driver().Type("m_textCtrl9728", wxString(65523, 'a'));
    Driver().Type("m_textCtrl9732", "");
    MarkSent();
    Driver().Send();
    // The whole output is compared, so no "Sending:" text may come before the refusal.
    EXPECT_EQ(Driver().Output(), "Unable to send command to " + simPort + ".\n\n");
}

}  // namespace
}  // namespace studio::test
