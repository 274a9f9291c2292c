/*
 * Turns a firmware update file into transfer data for each target and decides whether a run may go
 * on. StateValidate drives the work: OpenFWUFile reads and parses the file, ParseTargetComponent
 * fills the targets map, and the checks of file against device follow. The map must be filled
 * before GetTargetInfo and ValidateInfo, which read it. Findings go through SendProgress into a
 * queue that TakeReports empties, both under reportMutex, while a failure is also left in state,
 * where the later checks look at it.
 */
#include "io/RRPHandler.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "data/Bytes.h"
#include "data/FirmwareUpdateFile.h"
#include "data/Strings.h"
#include "dll/FirmwareSettings.h"
#include "dll/TavorinAPI.h"
#include "io/TimerQueue.h"

namespace tavorin {

namespace {

constexpr std::uint32_t kOldestLayout = 0x10300;
constexpr std::uint32_t kNewestLayout = FirmwareUpdateFile::newestLayout;
// Up to this file version boot times count half seconds.
constexpr std::uint32_t kHalfSecondBootTimes = 0x10500;

// A segment's record: its length (with the header) and address, then its
// bytes. The first chunk leaves room for the 4-byte prefix.
constexpr std::size_t kRecordHeader = 8;
constexpr std::size_t kChunkSize = 1800;
// With the prefix in front, a full first chunk comes to 4 + 8 + 1788 = 1800 bytes, the size of a
// full later one.
constexpr std::size_t kFirstChunkData = kChunkSize - 4 - kRecordHeader;

// Chunks after the first are bare data without a header. With 4000 bytes the header says 4008, and
// the chunks hold 8 + 1788, 1800 and 412 bytes. Empty data still yields one chunk, the header with
// length 8.
void appendChunks(const std::vector<unsigned char>& data, std::uint32_t address,
                  std::vector<std::vector<unsigned char>>& chunks)
{
    std::vector<unsigned char> first(kRecordHeader);
    utils::setUnsigned(first.data(), static_cast<unsigned>(data.size() + kRecordHeader), 32);
    utils::setUnsigned(first.data() + 4, address, 32);
    const std::size_t head = std::min(data.size(), kFirstChunkData);
    first.insert(first.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(head));
    chunks.push_back(std::move(first));
    for (std::size_t offset = head; offset < data.size(); offset += kChunkSize) {
        const std::size_t size = std::min(kChunkSize, data.size() - offset);
        const auto from = data.begin() + static_cast<std::ptrdiff_t>(offset);
        chunks.emplace_back(from, from + static_cast<std::ptrdiff_t>(size));
    }
}

// Follows file order and skips empty pointers; the result is null when no segment has one of the
// types, so callers must test it.
std::shared_ptr<HexSegment> firstSegment(const HexFile& file, std::initializer_list<HexRecordType> types)
{
    for (const auto& segment : file.segments) {
        if (segment && std::find(types.begin(), types.end(), segment->type) != types.end()) {
            return segment;
        }
    }
    return nullptr;
}

}  // namespace

RRPHandler::RRPHandler(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings)
    : port(port),
      node(node),
      resetDefaults(settings.resetDefaults),
      validateHardwareID(settings.validateHardwareID),
      validateHardwareRevision(settings.validateHardwareRevision),
      validateFirmwareID(settings.validateFirmwareID),
      validateComponents(settings.validateComponents),
      fileName(settings.firmwareFile),
      components(settings.components)
{
}

RRPHandler::~RRPHandler() { retire(); }

std::wstring RRPHandler::OpenFWUFile(FirmwareUpdateFile& file)
{
    std::ifstream stream(utils::wstr2str(fileName), std::ios::binary);
    if (!stream) {
        return L"Cannot open fwu file.";
    }
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(stream)),
                                           std::istreambuf_iterator<char>());
    stream.close();
    const std::string& magic = FirmwareUpdateFile::magic;
    unsigned long position = magic.size();
    // The size test comes first because std::equal reads as many bytes as the magic has and would
    // run past the end of a shorter file.
    if (bytes.size() < magic.size() || !std::equal(magic.begin(), magic.end(), bytes.begin()) ||
        !file.ParseBytes(bytes, position)) {
        return L"Invalid fwu file.";
    }
    if (file.layoutVersion == 0) {
        file.layoutVersion = file.fileVersion;
    }
    // Refused only when both numbers lie outside the supported range.
    if (file.layoutVersion >= kOldestLayout) {
        if (file.layoutVersion > kNewestLayout && file.fileVersion > kNewestLayout) {
            return L"Incompatible fwu file (too new).";
        }
    } else if (file.fileVersion < kOldestLayout) {
        return L"Incompatible fwu file (too old).";
    }
    if (file.targets.empty()) {
        return L"No targets in fwu file.";
    }
    bool prepared = true;
    for (std::uint32_t index = 0; index < file.targets.size(); ++index) {
        // The call stands left of && so that each target is parsed even after one has failed; the
        // other way round, the first failure would leave later targets out of the map.
        prepared = ParseTargetComponent(index, file) && prepared;
    }
    if (file.fileVersion <= kHalfSecondBootTimes) {
        for (std::uint32_t index = 0; index < file.targets.size(); ++index) {
            const auto found = targets.find(index);
            if (found != targets.end()) {
                // Integer division rounds down: 5 half seconds become 2 seconds.
                found->second.bootTime /= 2;
            }
        }
    }
    return prepared ? std::wstring() : L"Invalid targets in fwu file.";
}

