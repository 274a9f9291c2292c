// Group 2: the file system on a node's flash: its state, check and format,
// the directory, and the access to one file (open, create, read, write,
// seek, close).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/command/TavorinCommand.h"

namespace tavorin {

enum FlashCommands : std::uint8_t {
    FlashStatus = 1,
    FlashCheck = 2,
    FlashFormat = 3,
    FlashGetFirstFile = 4,
    FlashGetNextFile = 5,
    FlashList = 6,
    FlashOpen = 7,
    FlashClose = 8,
    FlashRead = 9,
    FlashSeek = 10,
    FlashListEx = 11,
    FlashCreate = 12,
    FlashWrite = 13,
};

class FlashCommand : public TavorinCommand {
public:
    using TavorinCommand::TavorinCommand;

    unsigned GetGroup() const override { return 2; }

    // "FlashRead" for FlashRead; empty for a value that is no type.
    static std::wstring GetName(FlashCommands type);
    // "<name> request" or "<name> response".
    static std::wstring SizeSubject(std::uint8_t type, bool response, const std::string& className);

    // The whole command item, header included; empty for an unknown type.
    static std::shared_ptr<TavorinCommand> Parse(const std::uint8_t* data, std::uint32_t size);
    // The whole envelope text; empty for another group or an unknown type.
    static std::shared_ptr<TavorinCommand> Parse(const std::wstring& text);
};

// ---- File-system state ----

enum FlashStateType : std::uint32_t {
    FlashStateOK = 0,
    FlashStateVersionInvalid = 1,
    FlashStateUnsupported = 2,
    FlashStateError = 3,
    FlashStateNotFound = 4,
};

enum FilesystemCode : std::uint32_t {
    FilesystemZentaloFS = 1,
    FilesystemFAT16 = 2,
    FilesystemFAT32 = 3,
};

class FlashStatusRequest final : public command::Message<FlashStatusRequest, FlashCommand, FlashStatus, false> {
public:
    FlashStatusRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashStatusRequest);
};

// Two layouts: version 0 (16 bytes, with data state and revisions) and
// version 1 (22 bytes, with 64-bit sizes), told apart by bit 6 of byte 0.
class FlashStatusResponse final : public command::Message<FlashStatusResponse, FlashCommand, FlashStatus, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(FlashStatusResponse);
    void GetBytes(std::vector<std::uint8_t>& out) const override;

    static std::wstring FlashStateToString(FlashStateType state);

    FlashStateType state = FlashStateOK;
    std::uint8_t dataState = 0;
    std::uint8_t version = 0;
    FilesystemCode code = FilesystemFAT16;
    std::uint8_t hardwareRevision = 0;
    std::uint8_t softwareMajorRevision = 0;
    std::uint8_t softwareMinorRevision = 0;
    std::uint8_t softwareHotFix = 0;
    std::uint64_t memorySize = 0;
    std::uint64_t freeMemorySize = 0;
    std::uint32_t nFileSequences = 0;
    std::uint8_t reserved1 = 0;
};

class FlashCheckRequest final : public command::Message<FlashCheckRequest, FlashCommand, FlashCheck, false> {
public:
    FlashCheckRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashCheckRequest);
};

TAVORIN_ACKNOWLEDGE(FlashCheckResponse, FlashCommand, FlashCheck);

class FlashFormatRequest final : public command::Message<FlashFormatRequest, FlashCommand, FlashFormat, false> {
public:
    FlashFormatRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashFormatRequest);

    bool formatData = false;
    bool formatConfig = false;
    // FAT16 instead of FAT32 for the data area.
    bool formatAsFAT16 = false;
};

TAVORIN_ACKNOWLEDGE(FlashFormatResponse, FlashCommand, FlashFormat);

// ---- Directory ----

// One file on a node's flash; each list response writes it in its own layout.
class FlashFileItem {
public:
    FlashFileItem() = default;
    FlashFileItem(std::wstring filename, std::uint32_t filesize);
    FlashFileItem(std::wstring filename, std::uint32_t filesize, std::uint32_t createTime, std::uint32_t accessTime,
                  std::uint32_t modifyTime);
    explicit FlashFileItem(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    std::wstring filename;
    std::uint32_t filesize = 0;
    // Unix times in seconds, known when hasExtendedInfo.
    std::uint32_t createTime = 0;
    std::uint32_t accessTime = 0;
    std::uint32_t modifyTime = 0;
    bool hasExtendedInfo = false;
};

class FlashListRequest final : public command::Message<FlashListRequest, FlashCommand, FlashList, false> {
public:
    FlashListRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashListRequest);
};

