// The simnode program's options: refused with a reason, or honoured by the
// device it runs, as seen through its terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/Strings.h"
#include "data/command/FlashCommands.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/RadioConfig.h"
#include "sim/test/SimTerminal.h"
#include "sim/test/SimTestSupport.h"
#include "support/TempDir.h"

namespace tavorin::sim::test {
namespace {

struct RefusedCase {
    std::vector<std::string> arguments;
    std::string reason;
};

// Runs the real program once for each case and expects exit code 2, the reason on its error output
// and no terminal link left behind.
TEST(SimNodeOptions, BadOptionsEndTheProgramWithTheirReason)
{
    const tavorin::test::TempDir dir;
    const std::string link = (dir.Path() / "tty").string();
    // Each row spoils one thing. For example, --pca is read as hexadecimal, so 1000000 is 2^24,
    // one more than 24 bits can hold, though as a decimal number it would fit. The row for
    // --drop-frames gives the two numbers as separate words instead of 5-10.
    const std::vector<RefusedCase> cases = {
        {{}, "--pty is required"},
        {{"--pty"}, "--pty: value missing"},
        {{"--pty", link, "--bogus"}, "unknown option --bogus"},
        {{"--pty", link, "--protocol", "5"}, "--protocol: 3 or 4"},
        {{"--pty", link, "--flash-block", "0"}, "--flash-block: at least 1"},
        {{"--pty", link, "--flash-file", "A.LOG"}, "--flash-file: <name>=<path> expected"},
        {{"--pty", link, "--flash-file", "A.LOG=" + link + ".absent"}, "--flash-file: cannot read"},
        {{"--pty", link, "--rrp-reply", "9=return:1"}, "--rrp-reply: type 1-6"},
        {{"--pty", link, "--boot-time", "-1"}, "--boot-time: seconds from 0 to a day"},
        {{"--pty", link, "--pca", "1000000"}, "--pca: 24 bits at most"},
        {{"--pty", link, "--drop-frames", "5", "10"}, "--drop-frames: <first>-<last> expected"},
        {{"--pty", link, "--logging", "5"}, "--logging: no --node 5"},
    };
    for (const auto& c : cases) {
        SimNodeProcess simnode(c.arguments);
        const std::string errors = simnode.Errors();
        EXPECT_EQ(2, simnode.Wait()) << c.reason;
        EXPECT_NE(std::string::npos, errors.find("simnode: " + c.reason)) << errors;
        // symlink_status looks at the link itself. A plain exists would follow it and miss a link
        // whose terminal is already gone.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link))) << c.reason;
    }
}

// Talks to the running program through its terminal. Samples may stream between the answers, so
// each wait filters the payloads with a test of its own and ignores the rest.
class SimNodeOptionsOnALine : public SimDeviceFixture {
protected:
    // Reads until `wanted` of the payloads that `keep` accepts came.
    template <class Keep>
    std::vector<std::vector<std::uint8_t>> Await(const TerminalEnd& end, std::size_t wanted, Keep keep)
    {
        std::vector<std::vector<std::uint8_t>> kept;
        end.ReadUntil(stream, [&] {
            // The whole stream is parsed anew each time more bytes come, since a frame may arrive
            // in pieces. The list is emptied first, or earlier payloads would be counted again.
            kept.clear();
            for (auto& payload : ParseFrames(stream).payloads) {
                if (keep(payload)) {
                    kept.push_back(std::move(payload));
                }
            }
            return kept.size() >= wanted;
        });
        // Drops everything read so far, so the next wait can't take an old answer for a new one.
        // It also means that requests have to be sent and awaited one after the other.
        stream.clear();
        return kept;
    }
    // The flash answers among the payloads (the node streams samples too).
    std::vector<std::shared_ptr<TavorinCommand>> FlashAnswers(const TerminalEnd& end, std::size_t wanted)
    {
        const auto flash = [](const std::vector<std::uint8_t>& payload) {
            // A payload that holds samples may not parse as a command. The exception then only
            // means that it isn't a flash answer.
            try {
                const TavorinCommands command(Items(payload));
                return command.GetGroup() == 2 && command.GetIsResponse();
            } catch (const std::exception&) {
                return false;
            }
        };
        std::vector<std::shared_ptr<TavorinCommand>> answers;
        for (const auto& payload : Await(end, wanted, flash)) {
            answers.push_back(TavorinCommands(Items(payload)).GetCommand());
        }
        return answers;
    }