// Makes the map entry before it looks for content, so a target with nothing to transfer is still
// listed in the component table although the result is false. A null target or an index past the
// end leaves the map alone.
bool RRPHandler::ParseTargetComponent(std::uint32_t index, const FirmwareUpdateFile& file)
{
    if (index >= file.targets.size() || !file.targets[index]) {
        return false;
    }
    const TargetComponent& target = *file.targets[index];
    TargetData& data = targets[index];
    data.info.target = static_cast<std::uint8_t>(target.target);
    data.info.name = utils::str2wstr(target.name);
    data.info.version = target.version;
    data.info.pcaNumber = target.pcaNumber;
    // deviceComponents gives the device's application the same name, so a lone unnamed target can
    // be paired with it by name.
    if (file.targets.size() == 1 && data.info.name.empty()) {
        data.info.name = L"main";
    }

    const HexFile* loader = target.loaderFile.get();
    if (loader && !loader->segments.empty()) {
        data.loaderPayload.clear();
        if (const auto start = firstSegment(*loader, {HexStartSegmentAddress, HexStartLinearAddress})) {
            data.loaderPayload = start->data;
        }
        // Without a start address the first data record is left out too, and the loader payload
        // stays empty.
        if (!data.loaderPayload.empty()) {
            if (const auto first = firstSegment(*loader, {HexData})) {
                data.loaderPayload.insert(data.loaderPayload.end(), first->data.begin(), first->data.end());
            }
        }
    }

    const HexFile* image = target.imageFile.get();
    if (image && !image->segments.empty()) {
        for (unsigned long i = 0; const auto segment = image->GetSegment(i); ++i) {
            if (segment->type != HexData) {
                continue;
            }
            data.prefix.assign(4, 0);
            // Each data segment builds the same four bytes, as they depend on target and file
            // alone: board 0x123456 with firmware id 2 gives 02 12 34 56.
            utils::setUnsigned(data.prefix.data(), (target.pcaNumber & 0xFFFFFFu) | (file.firmwareID << 24), 32);
            appendChunks(segment->data, segment->address, data.chunks);
            data.bootTime = target.bootTime;
        }
    } else if (target.binaryFile && !target.binaryFile->name.empty() && !target.binaryFile->data.empty()) {
        data.uploadName = utils::str2wstr(target.binaryFile->name);
        data.uploadData = target.binaryFile->data;
    }
    return !data.loaderPayload.empty() || !data.chunks.empty() || !data.uploadData.empty();
}