// Entries of name, 0x00 and 4 size bytes, ended by an empty name.
class FlashListResponse final : public command::Message<FlashListResponse, FlashCommand, FlashList, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(FlashListResponse);
    void GetBytes(std::vector<std::uint8_t>& out) const override;

    std::vector<FlashFileItem> flashFile;
};

class FlashListExRequest final : public command::Message<FlashListExRequest, FlashCommand, FlashListEx, false> {
public:
    FlashListExRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashListExRequest);
    // No payload for 0.
    void GetBytes(std::vector<std::uint8_t>& out) const override;

    // Only files created after this Unix time; 0 for all.
    std::uint32_t fromTime = 0;
};

// A header byte (version, chunk index), then entries with times, ended by
// an empty name.
class FlashListExResponse final : public command::Message<FlashListExResponse, FlashCommand, FlashListEx, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(FlashListExResponse);
    void GetBytes(std::vector<std::uint8_t>& out) const override;

    std::uint8_t listExVersion = 0;
    std::uint8_t chunkIndex = 0;
    std::vector<FlashFileItem> flashFile;
};

class FlashGetFirstFileRequest final
    : public command::Message<FlashGetFirstFileRequest, FlashCommand, FlashGetFirstFile, false> {
public:
    FlashGetFirstFileRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashGetFirstFileRequest);

    std::uint8_t sequenceID = 0;
};

// One byte (result) or four (the file pointer of a success).
class FlashGetFirstFileResponse final
    : public command::Message<FlashGetFirstFileResponse, FlashCommand, FlashGetFirstFile, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(FlashGetFirstFileResponse);
    void GetBytes(std::vector<std::uint8_t>& out) const override;

    bool result = false;
    std::uint32_t filePointer = 0;
};

class FlashGetNextFileRequest final
    : public command::Message<FlashGetNextFileRequest, FlashCommand, FlashGetNextFile, false> {
public:
    FlashGetNextFileRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashGetNextFileRequest);

    std::uint32_t filePointer = 0;
    std::int32_t fileCount = 0;
};

// One byte (result) or three header bytes and raw data of the file.
class FlashGetNextFileResponse final
    : public command::Message<FlashGetNextFileResponse, FlashCommand, FlashGetNextFile, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(FlashGetNextFileResponse);
    void GetBytes(std::vector<std::uint8_t>& out) const override;

    bool result = false;
    std::uint8_t fileLength = 0;
    std::uint8_t sequenceID = 0;
    // 255 after a one-byte success answer.
    std::uint8_t displacement = 0;
    std::vector<std::uint8_t> rawdata;
};

// ---- File access ----

class FlashOpenRequest final : public command::Message<FlashOpenRequest, FlashCommand, FlashOpen, false> {
public:
    FlashOpenRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashOpenRequest);

    std::wstring filename;
};

TAVORIN_ACKNOWLEDGE(FlashOpenResponse, FlashCommand, FlashOpen);

class FlashCreateRequest final : public command::Message<FlashCreateRequest, FlashCommand, FlashCreate, false> {
public:
    FlashCreateRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashCreateRequest);

    std::wstring filename;
};

TAVORIN_ACKNOWLEDGE(FlashCreateResponse, FlashCommand, FlashCreate);

class FlashCloseRequest final : public command::Message<FlashCloseRequest, FlashCommand, FlashClose, false> {
public:
    FlashCloseRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashCloseRequest);
};

TAVORIN_ACKNOWLEDGE(FlashCloseResponse, FlashCommand, FlashClose);

class FlashReadRequest final : public command::Message<FlashReadRequest, FlashCommand, FlashRead, false> {
public:
    FlashReadRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashReadRequest);

    std::uint32_t readSize = 0;
};

// The bytes read and where in the file they begin. Fewer than 4 bytes are
// logged, not thrown: the transfers take empty data as an invalid answer.
class FlashReadResponse final : public command::Message<FlashReadResponse, FlashCommand, FlashRead, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(FlashReadResponse);

    std::uint32_t filePointer = 0;
    std::vector<std::uint8_t> rawdata;
};

class FlashSeekRequest final : public command::Message<FlashSeekRequest, FlashCommand, FlashSeek, false> {
public:
    FlashSeekRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashSeekRequest);

    std::uint32_t filePointer = 0;
};

TAVORIN_ACKNOWLEDGE(FlashSeekResponse, FlashCommand, FlashSeek);

class FlashWriteRequest final : public command::Message<FlashWriteRequest, FlashCommand, FlashWrite, false> {
public:
    FlashWriteRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(FlashWriteRequest);

    std::vector<std::uint8_t> data;
};

TAVORIN_ACKNOWLEDGE(FlashWriteResponse, FlashCommand, FlashWrite);

}  // namespace tavorin
