/*
 * Turns logging messages into payload bytes and text and back, and picks the class for an incoming
 * command. Each Layout() holds one form that lists a message's text fields and, separately, its
 * payload slots in wire order, so both notations fill the same record. Parse hands bytes or text
 * to a single table whose rows pair a request class with its response class. The forms and the
 * table are function-local statics, built on first use and shared by later calls; their lambdas
 * therefore keep no message data and work only on the record passed in.
 */
#include "data/command/LoggingCommands.h"

#include <boost/program_options.hpp>

#include <cwchar>
#include <iterator>

#include "data/CommandLine.h"
#include "data/TextForm.h"
#include "data/command/CommandDispatch.h"
#include "data/command/CommandForm.h"

namespace tavorin {
namespace {

namespace po = boost::program_options;

// Payload sizes in bytes. The search sizes differ by the one optional condition byte, and a found
// answer is one sequence byte plus a 4-byte position.
constexpr std::uint32_t kStateSize = 8;
constexpr std::uint32_t kSearchSize = 6;
constexpr std::uint32_t kSearchWithConditionSize = 7;
constexpr std::uint32_t kNotFoundSize = 1;
constexpr std::uint32_t kFoundSize = 5;
constexpr std::uint32_t kRangeSize = 8;
constexpr std::uint32_t kLastCondition = 3;

// A range bound as wcstoul reads it: leading blanks skipped, digits up to the
// first other character, none giving 0.
std::uint32_t rangeBound(const std::wstring& part)
{
    // Where unsigned long has 64 bits the cast keeps the low 32, so 4294967297 becomes 1; where it
    // has 32 bits, wcstoul itself stops at 4294967295.
    return static_cast<std::uint32_t>(std::wcstoul(part.c_str(), nullptr, 10));
}

}  // namespace

std::wstring LoggingCommand::GetName(LoggingCommands type)
{
    // Indexed by the numeric value of LoggingCommands, so the order must follow the enum: 4 gives
    // LoggingState. The empty first entry keeps 0 nameless.
    static const wchar_t* const names[] = {
        L"",
        L"LoggingStart",
        L"LoggingStop",
        L"LoggingGetFirst",
        L"LoggingState",
        L"LoggingReadRange",
        L"LoggingOpen",
        L"LoggingClose",
        L"LoggingMonMode",
    };
    // The bound check keeps a type past the table, such as 9, from reading outside the array; it
    // gets an empty name.
    return type < std::size(names) ? names[type] : L"";
}

std::wstring LoggingCommand::SizeSubject(std::uint8_t type, bool response, const std::string& /*className*/)
{
    // Type 4 with the response flag gives "LoggingState response". An unknown type leaves only "
    // request" or " response". The parentheses are needed because + binds tighter than the
    // conditional.
    return GetName(static_cast<LoggingCommands>(type)) + (response ? L" response" : L" request");
}

const command::Codec<LoggingGetFirstRequest>& LoggingGetFirstRequest::Layout()
{
    using R = LoggingGetFirstRequest;
    // The lambda runs once, when the static is first initialised, so the slot and field it
    // prepares are not rebuilt on later calls.
    static const command::Form<R> form = [] {
        // The condition travels only in a payload of exactly 7 bytes; other
        // sizes keep the default.
        const command::Slot<R> condition{
            0,
            [](const std::uint8_t* at, std::uint32_t available, R& record) {
                // What is left here follows the six bytes of the three numbers, so a 7-byte
                // payload leaves 1 and sets the condition, while an 8-byte one leaves 2 and does
                // not.
                if (available == kSearchWithConditionSize - kSearchSize) {
                    // The byte is stored as it came; the cap at 3 applies to text only.
                    record.condition = at[0];
                }
                return available;
            },
            [](const R& record, std::vector<std::uint8_t>& out) {
                // Written every time, so a request read from 6 bytes goes out again with 7, the
                // default condition included.
                out.push_back(static_cast<std::uint8_t>(record.condition));
            }};
        // A condition beyond the last one asks for equality.
        const auto conditionField = text::Custom<R, unsigned>(
            "condition", 2u, "search condition (0:any, 1:before/equal, 2:after/equal, 3:equal)",
            [](std::wostream& out, const R& record) { out << record.condition; },
            [](R& record, const unsigned& value) {
                // 2 stays 2, while 3 and 7 both become 3.
                record.condition = value < kLastCondition ? value : kLastCondition;
            });
        // The slot order is the wire order: searchType at byte 0, sequenceID at 1, searchParam at
        // 2 to 5, condition at 6. Reordering the text fields does not move bytes; reordering the
        // slots does.
        return command::Form<R>{"LoggingGetFirstRequest", TAVORIN_HERE,
            {
                text::Unsigned("searchType", &R::searchType, 255, "search type 0:FrameNumber, 1:Timestamp, 255:none"),
                text::Unsigned("sequenceID", &R::sequenceID, 255, "sequence identifier").Cut(),
                text::Unsigned("searchParam", &R::searchParam, 0, "search parameter"),
                conditionField,
            },
            {command::Number(&R::searchType, 8), command::Number(&R::sequenceID, 8),
             command::Number(&R::searchParam, 32), condition},
            command::AtLeast(kSearchSize)};
    }();
    return form;
}
TAVORIN_COMMAND_DEFINE(LoggingGetFirstRequest)

const command::Codec<LoggingGetFirstResponse>& LoggingGetFirstResponse::Layout()
{
    using R = LoggingGetFirstResponse;
    static const command::Form<R> form = [] {
        // One byte says whether a record was found; five bytes are a found
        // record's sequence and position, and so are written for one.
        const command::Slot<R> answer{
            0,
            [](const std::uint8_t* at, std::uint32_t available, R& record) {
                // The size alone tells the two answers apart. The other branch reads five bytes
                // and relies on the size rule at the end of the form, which admits only 1 or 5.
                if (available == kNotFoundSize) {
                    record.result = at[0] != 0;
                } else {
                    // In the long answer the first byte is the sequence, not a flag, so a leading
                    // 0 still means found, in sequence 0.
                    record.result = true;
                    record.sequenceID = at[0];
                    record.filePointer = utils::getUnsigned(at + 1, 32);
                }
                return available;
            },
            [](const R& record, std::vector<std::uint8_t>& out) {
                if (!record.result) {
                    // A sequence or position set on a record that was not found is not sent.
                    out.push_back(0);
                    return;
                }
                out.push_back(record.sequenceID);
                const auto start = out.size();
                // The vector grows first because setUnsigned writes in place, and data() is taken
                // afterwards since resize may move the storage.
                out.resize(start + 4);
                utils::setUnsigned(out.data() + start, record.filePointer, 32);
            }};
        return command::Form<R>{"LoggingGetFirstResponse", TAVORIN_HERE,
            {
                text::Flag("result", &R::result, false, "result 0:false, 1:true"),
                text::Unsigned("sequenceID", &R::sequenceID, 255, "sequence identifier").Cut(),
                text::Unsigned("filePointer", &R::filePointer, 0, "file pointer"),
            },
            {answer},
            command::SizeWhere([](std::uint32_t size) { return size == kNotFoundSize || size == kFoundSize; },
                               L", required size=(1 or 5)")};
    }();
    return form;
}
TAVORIN_COMMAND_DEFINE(LoggingGetFirstResponse)

const command::Codec<LoggingStateResponse>& LoggingStateResponse::Layout()
{
    using R = LoggingStateResponse;
    // Bit 0 of the first byte is the state, and seven reserved bytes fill the payload up to 8. The
    // size rule refuses only an empty payload, although its text names 8; the byte constructor
    // reports the other sizes.
    static const command::Form<R> form{"LoggingStateResponse", TAVORIN_HERE,
        {text::Flag("loggingActive", &R::loggingActive, false, "loggingActive false:inactive, true:active")},
        {command::Bits<R>({{&R::loggingActive, 0x01}}), command::Reserved<R>(kStateSize - 1)},
        command::SizeWhere([](std::uint32_t size) { return size > 0; },
                           L", required size=" + std::to_wstring(kStateSize))};
    return form;
}

LoggingStateResponse::LoggingStateResponse(const std::uint8_t* payload, std::uint32_t size) : Message(payload, size)
{
    // Fields are filled in the constructor body, after the base and the default member
    // initialisers have run; initialisers running later would overwrite them.
    command::FormOf<LoggingStateResponse>().ReadBytes(*this, payload, size);
    // Nodes answer with other sizes too; the first bit still holds.
    if (size != kStateSize) {
        // Only a log entry: a 1-byte payload of 0x01 still gives a response with loggingActive
        // set.
        TAVORIN_LOG(-1, GetName(LoggingState) << L" response, incorrect size=" << size << L", required size="
                                              << kStateSize);
    }
}

LoggingStateResponse::LoggingStateResponse(const std::wstring& text) : Message(text)
{
    command::FormOf<LoggingStateResponse>().ReadText(text, *this);
}

po::options_description LoggingStateResponse::GetOptionDescription()
{
    return command::FormOf<LoggingStateResponse>().Describe();
}

const command::Codec<LoggingReadRangeRequest>& LoggingReadRangeRequest::Layout()
{
    using R = LoggingReadRangeRequest;
    static const command::Form<R> form = [] {
        // The lambdas below capture the key by value, because they live on in the static form
        // after this local is gone.
        const std::string key = "frameRanges";
        // Each range is the key's value "<start>;<end>"; values that are not two
        // parts are dropped.
        const text::Field<R> ranges{
            key, "list of frameRanges to request, start and end semicolon separated (e.g. 1;4)",
            [] { return po::value<std::vector<std::string>>()->composing(); },
            [key](std::wostream& out, const R& record) {
                // One item per range, so the key repeats in the text; composing() lets the reader
                // gather the repeats into one list.
                for (const auto& [start, end] : record.frameRanges) {
                    text::Item(out, key) << start << L';' << end;
                }
            },
            [key](const po::variables_map& values, R& record) {
                // The text replaces any earlier ranges, and a text without the key leaves the list
                // empty.
                record.frameRanges.clear();
                if (values.count(key) == 0) {
                    return;
                }
                for (const auto& entry : values[key].as<std::vector<std::string>>()) {
                    const auto parts = utils::splitCommandLine(utils::str2wstr(entry), L';');
                    if (parts.size() == 2) {
                        // "1;4" becomes the range 1 to 4, and "x;4" becomes 0 to 4 because a part
                        // without digits counts as 0. Start and end are not compared, so "9;2" is
                        // kept as given.
                        record.frameRanges.emplace_back(rangeBound(parts[0]), rangeBound(parts[1]));
                    }
                }
            }};
        // No count: every complete 8 bytes are one range.
        const command::Slot<R> eachRange{
            0,
            [](const std::uint8_t* at, std::uint32_t available, R& record) {
                // With 20 bytes this takes ranges at offsets 0 and 8, then stops with 4 left over.
                // The subtraction cannot wrap, since offset advances only after 8 more bytes were
                // found. Ranges are appended, not replaced.
                for (std::uint32_t offset = 0; available - offset >= kRangeSize; offset += kRangeSize) {
                    record.frameRanges.emplace_back(utils::getUnsigned(at + offset, 32),
                                                    utils::getUnsigned(at + offset + 4, 32));
                }
                return available;
            },
            [](const R& record, std::vector<std::uint8_t>& out) {
                for (const auto& [start, end] : record.frameRanges) {
                    const auto at = out.size();
                    // Room for both bounds is made before either is written: start in the first 4
                    // bytes, end in the next 4.
                    out.resize(at + kRangeSize);
                    utils::setUnsigned(out.data() + at, start, 32);
                    utils::setUnsigned(out.data() + at + 4, end, 32);
                }
            }};
        return command::Form<R>{"LoggingReadRangeRequest", TAVORIN_HERE, {ranges}, {eachRange}};
    }();
    return form;
}
TAVORIN_COMMAND_DEFINE(LoggingReadRangeRequest)

const command::Codec<LoggingReadRangeResponse>& LoggingReadRangeResponse::Layout()
{
    using R = LoggingReadRangeResponse;
    // The status byte comes first and the data takes what remains, so a further slot could not
    // follow it. The text default of 1 keeps a text without a status from passing as OK.
    static const command::Form<R> form{"LoggingReadRangeResponse", TAVORIN_HERE,
        {
            text::Unsigned("statusCode", &R::statusCode, 1, "Status code (0=OK, 1=Invalid, 2=EOF)"),
            text::Bytes("rawdata", &R::rawdata, "Raw data in hex format"),
        },
        {command::Number(&R::statusCode, 8), command::Rest(&R::rawdata)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(LoggingReadRangeResponse)

const command::Codec<LoggingOpenRequest>& LoggingOpenRequest::Layout()
{
    using R = LoggingOpenRequest;
    static const command::Form<R> form{"LoggingOpenRequest", TAVORIN_HERE,
        {text::Text("filename", &R::filename, L"", "file name to open")}, {command::Name(&R::filename)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(LoggingOpenRequest)

const command::Codec<LoggingMonitoringModeRequest>& LoggingMonitoringModeRequest::Layout()
{
    using R = LoggingMonitoringModeRequest;
    static const command::Form<R> form = [] {
        // Only a 1 switches monitoring on; any other byte, or none, switches it off.
        const command::Slot<R> switchByte{
            0,
            [](const std::uint8_t* at, std::uint32_t available, R& record) {
                // The size is tested first so that an empty payload is never dereferenced.
                record.forceEnable = available > 0 && at[0] == 1;
                return available;
            },
            [](const R& record, std::vector<std::uint8_t>& out) { out.push_back(record.forceEnable ? 1 : 0); }};
        return command::Form<R>{"LoggingMonitoringModeRequest", TAVORIN_HERE,
            {text::Flag("forceEnable", &R::forceEnable, false, "forceEnable")}, {switchByte}};
    }();
    return form;
}
TAVORIN_COMMAND_DEFINE(LoggingMonitoringModeRequest)

namespace {

const command::GroupTable& loggingTable()
{
    // Each row names the request first and the response second; swapping them would exchange the
    // two directions. A new logging message needs its row here before either Parse can produce it.
    static const command::GroupTable table{{3, "unknown logging command, type=", "LoggingCommand::Parse"},
        TAVORIN_HERE, {
            command::Row<LoggingStartRequest, LoggingStartResponse>(),
            command::Row<LoggingStopRequest, LoggingStopResponse>(),
            command::Row<LoggingGetFirstRequest, LoggingGetFirstResponse>(),
            command::Row<LoggingStateRequest, LoggingStateResponse>(),
            command::Row<LoggingReadRangeRequest, LoggingReadRangeResponse>(),
            command::Row<LoggingOpenRequest, LoggingOpenResponse>(),
            command::Row<LoggingCloseRequest, LoggingCloseResponse>(),
            command::Row<LoggingMonitoringModeRequest, LoggingMonitoringModeResponse>(),
        }};
    return table;
}

}  // namespace

std::shared_ptr<TavorinCommand> LoggingCommand::Parse(const std::uint8_t* data, std::uint32_t size)
{
    // Both overloads use the same table, so bytes and text recognise the same set of commands.
    return loggingTable().Parse(data, size);
}

std::shared_ptr<TavorinCommand> LoggingCommand::Parse(const std::wstring& text) { return loggingTable().Parse(text); }

}  // namespace tavorin
