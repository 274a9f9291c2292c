/*
 * Converts flash file-system commands between payload bytes, option-style text and C++ records.
 * Both Parse overloads go through one static table that pairs a request record with a response
 * record for each command. The Layout functions each hold one static form, which names the text
 * options and, for payloads with a fixed shape, the byte fields too. Responses whose shape depends
 * on a version bit, on their size or on a run of names are read by a constructor and written by a
 * GetBytes spelled out here, and the two halves of such a pair have to change together.
 */
#include "data/command/FlashCommands.h"

#include <algorithm>
#include <stdexcept>

#include "data/Bytes.h"
#include "data/Strings.h"
#include "data/command/CommandDispatch.h"
#include "data/command/CommandForm.h"

namespace tavorin {
namespace {

// Indexed by the command's type number, so the order is part of the protocol mapping: index 1 is
// FlashStatus and index 13 is FlashWrite. The blank entry at 0 only keeps the numbers aligned.
constexpr const wchar_t* kTypeNames[] = {
    L"",           L"FlashStatus", L"FlashCheck", L"FlashFormat", L"FlashGetFirstFile",
    L"FlashGetNextFile", L"FlashList", L"FlashOpen", L"FlashClose", L"FlashRead",
    L"FlashSeek", L"FlashListEx", L"FlashCreate", L"FlashWrite",
};
// Includes the blank entry, so it is 14 and the highest type with a name is 13.
constexpr unsigned kTypeCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

// A 4-byte big-endian number.
constexpr unsigned char kWord = 32;
// The same number measured in bytes, for sizes and offsets. kWord measures it in bits, which is
// the unit getUnsigned and command::Number take, so the two can't be swapped.
constexpr std::uint32_t kWordSize = 4;

// The bytes of a name up to its 0x00, or to the end.
std::uint32_t nameLength(const std::uint8_t* at, std::uint32_t available)
{
    // If there is no 0x00, find returns the end and the result equals available. A caller that
    // needs the terminator has to check that bytes remain after the name. With available 0 nothing
    // is read and the result is 0.
    return static_cast<std::uint32_t>(std::find(at, at + available, 0) - at);
}

// The length is passed along because the bytes at this address run on into other fields or may end
// with the payload. The string copies exactly that many, without the 0x00.
std::wstring nameAt(const std::uint8_t* at, std::uint32_t length)
{
    return utils::str2wstr(std::string(reinterpret_cast<const char*>(at), length));
}

// The writing side of nameLength and nameAt. An empty name leaves a lone 0x00, which both list
// readers take as the end of the list, so a list entry needs a name that is not empty.
void appendName(std::vector<std::uint8_t>& out, const std::wstring& name)
{
    const std::string bytes = utils::wstr2str(name);
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.push_back(0);
}

// Takes the message's subject from the record itself, so a caller supplies only the size and the
// rule that was broken. It never returns, so code after a failed size check can rely on the size.
template <class Record>
[[noreturn]] void throwSizeError(std::uint32_t size, const std::wstring& rule)
{
    command::ThrowSizeError(Record::SizeSubject(""), size, rule);
}

}  // namespace

// ---- Group ----

std::wstring FlashCommand::GetName(FlashCommands type)
{
    // The bound is tested before the array is indexed. Type 14 and above give an empty name rather
    // than a read past the table.
    return type < kTypeCount ? kTypeNames[type] : L"";
}

// Type 4 with response set gives "FlashGetFirstFile response". A type without a name leaves just
// the suffix with its leading space. The class name is accepted but has no effect on the text.
std::wstring FlashCommand::SizeSubject(std::uint8_t type, bool response, const std::string& /*className*/)
{
    return GetName(static_cast<FlashCommands>(type)) + (response ? L" response" : L" request");
}

namespace {

// Shared by the byte and the text Parse, so a command added here becomes known to both at once.
const command::GroupTable& flashTable()
{
    // A local static is built on the first call, once even with several threads, and lives until
    // the program exits. That keeps the returned reference valid and avoids depending on the
    // initialization order of other files.
    static const command::GroupTable table{{2, "unknown flash command, type=", "FlashCommand::Parse"}, TAVORIN_HERE,
                                           {
                                               command::Row<FlashStatusRequest, FlashStatusResponse>(),
                                               command::Row<FlashCheckRequest, FlashCheckResponse>(),
                                               command::Row<FlashFormatRequest, FlashFormatResponse>(),
                                               command::Row<FlashGetFirstFileRequest, FlashGetFirstFileResponse>(),
                                               command::Row<FlashGetNextFileRequest, FlashGetNextFileResponse>(),
                                               command::Row<FlashListRequest, FlashListResponse>(),
                                               command::Row<FlashOpenRequest, FlashOpenResponse>(),
                                               command::Row<FlashCloseRequest, FlashCloseResponse>(),
                                               command::Row<FlashReadRequest, FlashReadResponse>(),
                                               command::Row<FlashSeekRequest, FlashSeekResponse>(),
                                               command::Row<FlashListExRequest, FlashListExResponse>(),
                                               command::Row<FlashCreateRequest, FlashCreateResponse>(),
                                               command::Row<FlashWriteRequest, FlashWriteResponse>(),
                                           }};
    return table;
}

}  // namespace

std::shared_ptr<TavorinCommand> FlashCommand::Parse(const std::uint8_t* data, std::uint32_t size)
{
    return flashTable().Parse(data, size);
}

std::shared_ptr<TavorinCommand> FlashCommand::Parse(const std::wstring& text) { return flashTable().Parse(text); }

// ---- File-system state ----

const command::Codec<FlashStatusRequest>& FlashStatusRequest::Layout()
{
    static const command::Form<FlashStatusRequest> form{"FlashStatusRequest", TAVORIN_HERE, {}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashStatusRequest)

namespace {

// Bit 6 of byte 0 selects the layout, so it has to be looked at before the size or any other field
// can be judged. For example, 0x42 is version 1 with state 2, and 0x02 is version 0 with state 2.
constexpr std::uint8_t kStatusVersionBit = 0x40;
constexpr std::uint8_t kStateBits = 0x0F;
// The data state's bits of byte 0 in the 16-byte layout, without the version bit.
constexpr std::uint8_t kDataStateBits = 0xB0;
// One byte each for the states and the code, four revision bytes, two 4-byte sizes, a 1-byte
// sequence count and a reserved byte: 2 + 4 + 8 + 1 + 1 = 16.
constexpr std::uint32_t kStatusV0Size = 16;
// Drops the revisions and the reserved byte but widens both sizes to 8 bytes and the sequence
// count to 4: 2 + 16 + 4 = 22.
constexpr std::uint32_t kStatusV1Size = 22;

}  // namespace

const command::Codec<FlashStatusResponse>& FlashStatusResponse::Layout()
{
    using R = FlashStatusResponse;
    // The form lists only text options, since the bytes have two layouts and are handled by the
    // constructor and GetBytes. The option names appear a second time in DescribedInOrder, so
    // renaming one means changing both places.
    static const command::Form<R> form =
        command::Form<R>{"FlashStatusResponse", TAVORIN_HERE,
                         {
                             text::Unsigned("state", &R::state, 0, {0u, 4u}, "state code"),
                             text::Unsigned("dataState", &R::dataState, 0, "dataState 0-15 (only v0)").Cut(),
                             text::Unsigned("version", &R::version, 0, "version, 0 or 1").Cut(),
                             text::Unsigned("code", &R::code, FilesystemFAT16,
                                            "Filesystem code (ZentaloFS: 1, FAT16: 2, FAT32: 3)"),
                             text::Unsigned("hardwareRevision", &R::hardwareRevision, 0, "hardware revision (only v0)")
                                 .Cut(),
                             text::Unsigned("softwareMajorRevision", &R::softwareMajorRevision, 0,
                                            "software major revision (only v0)")
                                 .Cut(),
                             text::Unsigned("softwareMinorRevision", &R::softwareMinorRevision, 0,
                                            "software minor revision (only v0)")
                                 .Cut(),
                             text::Unsigned("softwareHotFix", &R::softwareHotFix, 0,
                                            "software hot fix revision (only v0)")
                                 .Cut(),
                             command::Unsigned64("memorySize", &R::memorySize, 0, "memory size"),
                             command::Unsigned64("freeMemorySize", &R::freeMemorySize, 0, "free memory size"),
                             text::Unsigned("nFileSequences", &R::nFileSequences, 0, "number of file sequences"),
                             text::Unsigned("reserved1", &R::reserved1, 0, "reserved 1 (only v0)").Cut(),
                         }}
            .DescribedInOrder({"version", "state", "dataState", "code", "hardwareRevision", "softwareMajorRevision",
                               "softwareMinorRevision", "softwareHotFix", "memorySize", "freeMemorySize",
                               "nFileSequences", "reserved1"});
    return form;
}
// The records defined with the TEXT variant are the ones whose payload constructor is written by
// hand in this file.
TAVORIN_COMMAND_DEFINE_TEXT(FlashStatusResponse)

FlashStatusResponse::FlashStatusResponse(const std::uint8_t* payload, std::uint32_t size) : Message(payload, size)
{
    // The node's texts say "request" for this response.
    const std::wstring subject = L"FlashStatus request";
    // Has to come first, because the version is taken from payload[0] and an empty payload has no
    // such byte.
    if (size == 0) {
        command::ThrowSizeError(subject, size, L", required size>0");
    }
    version = (payload[0] & kStatusVersionBit) != 0 ? 1 : 0;
    // The size must match exactly, not just reach a minimum. This one check covers all the fixed
    // offsets used further down, the last being byte 15 in version 0 and bytes 18 to 21 in version
    // 1.
    const std::uint32_t required = version == 0 ? kStatusV0Size : kStatusV1Size;
    if (size != required) {
        command::ThrowSizeError(subject, size, L", required size=" + std::to_wstring(required));
    }
    // The low four bits can hold 0 to 15 and are not range-checked here, so the state may have a
    // value without a named constant. FlashStateToString has an answer for that.
    state = static_cast<FlashStateType>(payload[0] & kStateBits);
    code = static_cast<FilesystemCode>(payload[1]);
    if (version == 0) {
        // Bit 6 is clear in this layout, so only 0-3 and 8-11 can come out: 0xB2 gives state 2 and
        // dataState 11. GetBytes masks the same bit, so a dataState of 5 set by a caller is
        // written as 0x10 and reads back as 1.
        dataState = payload[0] >> 4;
        hardwareRevision = payload[2];
        softwareMajorRevision = payload[3];
        softwareMinorRevision = payload[4];
        softwareHotFix = payload[5];
        memorySize = utils::getUnsigned(payload + 6, kWord);
        freeMemorySize = utils::getUnsigned(payload + 10, kWord);
        nFileSequences = payload[14];
        reserved1 = payload[15];
    } else {
        // Joins two 4-byte halves, high half first. The high half is widened before the shift,
        // since shifting a 32-bit value by 32 is undefined. Halves of 2 and 5 give 0x200000005.
        const auto wide = [](const std::uint8_t* at) {
            return (std::uint64_t{utils::getUnsigned(at, kWord)} << 32) | utils::getUnsigned(at + 4, kWord);
        };
        memorySize = wide(payload + 2);
        freeMemorySize = wide(payload + 10);
        nFileSequences = utils::getUnsigned(payload + 18, kWord);
    }
}

void FlashStatusResponse::GetBytes(std::vector<std::uint8_t>& out) const
{
    // Only version 1 takes the wide layout; any other value is written as version 0. The version
    // has to be set along with the fields, because the size of the output follows from it alone.
    if (version == 1) {
        out.push_back(static_cast<std::uint8_t>((state & kStateBits) | kStatusVersionBit));
        out.push_back(static_cast<std::uint8_t>(code));
        utils::appendUnsigned32(out, static_cast<std::uint32_t>(memorySize >> 32));
        utils::appendUnsigned32(out, static_cast<std::uint32_t>(memorySize));
        utils::appendUnsigned32(out, static_cast<std::uint32_t>(freeMemorySize >> 32));
        utils::appendUnsigned32(out, static_cast<std::uint32_t>(freeMemorySize));
        utils::appendUnsigned32(out, nFileSequences);
        return;
    }
    // Bit 6 stays clear whatever the data state: set, it would make the
    // bytes read as the other layout.
    out.push_back(static_cast<std::uint8_t>((state & kStateBits) | ((dataState << 4) & kDataStateBits)));
    out.push_back(static_cast<std::uint8_t>(code));
    out.insert(out.end(), {hardwareRevision, softwareMajorRevision, softwareMinorRevision, softwareHotFix});
    // This layout has 32 bits for each memory size, so only the low half is written: 0x100000000
    // goes out as 0. Larger sizes need version 1.
    utils::appendUnsigned32(out, static_cast<std::uint32_t>(memorySize));
    utils::appendUnsigned32(out, static_cast<std::uint32_t>(freeMemorySize));
    // A single byte here, against four in version 1, so a count of 300 goes out as 44.
    out.push_back(static_cast<std::uint8_t>(nFileSequences));
    out.push_back(reserved1);
}

std::wstring FlashStatusResponse::FlashStateToString(FlashStateType state)
{
    switch (state) {
    case FlashStateOK: return L"OK";
    case FlashStateVersionInvalid: return L"File system version invalid";
    case FlashStateUnsupported: return L"File system unsupported";
    case FlashStateError: return L"File system error";
    case FlashStateNotFound: return L"File system not found";
    }
    // Reached for values that match no case, such as a state of 9 from a payload. Leaving out a
    // default label lets the compiler warn when a new enumerator is not handled.
    return L"Unknown state";
}

const command::Codec<FlashCheckRequest>& FlashCheckRequest::Layout()
{
    static const command::Form<FlashCheckRequest> form{"FlashCheckRequest", TAVORIN_HERE, {}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashCheckRequest)

const command::Codec<FlashFormatRequest>& FlashFormatRequest::Layout()
{
    using R = FlashFormatRequest;
    // All three flags share one payload byte. formatData together with formatAsFAT16 gives 0x01 +
    // 0x04 = 0x05.
    static const command::Form<R> form{
        "FlashFormatRequest", TAVORIN_HERE,
        {
            text::Flag("formatData", &R::formatData, false, "formatData 0=false or 1=true"),
            text::Flag("formatConfig", &R::formatConfig, false, "formatConfig 0=false or 1=true"),
            text::Flag("formatAsFAT16", &R::formatAsFAT16, false, "formatAsFAT16 0=false or 1=true"),
        },
        {command::Bits<R>({{&R::formatData, 0x01}, {&R::formatConfig, 0x02}, {&R::formatAsFAT16, 0x04}})}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashFormatRequest)

// ---- Directory ----

namespace {

// One form serves reading, writing and describing an item, so the three agree on option names and
// defaults. It covers text only; the bytes of an item are laid out by the list responses that
// contain it.
const text::Form<FlashFileItem>& fileItemForm()
{
    using R = FlashFileItem;
    static const text::Form<R> form{"FlashFileItem", {
        text::Text("filename", &R::filename, L"", "name of the flash file"),
        text::Unsigned("filesize", &R::filesize, 0, "size of the flash file"),
        text::Unsigned("createTime", &R::createTime, 0, "the created time of the flash file"),
        text::Unsigned("accessTime", &R::accessTime, 0, "the accessed time of the flash file"),
        text::Unsigned("modifyTime", &R::modifyTime, 0, "the modified time of the flash file"),
        text::Flag("hasExtendedInfo", &R::hasExtendedInfo, false,
                   "the flash file has created, accessed and modified times"),
    }};
    return form;
}

// The name's 0x00 and the 4-byte file size, 5 bytes that must follow every name in a plain list.
constexpr std::uint32_t kSizeAfterName = 1 + kWordSize;
// Four words (three times and the size) before each name.
constexpr std::uint32_t kExTimesSize = 4 * kWordSize;
// The byte that holds the chunk index and the version, once at the front of the payload.
constexpr std::uint32_t kExHeaderSize = 1;

}  // namespace

// Used for plain list entries, which carry no times. In the initializer the name inside std::move
// is the parameter, which hides the member.
FlashFileItem::FlashFileItem(std::wstring filename, std::uint32_t filesize)
    : filename(std::move(filename)), filesize(filesize)
{
}

// Used for extended list entries. Passing times is what sets hasExtendedInfo, even if all of them
// are 0. The size comes before the times here, while in the payload it comes after them.
FlashFileItem::FlashFileItem(std::wstring filename, std::uint32_t filesize, std::uint32_t createTime,
                             std::uint32_t accessTime, std::uint32_t modifyTime)
    : filename(std::move(filename)), filesize(filesize), createTime(createTime), accessTime(accessTime),
      modifyTime(modifyTime), hasExtendedInfo(true)
{
}

FlashFileItem::FlashFileItem(const std::wstring& text) { fileItemForm().Read(text, *this, TAVORIN_HERE); }

std::wstring FlashFileItem::ToString() const { return fileItemForm().Write(L"FlashFileItem", *this); }

boost::program_options::options_description FlashFileItem::GetOptionDescription()
{
    return text::Recaption("Allowed FlashFileItem options", fileItemForm().Describe());
}

const command::Codec<FlashListRequest>& FlashListRequest::Layout()
{
    static const command::Form<FlashListRequest> form{"FlashListRequest", TAVORIN_HERE, {}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashListRequest)

const command::Codec<FlashListResponse>& FlashListResponse::Layout()
{
    static const command::Form<FlashListResponse> form{
        "FlashListResponse", TAVORIN_HERE,
        {text::NestedList("flashFile", &FlashListResponse::flashFile, "list of flashFile items")}};
    return form;
}
TAVORIN_COMMAND_DEFINE_TEXT(FlashListResponse)

// An entry cut short by the end of the payload is dropped with what follows.
FlashListResponse::FlashListResponse(const std::uint8_t* payload, std::uint32_t size) : Message(payload, size)
{
    std::uint32_t position = 0;
    while (position < size) {
        const std::uint32_t length = nameLength(payload + position, size - position);
        // A length of 0 is the closing 0x00 of the list. The second test needs 5 bytes after the
        // name; it also catches a name without a terminator, for which nothing remains. The
        // subtraction can't wrap, as length is at most size - position.
        if (length == 0 || size - position - length < kSizeAfterName) {
            break;
        }
        const std::uint8_t* name = payload + position;
        flashFile.emplace_back(nameAt(name, length), utils::getUnsigned(name + length + 1, kWord));
        // For "a.txt" with size 256 the entry takes 5 + 1 + 4 = 10 bytes, so position moves from 0
        // to 10. There the closing 0x00 gives length 0 and the loop ends.
        position += length + kSizeAfterName;
    }
}

void FlashListResponse::GetBytes(std::vector<std::uint8_t>& out) const
{
    for (const auto& file : flashFile) {
        appendName(out, file.filename);
        utils::appendUnsigned32(out, file.filesize);
    }
    // Marks the end of the list with an empty name. An empty list is therefore one 0x00 byte, not
    // an empty payload. The times of an item have no place in this format.
    out.push_back(0);
}

const command::Codec<FlashListExRequest>& FlashListExRequest::Layout()
{
    using R = FlashListExRequest;
    // The time filter is optional, so the size rule allows nothing at all or exactly one 4-byte
    // number. GetBytes produces the same two shapes.
    static const command::Form<R> form{
        "FlashListExRequest", TAVORIN_HERE,
        {command::UnsignedIfGiven("fromTime", &R::fromTime, "list files created after this timestamp")},
        {command::Number(&R::fromTime, kWord)},
        command::SizeWhere([](std::uint32_t size) { return size == 0 || size == kWordSize; },
                           L", required size=(0 or 4)")};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashListExRequest)

void FlashListExRequest::GetBytes(std::vector<std::uint8_t>& out) const
{
    // Zero means no filter and is expressed by an empty payload, so an explicit 0 can't be told
    // apart from an omitted time.
    if (fromTime != 0) {
        utils::appendUnsigned32(out, fromTime);
    }
}

const command::Codec<FlashListExResponse>& FlashListExResponse::Layout()
{
    using R = FlashListExResponse;
    static const command::Form<R> form{
        "FlashListExResponse", TAVORIN_HERE,
        {
            text::Unsigned("listExVersion", &R::listExVersion, 0, "version of listEx response").Cut(),
            text::Unsigned("chunkIndex", &R::chunkIndex, 0, "index of listEx response").Cut(),
            text::NestedList("flashFile", &R::flashFile, "list of flashFile items"),
        }};
    return form;
}
TAVORIN_COMMAND_DEFINE_TEXT(FlashListExResponse)

FlashListExResponse::FlashListExResponse(const std::uint8_t* payload, std::uint32_t size) : Message(payload, size)
{
    if (size == 0) {
        throwSizeError<FlashListExResponse>(size, L", required size minimum 1 for header");
    }
    // One byte carries two values: 0x03 is chunk 3 of version 0, while 0x13 is chunk 3 of version
    // 1 and is refused just below.
    chunkIndex = payload[0] & 0x0F;
    listExVersion = payload[0] >> 4;
    // Checked before any entry is read, because the entry layout that follows is the one for
    // version 0.
    if (listExVersion != 0) {
        throw std::runtime_error(utils::wstr2str(SizeSubject("") + L", unsupported listExVersion=" +
                                                 std::to_wstring(listExVersion) + L", required<=0"));
    }
    // q is where a name begins, behind the header and its entry's four words.
    for (std::uint32_t q = kExHeaderSize + kExTimesSize; q < size;) {
        // Since q starts at 17 and stays below size here, the 16 bytes in front of it lie within
        // the payload too. A payload shorter than 18 bytes holds no entry and gives an empty list.
        const std::uint32_t length = nameLength(payload + q, size - q);
        if (length == 0) {
            break;
        }
        const std::uint8_t* words = payload + q - kExTimesSize;
        // The words in the payload are created, accessed, modified and size, whereas the item's
        // constructor wants the size first. That is why offset 12 is read ahead of 0, 4 and 8.
        flashFile.emplace_back(nameAt(payload + q, length), utils::getUnsigned(words + 12, kWord),
                               utils::getUnsigned(words, kWord), utils::getUnsigned(words + 4, kWord),
                               utils::getUnsigned(words + 8, kWord));
        // Skips the name, its 0x00 and the next entry's four words. With "a.txt", q goes from 17
        // to 39. A name that runs to the end of the payload without a 0x00 is still kept, unlike
        // in the plain list, and q then lies past size.
        q += length + 1 + kExTimesSize;
    }
}

void FlashListExResponse::GetBytes(std::vector<std::uint8_t>& out) const
{
    // Each value has four bits, so a chunk index of 16 would go out as 0. A version other than 0
    // can be written but is not accepted by the constructor.
    out.push_back(static_cast<std::uint8_t>((chunkIndex & 0x0F) | (listExVersion << 4)));
    for (const auto& file : flashFile) {
        utils::appendUnsigned32(out, file.createTime);
        utils::appendUnsigned32(out, file.accessTime);
        utils::appendUnsigned32(out, file.modifyTime);
        utils::appendUnsigned32(out, file.filesize);
        appendName(out, file.filename);
    }
    // After the last entry this byte lies where the next one's words would start. The reader's q
    // has by then moved beyond it, so the loop ends on size rather than on an empty name.
    out.push_back(0);
}

const command::Codec<FlashGetFirstFileRequest>& FlashGetFirstFileRequest::Layout()
{
    using R = FlashGetFirstFileRequest;
    // The sequence identifier is 8 bits wide in the payload, a single byte.
    static const command::Form<R> form{"FlashGetFirstFileRequest", TAVORIN_HERE,
                                       {text::Unsigned("sequenceID", &R::sequenceID, 0, "sequence identifier").Cut()},
                                       {command::Number(&R::sequenceID, 8)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashGetFirstFileRequest)

const command::Codec<FlashGetFirstFileResponse>& FlashGetFirstFileResponse::Layout()
{
    using R = FlashGetFirstFileResponse;
    static const command::Form<R> form{"FlashGetFirstFileResponse", TAVORIN_HERE,
                                       {
                                           text::Flag("result", &R::result, false, "result 0=false, 1=true"),
                                           text::Unsigned("filePointer", &R::filePointer, 0, "file pointer"),
                                       }};
    return form;
}
TAVORIN_COMMAND_DEFINE_TEXT(FlashGetFirstFileResponse)

FlashGetFirstFileResponse::FlashGetFirstFileResponse(const std::uint8_t* payload, std::uint32_t size)
    : Message(payload, size)
{
    // The size alone decides the meaning: one byte is a plain result flag, four bytes are a file
    // pointer and imply success. No flag accompanies the pointer.
    if (size == 1) {
        result = payload[0] != 0;
    } else if (size == kWordSize) {
        result = true;
        filePointer = utils::getUnsigned(payload, kWord);
    } else {
        throwSizeError<FlashGetFirstFileResponse>(size, L", required size=(1 or 4)");
    }
}

void FlashGetFirstFileResponse::GetBytes(std::vector<std::uint8_t>& out) const
{
    // Success is always written with its pointer, so a one-byte success that was read in goes out
    // again as four bytes. On failure the pointer is dropped.
    if (result) {
        utils::appendUnsigned32(out, filePointer);
    } else {
        out.push_back(0);
    }
}

const command::Codec<FlashGetNextFileRequest>& FlashGetNextFileRequest::Layout()
{
    using R = FlashGetNextFileRequest;
    // The count is signed both as text and in the payload, so a negative value keeps its sign on
    // the way through.
    static const command::Form<R> form{"FlashGetNextFileRequest", TAVORIN_HERE,
                                       {
                                           text::Unsigned("filePointer", &R::filePointer, 0, "file pointer"),
                                           text::Signed("fileCount", &R::fileCount, 0, "file count"),
                                       },
                                       {command::Number(&R::filePointer, kWord),
                                        command::SignedNumber(&R::fileCount, kWord)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashGetNextFileRequest)

namespace {

// File length, sequence identifier and displacement, one byte each, ahead of the data.
constexpr std::uint32_t kNextFileHeaderSize = 3;
// The displacement after a one-byte success answer.
constexpr std::uint8_t kNoDisplacement = 255;

}  // namespace

const command::Codec<FlashGetNextFileResponse>& FlashGetNextFileResponse::Layout()
{
    using R = FlashGetNextFileResponse;
    static const command::Form<R> form{
        "FlashGetNextFileResponse", TAVORIN_HERE,
        {
            text::Flag("result", &R::result, false, "result 0=false, 1=true"),
            text::Unsigned("fileLength", &R::fileLength, 0, "file length").Cut(),
            text::Unsigned("sequenceID", &R::sequenceID, 0, "sequence identifier").Cut(),
            text::Unsigned("displacement", &R::displacement, 0, "file pointer displacement").Cut(),
            text::Bytes("rawdata", &R::rawdata, "Raw data in hex format"),
        }};
    return form;
}
TAVORIN_COMMAND_DEFINE_TEXT(FlashGetNextFileResponse)

FlashGetNextFileResponse::FlashGetNextFileResponse(const std::uint8_t* payload, std::uint32_t size)
    : Message(payload, size)
{
    // Handled before the header check, because a single byte is a bare result and not a truncated
    // header.
    if (size == 1) {
        result = payload[0] != 0;
        TAVORIN_LOG(0, L"FlashGetNextFileResponse result=" << (result ? 1 : 0));
        if (result) {
            displacement = kNoDisplacement;
        }
        return;
    }
    // Only sizes 0 and 2 end up here. A size of exactly 3 passes and is a header with no data
    // behind it.
    if (size < kNextFileHeaderSize) {
        throwSizeError<FlashGetNextFileResponse>(size, L", required size=1 or >3");
    }
    result = true;
    fileLength = payload[0];
    sequenceID = payload[1];
    displacement = payload[2];
    if (displacement == 0) {
        TAVORIN_LOG(0, L"Displacement=0, fileLength=" << unsigned{fileLength} << L", sequenceID="
                                                      << unsigned{sequenceID});
    }
    // Bounded by both the announced length and what arrived. With fileLength 10 and a payload of 8
    // bytes, 5 are copied and fileLength stays 10; bytes beyond fileLength are ignored.
    const std::uint32_t count = std::min<std::uint32_t>(fileLength, size - kNextFileHeaderSize);
    rawdata.assign(payload + kNextFileHeaderSize, payload + kNextFileHeaderSize + count);
}

// Writes what reads back to the same fields: the one-byte answers for a
// failure and for the fields a one-byte success gives, else the header.
void FlashGetNextFileResponse::GetBytes(std::vector<std::uint8_t>& out) const
{
    if (rawdata.empty()) {
        if (!result) {
            out.push_back(0);
            return;
        }
        // These are the values a one-byte success leaves behind. If the displacement were 7
        // instead, the three-byte header 00 00 07 would be needed to keep it.
        if (fileLength == 0 && sequenceID == 0 && displacement == kNoDisplacement) {
            out.push_back(1);
            return;
        }
    }
    // fileLength is written as it stands and not derived from rawdata. It has to be at least the
    // number of data bytes, or the reader cuts the data down to it.
    out.insert(out.end(), {fileLength, sequenceID, displacement});
    out.insert(out.end(), rawdata.begin(), rawdata.end());
}

// ---- File access ----

const command::Codec<FlashOpenRequest>& FlashOpenRequest::Layout()
{
    using R = FlashOpenRequest;
    static const command::Form<R> form{"FlashOpenRequest", TAVORIN_HERE,
                                       {text::Text("filename", &R::filename, L"", "file name to open")},
                                       {command::Name(&R::filename)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashOpenRequest)

const command::Codec<FlashCreateRequest>& FlashCreateRequest::Layout()
{
    using R = FlashCreateRequest;
    static const command::Form<R> form{"FlashCreateRequest", TAVORIN_HERE,
                                       {text::Text("filename", &R::filename, L"", "file name to create")},
                                       {command::Name(&R::filename)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashCreateRequest)

const command::Codec<FlashCloseRequest>& FlashCloseRequest::Layout()
{
    static const command::Form<FlashCloseRequest> form{"FlashCloseRequest", TAVORIN_HERE, {}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashCloseRequest)

const command::Codec<FlashReadRequest>& FlashReadRequest::Layout()
{
    using R = FlashReadRequest;
    static const command::Form<R> form{
        "FlashReadRequest", TAVORIN_HERE,
        {command::UnsignedWithoutDefault("readSize", &R::readSize, "number of bytes to read")},
        {command::Number(&R::readSize, kWord)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashReadRequest)

const command::Codec<FlashReadResponse>& FlashReadResponse::Layout()
{
    using R = FlashReadResponse;
    static const command::Form<R> form{
        "FlashReadResponse", TAVORIN_HERE,
        {
            text::Unsigned("filePointer", &R::filePointer, 0, "pointer to location within file"),
            // For the reader only: not an option.
            text::BaseItems<R>([](const R& response) {
                // Computed from rawdata each time the text is made, so three data bytes show as
                // --payloadSize=3. The leading space separates it from the option before it.
                return L" --payloadSize=" + std::to_wstring(response.rawdata.size());
            }),
            text::Bytes("rawdata", &R::rawdata, "Raw data in hex format"),
        },
        {command::Number(&R::filePointer, kWord), command::Rest(&R::rawdata)}};
    return form;
}
TAVORIN_COMMAND_DEFINE_TEXT(FlashReadResponse)

FlashReadResponse::FlashReadResponse(const std::uint8_t* payload, std::uint32_t size) : Message(payload, size)
{
    // A payload too short for the file pointer is logged and not thrown, unlike in the other
    // responses. The record then exists without values from the payload, so a caller can't count
    // on an exception here.
    if (size < kWordSize) {
        TAVORIN_LOG(0, L"FlashReadResponse: packet too small to have bytes, max_size=" << size);
        return;
    }
    // From here on the layout is fixed, so the byte fields listed in Layout do the work: the
    // 4-byte file pointer and then the data. A payload of exactly 4 bytes is a pointer with no
    // data.
    command::FormOf<FlashReadResponse>().ReadBytes(*this, payload, size);
}

const command::Codec<FlashSeekRequest>& FlashSeekRequest::Layout()
{
    using R = FlashSeekRequest;
    static const command::Form<R> form{
        "FlashSeekRequest", TAVORIN_HERE,
        {text::Unsigned("filePointer", &R::filePointer, 0, "pointer to location within file")},
        {command::Number(&R::filePointer, kWord)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashSeekRequest)

const command::Codec<FlashWriteRequest>& FlashWriteRequest::Layout()
{
    using R = FlashWriteRequest;
    // The data is the whole payload. It has no length or position field in front, so the number of
    // bytes to write follows from the payload's size.
    static const command::Form<R> form{"FlashWriteRequest", TAVORIN_HERE,
                                       {text::Bytes("data", &R::data, "Data in hex format")},
                                       {command::Rest(&R::data)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(FlashWriteRequest)

}  // namespace tavorin