// Goes on after a refused file, so the device's texts are still reported; the failure kept in
// state then holds back the component check and the closing report.
void RRPHandler::StateValidate()
{
    state = StateValidated;
    FirmwareUpdateFile file;
    if (fileName.empty()) {
        SendFailure(RRPInfo::Validation, L"No file provided.");
        state = StateFailed;
    } else {
        const std::wstring error = OpenFWUFile(file);
        if (!error.empty()) {
            SendFailure(RRPInfo::Validation, error);
            state = StateFailed;
        } else {
            SendProgress(RRPInfo::FileFormat,
                         VersionNumberToString(file.fileVersion) + L" (" + VersionNumberToString(kOldestLayout) +
                             L"-" + VersionNumberToString(kNewestLayout) + L")",
                         true);
            if (stopState == StateValidated) {
                SendProgress(RRPInfo::FileResetAdvice, std::to_wstring(file.resetDefaultsAdvice), true);
            }
        }
    }

    ValidateDevice();
    ValidateFile(file);
    if (deviceVersion) {
        versionBefore = RunningVersion(*deviceVersion);
    }
    std::wstring hardware, firmwareID, revision;
    // Called for the version text, which stays in the fileVersion member; ValidateFile has already
    // reported the other texts.
    GetFWUInfo(file, hardware, firmwareID, revision, fileVersion);
    std::wstring table;
    if (GetTargetInfo(table)) {
        SendProgress(RRPInfo::Components, table, true);
    }

    // ValidateInfo leaves revisionOK untouched when the revision does not fit, so the flags must
    // start out false.
    bool hardwareOK = false;
    bool firmwareOK = false;
    bool revisionOK = false;
    if (ValidateInfo(file, deviceVersion, hardwareOK, firmwareOK, revisionOK)) {
        // The first mismatch whose option is set ends the checks.
        const struct {
            bool accepted;
            bool enforced;
            const wchar_t* message;
        } checks[] = {
            {hardwareOK, validateHardwareID, L"Hardware ID mismatch."},
            {revisionOK, validateHardwareRevision, L"Hardware revision mismatch."},
            {firmwareOK, validateFirmwareID, L"Firmware ID mismatch."},
        };
        for (const auto& check : checks) {
            if (check.accepted) {
                continue;
            }
            SendProgress(RRPInfo::Validation, check.message, false);
            if (check.enforced) {
                // SendProgress only queues the text; this keeps it for the run's outcome as well.
                noteFailure(check.message);
                state = StateFailed;
                break;
            }
        }
    }

    // An empty selection is spelled out here: a file with three targets gives 0, 1, 2.
    if (components.empty()) {
        for (std::uint32_t index = 0; index < file.targets.size(); ++index) {
            components.push_back(index);
        }
    }
    std::sort(components.begin(), components.end());

    if (state != StateFailed && validateComponents) {
        for (const std::uint32_t index : components) {
            if (targets.count(index) == 0) {
                // The loop goes on, so each missing index gets its own report.
                SendFailure(RRPInfo::Validation, L"Component " + std::to_wstring(index) + L" does not exist");
                state = StateFailed;
            }
        }
    }

    if (state != StateFailed) {
        // A closed link or an absent device is reported but does not fail the run at this step.
        if (ConnectionFind(port)) {
            if (deviceVersion) {
                SendProgress(RRPInfo::Validation, L"OK", true);
            } else {
                SendProgress(RRPInfo::Validation, L"No device detected.", false);
            }
        } else {
            SendProgress(RRPInfo::Validation, L"Connection is closed.", false);
        }
    }
    // Two ticks of 200 ms pass before the next step.
    stepCountdown = 2;
}

// The byte enters at the low end, so eight shifts carry it into the high byte and the polynomial
// meets it in the next call. A crc of 0x8000 with byte 0 gives 0x9188; a crc of 0 with byte 1
// gives 0x0100.
std::uint16_t RRPHandler::crc16_update(std::uint16_t crc, std::uint8_t byte)
{
    std::uint16_t x = crc ^ byte;
    for (int bit = 0; bit < 8; ++bit) {
        const bool carry = (x & 0x8000u) != 0;
        x = static_cast<std::uint16_t>(x << 1);
        if (carry) {
            x ^= 0x1021u;
        }
    }
    return x;
}

// reportMutex comes last in the lock order, so this may be called while stateMutex is held.
void RRPHandler::SendProgress(RRPInfoType kind, const std::wstring& text, bool success)
{
    const std::lock_guard<std::mutex> lock(reportMutex);
    reports.emplace_back(success, kind, text);
}

std::vector<RRPProgress> RRPHandler::TakeReports()
{
    const std::lock_guard<std::mutex> lock(reportMutex);
    std::vector<RRPProgress> taken;
    // Swapping empties the queue and keeps the lock short, however many reports wait.
    taken.swap(reports);
    return taken;
}

}  // namespace tavorin
