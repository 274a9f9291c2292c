// The remote console as a forwarding peer meets it: replies to typed lines,
// the device and node it selects, the forwarding switches, the debug level,
// further endpoints, and lines too long to run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include "RemoteConsoleSupport.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/RemoteIOCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/RadioConfig.h"
#include "dll/DebugLog.h"
#include "io/ConnectionHandler.h"
#include "io/network/StreamReader.h"
#include "support/LogCapture.h"
#include "support/RecordingConsoleLibrary.h"

namespace tavorin {
namespace {

using test::countStartingWith;
using test::kMarkerReply;
using test::LogCapture;
using test::Peer;
using test::ReadUntilMarker;
using test::Reply;
using test::StartsWith;

// Compared byte for byte, down to the two spaces before "debug" and the blank line that ends it.
// The test of overlong lines uses it too, as the sign that a line was run.
const std::string kHelpReply =
    "Available commands (use \"help\", \"help <command>\" for more help):\n"
    " open close use start stop get set default help cmd  debug tcp-start tcp-stop\n\n";

// Adds nothing to its base. Each test gets a new endpoint on a port of its own, so the ids given
// to Connect() start at 0 again and follow the order of connecting.
class ConsoleRepliesTest : public test::RemoteConsoleTest {};

TEST_F(ConsoleRepliesTest, RepliesOfAFreshConsole)
{
    const std::string noArguments = "Commands \"get\" and \"default\" do not support arguments\n";
    // The rows run in order through one peer's console, and none of them selects a device. The
    // bare "use" row depends on that: with a device selected it is accepted and answers nothing.
    // Names match by case ("Help" does nothing), blanks before a command are skipped, and "help\r"
    // goes out ending in "\r\n" yet gives one reply.
    const struct {
        std::string line;
        std::string reply;
    } cases[] = {
        {"help", kHelpReply},
        {"help start",
         "start <type> [<SamplingType>] for starting/stopping messages of a certain type\n"
         " type can be: state, config, command, progress or samples\n"
         " SamplingType can be:  none all inertial ADC activity INE+ADC\n\n"},
        {"help tcp-stop",
         "tcp-stop <port> [<hostname>] for stopping TCP connection, when hostname is omitted a local TCP server is "
         "stopped\n\n"},
        {"help foo", "Unknown command=\"foo\", use help without argument to see available ones\n\n"},
        {" \thelp debug", "debug <level> for changing debug level to stdout\n\n"},
        {"use", "Please add device to use as argument\n\n"},
        {"get radio extra", noArguments},
        {"default radio extra", noArguments},
        {"frobnicate", ""},
        {"Help", ""},
        {"", ""},
        {" \t ", ""},
        {"help\r", kHelpReply},
    };
    const auto peer = Connect(0);
    // The marker every other reply is read up to.
    peer->Write(test::kMarkerLine + "\n");
    // Read by size because the marker reply is two lines, the text and a blank one. If this fails,
    // no result of Reply() below means anything.
    EXPECT_EQ(peer->ReadBytes(kMarkerReply.size()), kMarkerReply);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        // The marker line is sent right behind the row's line, so an empty expected reply means
        // that nothing at all came before the marker's reply, without waiting for a timeout.
        EXPECT_EQ(Reply(*peer, row.line), row.reply);
    }
}

TEST_F(ConsoleRepliesTest, HelpListsConfigurationsCommandsAndUseOptions)
{
    const auto peer = Connect(0);
    std::string names;
    // Kinds 0 to 22 give 23 names, in the order of their numbers and each with a space before it.
    // The comparison below is exact, so a further kind shown by the help needs a higher bound
    // here.
    for (unsigned kind = 0; kind <= 22; ++kind) {
        names += " " + utils::wstr2str(TavorinConfig::GetName(static_cast<ConfigType>(kind)));
    }
    EXPECT_EQ(Reply(*peer, "help get"),
              "get <config> or set <config> for getting/setting configuration\n"
              " default <config> for resetting configuration to default\n"
              " Available configurations (use \"get/set/default <config> -h\" for additional help):\n" +
                  names + "\n\n");

    const std::string commands = Reply(*peer, "help cmd");
    EXPECT_TRUE(StartsWith(commands, "Available Tavorin commands (use \"cmd <command> -h\" for help):\n"));
    // One name for each group, at a high number in its list, shows that the listing runs that far.
    // The headings are sought with the line break before them, so they must start a line.
    const struct {
        const char* heading;
        std::wstring last;
    } groups[] = {
        {"\nService Commands:", ServiceCommand::GetName(static_cast<ServiceCommands>(16))},
        {"\nFlash commands:", FlashCommand::GetName(static_cast<FlashCommands>(13))},
        {"\nLogging commands:", LoggingCommand::GetName(static_cast<LoggingCommands>(8))},
        {"\nRemoteIO commands:", RemoteIOCommand::GetName(4)},
    };
    for (const auto& group : groups) {
        EXPECT_NE(commands.find(group.heading), std::string::npos) << group.heading;
        // An empty name would turn the next search into one for a single space, which the text
        // contains anyway, and the check would pass for nothing.
        EXPECT_FALSE(group.last.empty());
        EXPECT_NE(commands.find(" " + utils::wstr2str(group.last)), std::string::npos) << group.heading;
    }
    // The space after the name keeps a longer name that merely begins the same way from matching.
    EXPECT_NE(commands.find(" " + utils::wstr2str(ServiceCommand::GetName(static_cast<ServiceCommands>(1))) + " "),
              std::string::npos);
    EXPECT_EQ(commands.substr(commands.size() - 2), "\n\n");

    const std::string use = Reply(*peer, "help use");
    EXPECT_TRUE(StartsWith(use, "use <serial> for using specific serial connection for next commands/configurations\n"
                                "Allowed usage options:\n"))
        << use;
    // Pieces of the option table rather than its whole text, so that column widths may change. No
    // device is selected yet; 65535 is the node used when none is given.
    for (const char* option : {"-h [ --help ]", "produce help message", "-s [ --show ]", "-d [ --device ] arg ",
                               "--nodeID arg (=65535)"}) {
        EXPECT_NE(use.find(option), std::string::npos) << option << " in " << use;
    }
    // Selecting a device changes the help itself: the option's default is taken from this peer's
    // current selection, as the next reply shows.
    EXPECT_EQ(Reply(*peer, "use /dev/q"), "");
    EXPECT_NE(Reply(*peer, "help use").find("-d [ --device ] arg (=/dev/q)"), std::string::npos)
        << "the current device is the default";
}

TEST_F(ConsoleRepliesTest, UseSelectsDeviceAndNode)
{
    const auto peer = Connect(0);
    EXPECT_EQ(Reply(*peer, "use --device=/dev/ttyUSB1 --nodeID=3"), "");
    EXPECT_EQ(Reply(*peer, "use -s"), "Current serial=/dev/ttyUSB1\nCurrent nodeID=3\n\n");
    // The device survives a bare "use", but the node does not: it goes from 3 back to 65535, as
    // the next line shows. A caller who wants to keep the node has to name it again.
    EXPECT_EQ(Reply(*peer, "use"), "") << "keeps the device";
    EXPECT_EQ(Reply(*peer, "use -s"), "Current serial=/dev/ttyUSB1\nCurrent nodeID=65535\n\n");
    EXPECT_EQ(Reply(*peer, "use /dev/ttyUSB2 --nodeID=4"), "") << "a first argument without '-' is the device";
    EXPECT_EQ(Reply(*peer, "use --show"), "Current serial=/dev/ttyUSB2\nCurrent nodeID=4\n\n");

    LogCapture log(0);
    // The value is not a number, so parsing fails. Device and node must both stay as they were,
    // not just the one that was mistyped, which the last check of this test reads back.
    const std::string refused = Reply(*peer, "use --nodeID=x");
    EXPECT_TRUE(StartsWith(refused, "UseSettings exception: ")) << refused;
    // The first line feed is also the last character, so the reply is exactly one line. The check
    // before it rules out an empty reply.
    EXPECT_EQ(refused.find('\n'), refused.size() - 1) << refused;
    EXPECT_EQ(countStartingWith(log.Texts(), "UseSettings exception: "), 1u);
    EXPECT_EQ(Reply(*peer, "use -s"), "Current serial=/dev/ttyUSB2\nCurrent nodeID=4\n\n") << "nothing changed";
}

// Replies reach the peer that typed and every peer whose selection is empty
// or the same device; each peer keeps its own device and node.
TEST_F(ConsoleRepliesTest, PeersKeepTheirOwnSelection)
{
    const auto first = Connect(0);
    const auto second = Connect(1);
    const auto watching = Connect(2);
    EXPECT_EQ(Reply(*first, "use /dev/a --nodeID=1"), "");
    // This read also keeps the peers in step. The first peer's marker reply was delivered here
    // too, and left unread it would end the second peer's next Reply() too early, shifting each
    // later answer by one.
    EXPECT_EQ(ReadUntilMarker(*second), "") << "first's marker came while second had chosen nothing";
    EXPECT_EQ(Reply(*second, "use /dev/b --nodeID=2"), "");
    // From here on the two have different devices, so neither sees the other's replies or markers
    // and Reply() needs no reads in between.
    EXPECT_EQ(Reply(*first, "use -s"), "Current serial=/dev/a\nCurrent nodeID=1\n\n");
    EXPECT_EQ(Reply(*second, "use -s"), "Current serial=/dev/b\nCurrent nodeID=2\n\n");

    // The unselected peer got the replies (and the markers) of both.
    EXPECT_EQ(ReadUntilMarker(*watching), "") << "first's use";
    EXPECT_EQ(ReadUntilMarker(*watching), "") << "second's use";
    EXPECT_EQ(ReadUntilMarker(*watching), "Current serial=/dev/a\nCurrent nodeID=1\n\n");
    EXPECT_EQ(ReadUntilMarker(*watching), "Current serial=/dev/b\nCurrent nodeID=2\n\n");
    // Its own selection is still empty although it has seen the others' replies: watching a
    // device's lines does not select it.
    EXPECT_EQ(Reply(*watching, "use -s"), "Current serial=\nCurrent nodeID=65535\n\n");

    // Forwarded lines follow the same selection.
    endpoint->StatusUpdate(L"/dev/b", true, L"");
    // Sent in the order b, a. The first peer must get a without b before it, and the unselected
    // one must get both in the order sent.
    endpoint->StatusUpdate(L"/dev/a", true, L"");
    EXPECT_EQ(first->ReadLine(), "/dev/a:state=open,feedback=\n");
    EXPECT_EQ(second->ReadLine(), "/dev/b:state=open,feedback=\n");
    EXPECT_EQ(watching->ReadLine(), "/dev/b:state=open,feedback=\n");
    EXPECT_EQ(watching->ReadLine(), "/dev/a:state=open,feedback=\n");
}

// A write to a peer that does not read stays in flight, and the console's
// next reply waits behind it; a line of a link the peer did not select,
// coming meanwhile, must not take the waiting reply away with it.
TEST_F(ConsoleRepliesTest, AReplyWaitingBehindAWriteOutlivesAnotherLinksLine)
{
    Peer peer(port, 4096);
    ASSERT_TRUE(HasPeer(*endpoint, 0));
    EXPECT_EQ(Reply(peer, "use /dev/a"), "");
    const auto stream = SlowSending(*endpoint, 0);
    ASSERT_TRUE(stream);
    // Long enough that the write cannot finish while the peer reads nothing. If it did finish, the
    // reply would go straight out and the test would show nothing, hence the isWriting() checks
    // before and after the other lines are sent.
    const std::string filling(60000, 'f');
    endpoint->StatusUpdate(L"/dev/a", true, utils::str2wstr(filling));
    ASSERT_TRUE(test::WaitUntil([&] { return stream->isWriting(); }));
    // The console runs its lines on the Network thread.
    const auto console = endpoint->GetReader(0);
    // The order of the next steps is the point of the test: the reply is made while the long line
    // is in flight, then comes the line for the device not selected, then the end line that marks
    // where to stop reading.
    boost::asio::post(test::Network(), [console] { console->ParseLine(utils::str2wstr(test::kMarkerLine)); });
    RunOn(test::Network());
    endpoint->StatusUpdate(L"/dev/b", true, L"not selected");
    endpoint->StatusUpdate(L"/dev/a", true, L"end");
    RunOn(test::Network());
    ASSERT_TRUE(stream->isWriting()) << "the reply did not wait";

    EXPECT_EQ(peer.ReadLine(), "/dev/a:state=open,feedback=" + filling + "\n");
    const std::string end = "/dev/a:state=open,feedback=end\n";
    std::string between;
    // Gathers whatever lies between the long line and the end line. A blank line arrives as "\n",
    // not as an empty string, so the marker's second line does not stop the loop; an empty string
    // means nothing more came, and ends it instead of hanging.
    for (std::string line = peer.ReadLine(); line != end && !line.empty(); line = peer.ReadLine()) {
        between += line;
    }
    // Exact on purpose: a lost reply would leave this empty, and a line of /dev/b let through
    // would show up in it.
    EXPECT_EQ(between, kMarkerReply);
}

TEST_F(ConsoleRepliesTest, StartAndStopSwitchTheEndpointsFilter)
{
    const auto peer = Connect(0);
    // The steps build on each other, so each row gives the filter after all rows so far: "stop
    // state" leaves progress on because "start progress" ran before it. Without a sampling type
    // "start samples" means all, two spellings give SAMPLING_INERTIAL_ADC, and an unknown type
    // changes nothing.
    const struct {
        const char* line;
        SamplingType samples;
        bool state;
        bool progress;
    } steps[] = {
        {"start samples", SAMPLING_ALL, true, false},
        {"start samples INE+ADC", SAMPLING_INERTIAL_ADC, true, false},
        {"start samples inertial+ADC", SAMPLING_INERTIAL_ADC, true, false},
        {"start samples ADC", SAMPLING_ADC, true, false},
        {"stop samples", SAMPLING_NONE, true, false},
        {"start progress", SAMPLING_NONE, true, true},
        {"stop state", SAMPLING_NONE, false, true},
        {"start nothing", SAMPLING_NONE, false, true},
        {"stop progress", SAMPLING_NONE, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        EXPECT_EQ(Reply(*peer, step.line), "");
        // Read from the endpoint, not from the peer's console: the switches belong to the endpoint
        // that the peers share, unlike the device and node. Reply() has returned, so the line has
        // already been run.
        const StreamFilter filter = endpoint->GetFilter();
        EXPECT_EQ(filter.forwardSamples, step.samples);
        EXPECT_EQ(filter.forwardState, step.state);
        EXPECT_EQ(filter.forwardProgress, step.progress);
        EXPECT_TRUE(filter.forwardConfig);
        EXPECT_TRUE(filter.forwardCommand);
    }
    // Kept out of the table because its loop expects config and command to be on at each step.
    EXPECT_EQ(Reply(*peer, "stop config"), "");
    EXPECT_EQ(Reply(*peer, "stop command"), "");
    EXPECT_FALSE(endpoint->GetFilter().forwardConfig);
    EXPECT_FALSE(endpoint->GetFilter().forwardCommand);
}

TEST_F(ConsoleRepliesTest, DebugSetsTheLevel)
{
    const auto peer = Connect(0);
    LogCapture log(1);
    // The number is read as far as it goes: "12abc" gives 12 and "x", with no digits, gives 0
    // rather than an error.
    const struct {
        const char* line;
        int level;
    } cases[] = {{"debug 3", 3}, {"debug -1", -1}, {"debug x", 0}, {"debug 12abc", 12}, {"debug -2", -2}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(Reply(*peer, row.line), "");
        EXPECT_EQ(debug::GetLevel(), row.level);
    }
    // The capture may hold other lines as well, so the reports are picked out first and then
    // compared as a whole, order included.
    std::vector<std::string> reports;
    for (const auto& text : log.Texts()) {
        if (StartsWith(text, "Setting debug level to ")) {
            reports.push_back(text);
        }
    }
    // Negative levels write no line of their own.
    EXPECT_EQ(reports, (std::vector<std::string>{"Setting debug level to 3", "Setting debug level to 0",
                                                 "Setting debug level to 12"}));
}

TEST_F(ConsoleRepliesTest, CommandsAndConfigurationsThatCannotBeWritten)
{
    const auto peer = Connect(0);
    // Fails while the options are parsed, so the text carries the exception. The serial port is
    // empty because this peer has selected none.
    const std::string bad = Reply(*peer, "cmd x --group=abc");
    EXPECT_TRUE(StartsWith(bad, "Writing command to serial port=\"\" failed, exception=TavorinCommands exception: "))
        << bad;
    EXPECT_EQ(bad.find('\n'), bad.size() - 1) << bad;

    // This command is well formed and gets past parsing; it fails because there is no link to
    // write to, and the reply then has no exception part.
    const TavorinCommands envelope(std::make_shared<ServiceSetOperatingModeRequest>(ServiceOperatingModeStandby));
    EXPECT_EQ(Reply(*peer, "cmd x " + utils::wstr2str(envelope.ToString())),
              "Writing command to serial port=\"\" failed\n");

    EXPECT_EQ(Reply(*peer, "use /dev/nolink"), "");
    TavorinConfig configuration;
    configuration.AddConfig(std::make_shared<RadioConfig>());
    LogCapture log(0);
    EXPECT_EQ(Reply(*peer, "set x " + utils::wstr2str(configuration.ToString())),
              "Writing configuration to serial port=\"/dev/nolink\" failed\n");
    // The failure is told twice, to the peer and in the log, but only once in each.
    EXPECT_EQ(countStartingWith(log.Texts(), "Writing configuration to serial port=\"/dev/nolink\" failed"), 1u);
}

TEST_F(ConsoleRepliesTest, TcpStartAndStopFurtherEndpoints)
{
    const auto peer = Connect(0);
    // The options start with a space because TcpStart() appends them directly to the port number.
    const auto started = TcpStart(*peer, " --forwardSamples=1");
    ASSERT_TRUE(started);
    const unsigned short second = started->ListeningPort();
    EXPECT_EQ(started->GetFilter().forwardSamples, SAMPLING_ALL);
    EXPECT_TRUE(ConnectionHandler::HasDefaultListener(started)) << "registered for every link";
    {
        // In a block of its own so that the peer is gone before the endpoint is stopped.
        Peer listening(second);
        ASSERT_TRUE(HasPeer(*started, 0));
        Sample sample;
        sample.timestampValid = true;
        sample.timestamp = 1.5;
        // Hands the endpoint a sample directly, as if from a link named "src", so that no real
        // link is needed. The forwarded text starts with that name and the timestamp 1.5.
        started->Received(L"src", 1, nullptr, nullptr, std::make_shared<std::vector<Sample>>(1, sample));
        EXPECT_TRUE(StartsWith(listening.ReadLine(), "sample:src:1.5,"));
    }
    EXPECT_EQ(Reply(*peer, "tcp-stop " + std::to_string(second)), "");
    EXPECT_FALSE(SocketHandler::FindSocket(L"", second));
    ConnectionRemoveListener(started, L"");

    const std::string refused = Reply(*peer, "tcp-start --port=abc");
    // Needed before the next check: for an empty reply size() - 1 wraps round to npos, which is
    // also what find() returns, so that check alone would pass.
    EXPECT_FALSE(refused.empty());
    EXPECT_EQ(refused.find('\n'), refused.size() - 1) << refused;
    // Its low 16 bits would be port 0, a random port.
    const std::string outOfRange = Reply(*peer, "tcp-start --port=65536");
    EXPECT_NE(outOfRange.find("65536 out of range[0,65535]"), std::string::npos) << outOfRange;
    EXPECT_FALSE(SocketHandler::FindSocket(L"", 65536));

    // A client endpoint, to a port the test holds open.
    boost::asio::io_context context;
    // Port 0 lets the system pick a free one, read back below. No accept() is called: a listening
    // socket is enough for the client to connect to.
    boost::asio::ip::tcp::acceptor remote(context, {boost::asio::ip::address_v4::loopback(), 0});
    const std::string third = std::to_string(remote.local_endpoint().port());
    EXPECT_EQ(Reply(*peer, "tcp-start --hostname=127.0.0.1 --port=" + third), "");
    const SocketSettings client(L"127.0.0.1", remote.local_endpoint().port(), MESSAGE_TEXT, 0);
    ASSERT_TRUE(SocketHandler::FindSocket(client.hostname, client.port));
    // Fetched while the registry still lists the endpoint. After tcp-stop it can no longer be
    // found there, and the pointer is needed to remove the listener at the end.
    const auto connecting = SocketHandler::UpdateSocket(client, StreamFilter());
    EXPECT_EQ(Reply(*peer, "tcp-stop " + third + " 127.0.0.1"), "");
    EXPECT_FALSE(SocketHandler::FindSocket(client.hostname, client.port));
    ConnectionRemoveListener(connecting, L"");
}

TEST_F(ConsoleRepliesTest, AnOverlongLineIsDroppedWholeUpToItsEnd)
{
    const auto peer = Connect(0);
    const std::string dropped = "StreamReader: line too long, dropped up to its end";
    // Nothing listens on this port, so an endpoint found on it later can only mean that the tail
    // of the overlong line was run as a command.
    const unsigned short port = test::FreePort();
    const std::string start = "tcp-start --port=" + std::to_string(port);
    // Either character must end the dropping, or the line typed next would be lost with the
    // overlong one.
    for (const std::string& end : {std::string("\n"), std::string("\r")}) {
        SCOPED_TRACE(end == "\n" ? "line feed" : "carriage return");
        LogCapture log(0);
        // The command arrives in later reads than the overlong start.
        peer->Write(std::string(StreamReader::kMaxLine, 'A'));
        // Blanks worth three reads come before the command, so the console has to remember over
        // several reads that it is dropping. Blanks before a command are skipped, so if it forgot,
        // this tail would be a valid tcp-start line.
        peer->Write(std::string(3 * StreamReader::kReadSize, ' ') + start + end);
        EXPECT_EQ(Reply(*peer, "help"), kHelpReply) << "the next line runs";
        EXPECT_FALSE(SocketHandler::FindSocket(L"", port)) << "the tail of the overlong line ran";
        EXPECT_EQ(countStartingWith(log.Texts(), dropped), 1u);
    }
    LogCapture log(0);
    // kMaxLine - 5 blanks and the 4 letters of "help" make kMaxLine - 1 characters before the line
    // feed.
    EXPECT_EQ(Reply(*peer, std::string(StreamReader::kMaxLine - 5, ' ') + "help"), kHelpReply)
        << "a line just below the limit is kept whole";
    EXPECT_EQ(countStartingWith(log.Texts(), dropped), 0u);
}

// What each command hands the library, recorded instead of done.
class ConsoleLibraryCallsTest : public test::IOContextTest {};

TEST_F(ConsoleLibraryCallsTest, CommandsCallTheLibrary)
{
    const auto library = std::make_shared<test::RecordingConsoleLibrary>();
    // With no endpoint behind it, the console has only the library to act on. ParseLine() is
    // called on the test's own thread and has made its calls when it returns, so they can be
    // compared at once.
    const auto console = std::make_shared<StreamReader>(nullptr, nullptr, L"", library);
    TavorinConfig radio;
    radio.AddConfig(std::make_shared<RadioConfig>());
    const std::wstring radioText = radio.ToString();
    const TavorinCommands envelope(std::make_shared<ServiceSetOperatingModeRequest>(ServiceOperatingModeStandby));
    // Turns bytes into text, because the library records each call as one string.
    const auto hex = [](const std::vector<unsigned char>& bytes) { return utils::wstr2str(utils::toHex(bytes, 0, 0)); };
    TavorinConfig request;
    request.AddConfig(CONFIG_GLOBAL_SAMPLING, -1, AXIS_CONFIGURATION);
    request.SetIsRequest(true);
    TavorinConfig reset;
    reset.AddConfig(CONFIG_RADIO, -1, AXIS_CONFIGURATION);
    reset.SetIsDefault(true);
    // Built from an empty text, so it names no configuration: this is what "get" without an
    // argument sends.
    TavorinConfig bareRequest(L"");
    bareRequest.SetIsRequest(true);

    // One console runs all rows, so the selection carries over: the first row sets /dev/x and node
    // 5 for the sends, "open" moves it to /dev/y, which the bare "close" then removes. The word x
    // after "set" and "cmd" is not looked at; the content comes from the options. For tcp-stop all
    // text after the port is the host name, spaces included. An empty list means that the library
    // is not called at all.
    const struct {
        std::wstring line;
        std::vector<std::string> calls;
    } cases[] = {
        {L"use --device=/dev/x --nodeID=5", {}},
        {L"get GlobalSamplingConfig", {"SendConfiguration /dev/x 5 " + hex(request.GetBytes())}},
        {L"default RadioConfig", {"SendConfiguration /dev/x 5 " + hex(reset.GetBytes())}},
        {L"get", {"SendConfiguration /dev/x 5 " + hex(bareRequest.GetBytes())}},
        {L"get radio extra", {}},
        {L"set x " + radioText, {"SendConfiguration /dev/x 5 " + hex(radio.GetBytes())}},
        {L"cmd x " + envelope.ToString(), {"SendCommand /dev/x 5 " + hex(envelope.GetBytes())}},
        {L"open /dev/y --baudrate=9600",
         {"ConnectionUpdate " + utils::wstr2str(SerialSettings(L"--device=/dev/y --baudrate=9600").ToString())}},
        {L"close", {"ConnectionRemove /dev/y"}},
        {L"close /dev/z", {"ConnectionRemove /dev/z"}},
        {L"debug -1", {"SetDebugLevel -1"}},
        {L"tcp-start --port=7000 --forwardSamples=2",
         {"StartEndpoint " + utils::wstr2str(SocketSettings(L"", 7000, MESSAGE_TEXT, 0).ToString()) + " " +
          utils::wstr2str(StreamFilter(SAMPLING_INERTIAL, true, true, true, false).ToString())}},
        {L"tcp-stop 7000 some host", {"StopEndpoint some host 7000"}},
        {L"tcp-stop", {}},
        {L"open --baudrate=x", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(utils::wstr2str(row.line));
        // The library appends to this list, so without clearing it a row would also see the calls
        // of the rows before.
        library->calls.clear();
        console->ParseLine(row.line);
        EXPECT_EQ(library->calls, row.calls);
    }
    // The last "close" named /dev/z and thereby selected it; the "open" that failed later left the
    // selection alone.
    EXPECT_EQ(console->GetSerial(), L"/dev/z");
    EXPECT_EQ(console->GetNodeID(), 65535u) << "close ran use without a node";
    // The expected calls above are built with the same classes the console uses, so an encoding
    // error common to both would go unseen. These fixed bytes do not depend on them.
    EXPECT_EQ(request.GetBytes(), (std::vector<unsigned char>{0x02, 0x92}));
}

TEST_F(ConsoleLibraryCallsTest, WhatWouldEndARunningTransferIsRefusedInWords)
{
    const auto library = std::make_shared<test::RecordingConsoleLibrary>();
    // Node 5 counts as having a transfer running, and it is the node selected below.
    library->busy = {5};
    const auto console = std::make_shared<StreamReader>(nullptr, nullptr, L"", library);
    console->ParseLine(L"use --device=/dev/x --nodeID=5");
    // Wraps any request in the envelope and prints it the way it would be typed after "cmd x".
    const auto text = [](const auto& request) { return TavorinCommands(request).ToString(); };
    auto format = std::make_shared<FlashFormatRequest>();
    format->formatData = true;
    TavorinConfig radio;
    radio.AddConfig(std::make_shared<RadioConfig>());
    const std::wstring command = L"Writing command to serial port=\"/dev/x\" refused: ";
    const std::wstring configuration = L"Writing configuration to serial port=\"/dev/x\" refused: ";
    // Each row holds the start of the refusal expected, which differs for commands and
    // configurations; an empty one means that the line must go through.
    const struct {
        std::wstring line;
        std::wstring refusal;
    } cases[] = {
        {L"cmd x " + text(std::make_shared<LoggingStopRequest>()), command},
        {L"cmd x " + text(std::make_shared<LoggingCloseRequest>()), command},
        {L"cmd x " + text(std::make_shared<FlashCloseRequest>()), command},
        {L"cmd x " + text(format), command},
        {L"cmd x " + text(std::make_shared<ServiceStoreConfigRequest>()), command},
        {L"cmd x " + text(std::make_shared<ServiceRestoreConfigRequest>()), command},
        {L"set x " + radio.ToString(), configuration},
        {L"default RadioConfig", configuration},
        // Asking ends nothing.
        {L"get RadioConfig", L""},
        {L"cmd x " + text(std::make_shared<LoggingStateRequest>()), L""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(utils::wstr2str(row.line));
        library->calls.clear();
        // A new capture for each row, so that the count of one below is about this row alone.
        LogCapture log(0);
        console->ParseLine(row.line);
        if (row.refusal.empty()) {
            EXPECT_EQ(library->calls.size(), 1u);
            continue;
        }
        // The refusal has to come before the library is called, since a request once sent would
        // already have ended the transfer. The console has no peer here, so its words are read
        // from the log.
        EXPECT_TRUE(library->calls.empty()) << "nothing sent";
        EXPECT_EQ(countStartingWith(log.Texts(), utils::wstr2str(row.refusal) +
                                                     "a file transfer of the node is running; try again when it "
                                                     "has ended"),
                  1u);
    }
    // Another node is free to take it.
    console->ParseLine(L"use --device=/dev/x --nodeID=6");
    // The last row of the table was let through and left its call in the list, which would make
    // the count below 2.
    library->calls.clear();
    console->ParseLine(L"cmd x " + text(std::make_shared<LoggingStopRequest>()));
    EXPECT_EQ(library->calls.size(), 1u);
}

}  // namespace
}  // namespace tavorin