    // Raw bytes read during the current wait, gathered across reads and emptied when the wait
    // ends.
    std::vector<std::uint8_t> stream;
};

TEST_F(SimNodeOptionsOnALine, FlashFileBlockVersionAndPcaAreHonoured)
{
    const tavorin::test::TempDir dir;
    const std::string link = (dir.Path() / "tty").string();
    const auto file = dir.Path() / "a.log";
    // At the block size of 100 given below, 250 bytes come as blocks of 100, 100 and 50.
    std::vector<std::uint8_t> bytes(250);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        bytes[k] = static_cast<std::uint8_t>(k * 7 + 1);
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program is started to read it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const std::string config = utils::wstr2str(DefaultSampling().ToString());
    SimNodeProcess simnode({"--pty", link, "--node", "5", config, "--flash-file", "A.LOG=" + file.string(),
                            "--flash-block", "100", "--version", "2.5.7", "--pca", "123456"});
    // The program prints the link's path as its first line. Waiting for it makes sure the link is
    // there before the terminal is opened.
    ASSERT_EQ(link + "\n", simnode.FirstLine());
    const TerminalEnd end(link);
    ASSERT_TRUE(end.IsOpen());

    end.Write(ServiceFrame(5, SERVICE_DEVICE, 3));
    const auto versions = Await(end, 1, [](const std::vector<std::uint8_t>& payload) {
        auto headers = std::make_shared<HeaderMap>();
        GeneralProtocolHeader::parse(nullptr, payload, 0, static_cast<unsigned>(payload.size()), headers);
        // The version answer is told from streamed samples by its SACP header.
        return headers->count(SACP) != 0;
    });
    ASSERT_EQ(1u, versions.size());
    FirmwareIdentity firmware;
    firmware.version = {2, 5, 7};
    // The option's digits are hexadecimal: 123456 means 0x123456.
    firmware.pcaNumber = 0x123456;
    const auto expected = NodeIdentity::Firmware(firmware, 5).version;
    // Compares from the end, past the headers that stand in front of the version bytes in the
    // payload.
    EXPECT_TRUE(std::equal(expected.rbegin(), expected.rend(), versions[0].rbegin()));

    auto open = std::make_shared<FlashOpenRequest>();
    open->filename = L"A.LOG";
    end.Write(CommandFrame(5, open));
    const auto opened = FlashAnswers(end, 1);
    ASSERT_EQ(1u, opened.size());
    EXPECT_TRUE(dynamic_cast<const FlashOpenResponse&>(*opened[0]).result);

    auto read = std::make_shared<FlashReadRequest>();
    read->readSize = SimStorage::WholeFile;
    end.Write(CommandFrame(5, read));
    const auto blocks = FlashAnswers(end, 3);
    // Fatal, because each block is then checked against the part of the file its index stands for:
    // block 2 starts at 200 and has the remaining 50 bytes.
    ASSERT_EQ(3u, blocks.size());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const auto& block = dynamic_cast<const FlashReadResponse&>(*blocks[k]);
        EXPECT_EQ(k * 100, block.filePointer) << k;
        const std::size_t size = k < 2 ? 100 : 50;
        ASSERT_EQ(size, block.rawdata.size()) << k;
        EXPECT_TRUE(std::equal(block.rawdata.begin(), block.rawdata.end(), bytes.begin() + k * 100)) << k;
    }
    // Ended on request, the program must exit with 0, unlike the 2 of a refused option.
    EXPECT_EQ(0, simnode.Terminate());
}

// The program scales motion words by the sensors' range records and times
// frames by the radio record: a motion node tells them, its own where given.
TEST_F(SimNodeOptionsOnALine, MotionNodesTellDefaultRadioAndRangesUnlessTheirConfigurationHasThem)
{
    const tavorin::test::TempDir dir;
    const std::string link = (dir.Path() / "tty").string();
    TavorinConfig own = DefaultSampling();
    auto radio = std::make_shared<RadioConfig>();
    // Given to node 6 only, so that its answer can be told from the default radio record expected
    // of node 5.
    radio->nSlots = 12;
    own.AddConfig(radio);
    SimNodeProcess simnode({"--pty", link, "--motion", "--node", "5", utils::wstr2str(DefaultSampling().ToString()),
                            "--node", "6", utils::wstr2str(own.ToString())});
    ASSERT_EQ(link + "\n", simnode.FirstLine());
    const TerminalEnd end(link);
    ASSERT_TRUE(end.IsOpen());

    TavorinConfig request;
    // Asks for the four records in one message; node 5 was started with none of them in its
    // configuration and node 6 with only the radio.
    request.SetIsRequest(true);
    for (const ConfigType kind : {CONFIG_RADIO, CONFIG_ACCEL, CONFIG_COMPASS, CONFIG_GYRO}) {
        request.AddConfig(kind, -1, AXIS_CONFIGURATION);
    }
    const auto answerOf = [&](unsigned node) {
        end.Write(HostFrame(node, std::make_shared<DataProtocolHeader>(QDP, 0), request.GetBytes()));
        // Samples stream beside the answer: only a configuration item is taken.
        const auto answers = Await(end, 1, [](const std::vector<std::uint8_t>& payload) {
            // Behind its length byte, a configuration item's first byte is 0x80-0xBF.
            const auto items = Items(payload);
            return items.size() > 1 && items[1] >= 0x80 && items[1] < 0xC0;
        });
        // Without an answer this gives an empty configuration, which fails the caller's check for
        // the radio record instead of indexing an empty list.
        return answers.empty() ? TavorinConfig() : TavorinConfig(Items(answers[0]), 5);
    };
    // The expected defaults come from the library's own records and not from numbers written here,
    // so the test follows them when they change.
    const RadioConfig defaultRadio(std::wstring(L"RadioConfig"));
    const TavorinConfig first = answerOf(5);
    ASSERT_TRUE(first.HasConfig(CONFIG_RADIO));
    EXPECT_EQ(defaultRadio.ToString(), first.GetRadioConfig().ToString());
    EXPECT_EQ(AccelConfig(std::wstring(L"AccelConfig")).ToString(), first.GetAccelConfig().ToString());
    EXPECT_TRUE(first.HasConfig(CONFIG_COMPASS));
    EXPECT_TRUE(first.HasConfig(CONFIG_GYRO));
    const TavorinConfig second = answerOf(6);
    ASSERT_TRUE(second.HasConfig(CONFIG_RADIO));
    EXPECT_EQ(12u, second.GetRadioConfig().nSlots) << "its own radio record kept";
    // Having its own radio record must not keep node 6 from getting the default ranges.
    EXPECT_TRUE(second.HasConfig(CONFIG_ACCEL));
    EXPECT_EQ(0, simnode.Terminate());
}

}  // namespace
}  // namespace tavorin::sim::test
