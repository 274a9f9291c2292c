/*
 * Writes the log file of a source, or a file downloaded from a node, and starts a new file when a
 * size or duration limit is reached. WriteToFile splits first if SplitDue says so, then has
 * InitializeFile put the node records in front, then writes the caller's bytes; downloaded blocks
 * land at their own offsets behind the header. callMutex serialises whole calls and filesMutex
 * guards the open streams; where both are needed, callMutex is taken first. rawFileInfo describes
 * the current file and is renewed by OpenTvlogFile.
 */
#include "io/logger/TvlogWriter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "data/Bytes.h"
#include "data/DeviceInfo.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/LogColumns.h"
#include "io/CompressStream.h"
#include "io/ConnectionHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SACPHeader.h"

namespace tavorin {

namespace fs = std::filesystem;

namespace {

constexpr std::array<char, 5> kTvlogWriterMagic = {'T', 'V', 'L', 'O', 'G'};
// Readers take at most this many bytes of kind and payload.
constexpr std::size_t kMaxRecordBody = 8192;
constexpr std::size_t kReservePiece = 1024;
constexpr std::uint8_t kVersionMessage = 3;
constexpr std::uint8_t kSerialMessage = 2;
const std::wstring kConfigFileName = L"CONFIG.CFG";

// Lower-cased, after one compression suffix; empty without any ".".
std::wstring typeExtension(std::wstring name)
{
    // Only one compression suffix goes: Run.TVLOG.gz gives .tvlog, a.gz.bz2 gives .gz, and a.gz
    // gives an empty result.
    utils::toLower(name);
    for (const wchar_t* suffix : {L".gz", L".bz2", L".z"}) {
        if (utils::hasSuffix(name, suffix)) {
            name.erase(name.rfind(L'.'));
            break;
        }
    }
    const auto dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

// Tags and headers of a message the node would send: addressing, then `inner`.
std::vector<std::uint8_t> nodeHeaders(unsigned node, bool routed, const std::shared_ptr<SubProtocolHeader>& inner)
{
    HeaderMap headers;
    headers[AP] = std::make_shared<AddressingProtocolHeader>(node, 0, routed, 0);
    headers[inner->type] = inner;
    return GeneralProtocolHeader::getBytes(headers);
}

// A fresh uncompressed file beside the target.
std::unique_ptr<CompressedWriter> createPartFile(const std::wstring& target)
{
    // Tries .part, then .part1 up to .part100, so that an existing file is not overwritten. Only
    // file_exists moves on to the next number; any other failure, or a taken .part100, is thrown.
    for (unsigned number = 0;; ++number) {
        const std::wstring name = target + L".part" + (number == 0 ? std::wstring() : std::to_wstring(number));
        try {
            return std::make_unique<CompressedWriter>(name, None, std::ios_base::out | std::ios_base::binary,
                                                      FileCreation::CreateNew);
        } catch (const std::ios_base::failure& failure) {
            if (failure.code() != std::errc::file_exists || number >= 100) {
                throw;
            }
        }
    }
}

}  // namespace

TvlogWriter::TvlogWriter(const LogWriterSettings& settings, const std::wstring& source, unsigned node,
                         const FlashFileItem& flashFile, const DeviceInfo& device, bool writeSourceInfo)
    : LogWriter(settings, source), flashFile(flashFile), writeSourceInfo(writeSourceInfo)
{
    // Set before the file is opened, since OpenTvlogFile reads it. With equal types the downloaded
    // bytes make up the whole file, and neither magic nor node records go in front of them.
    sameFormat = IsDownload() && typeExtension(flashFile.filename) == typeExtension(fileSettings.logfile);
    const std::lock_guard<std::mutex> lock(filesMutex);
    OpenTvlogFile(false);
    // A download never takes per-node records: they would land where the
    // downloaded blocks go.
    if (IsDownload()) {
        initialized = true;
    }
    CompressedWriter* out = Output();
    if (out == nullptr || sameFormat) {
        return;
    }
    const std::vector<std::uint8_t> info = GetInfoBytes(node, device, false);
    if (!info.empty()) {
        initialized = true;
        Put(*out, info);
        // Bytes put in front of the content have to be counted, because WriteLocked adds
        // headerBytes to the offset of a block. Without this the first block would overwrite these
        // records.
        rawFileInfo.headerBytes += info.size();
    }
    if (flashFile.filename == kConfigFileName) {
        std::vector<std::uint8_t> frame(5);
        // The downloaded configuration becomes the payload of one record, whose length includes
        // the 5 bytes of this frame: a file of 100 bytes gets length 105.
        utils::setUnsigned(frame.data(), flashFile.filesize + 5, 32);
        frame[4] = FLASH_FILE_NODE_CONFIG;
        Put(*out, frame);
        rawFileInfo.headerBytes += frame.size();
    }
}

TvlogWriter::~TvlogWriter()
{
    Close();
}

std::uint64_t TvlogWriter::GetExpectedFileSize() const
{
    return rawFileInfo.expectedSize;
}

void TvlogWriter::Close()
{
    const std::lock_guard<std::mutex> call(callMutex);
    if (closed) {
        return;
    }
    Close(true);
    LogWriter::Close();
}

void TvlogWriter::Close(bool lock)
{
    // False is for a caller that already holds filesMutex, as WriteLocked does when a download
    // completes; a std::mutex must not be locked again by the same thread.
    if (!lock) {
        CloseTvlogFile();
        return;
    }
    const std::lock_guard<std::mutex> files(filesMutex);
    CloseTvlogFile();
}

std::vector<std::uint8_t> TvlogWriter::GetInfoBytes(unsigned node, const DeviceInfo& device, bool routed) const
{
    std::vector<std::uint8_t> records;
    const auto add = [&](std::uint8_t messageType, const std::vector<unsigned char>& response) {
        if (response.empty()) {
            return;
        }
        const auto service = std::make_shared<ServiceProtocolHeader>(
            SERVICE_DEVICE, messageType, response, ServiceProtocolHeader::kUnrequested, std::uint8_t{1});
        const auto record =
            ConnectionHandler::CreateFlashDumpStr(nodeHeaders(node, routed, service), FLASH_FILE_PROTOCOL_MESSAGE);
        records.insert(records.end(), record.begin(), record.end());
    };
    add(kVersionMessage, device.ServiceResponseGetVersion::GetRawData());
    add(kSerialMessage, device.ServiceResponseGetSerialNr::GetRawData());
    return records;
}

void TvlogWriter::WriteToFile(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    const std::lock_guard<std::mutex> call(callMutex);
    if (!fileSettings.enableLogging || fileSettings.logfile.empty() || closed) {
        return;
    }
    // Checked before the write, so a split falls between two writes and the bytes at hand go to
    // the new file. A file can therefore pass the limit by its last write.
    if (SplitDue()) {
        // Under the lock too, so that the file names read from other
        // threads never see the entry half replaced.
        const std::lock_guard<std::mutex> files(filesMutex);
        CloseTvlogFile();
        OpenTvlogFile(true);
    }
    // Called without filesMutex, since WriteRecord takes it for each record. An empty write gets
    // this far too, so it can split the file and write the node records.
    InitializeFile();
    if (bytes.empty()) {
        return;
    }
    WriteRecord(bytes, offset);
}

bool TvlogWriter::ReadsOrientation(unsigned /*pass*/) const
{
    return false;
}

bool TvlogWriter::SplitDue()
{
    // The file cannot be larger than what it held and what went in since:
    // below the limit there is nothing to ask the file system. The bound
    // only changes under callMutex, held here.
    const std::optional<std::uint64_t> bound = SizeBound();
    // With a limit of 1000, a bound of 999 skips the size query, while 1000 or an unknown bound
    // leads to it. A limit of 0 or less means none.
    const bool belowLimit =
        fileSettings.maxFileSize <= 0 || (bound && *bound < static_cast<std::uint64_t>(fileSettings.maxFileSize));
    if (fileSettings.maxDuration <= 0 && belowLimit) {
        return false;
    }
    const std::lock_guard<std::mutex> files(filesMutex);
    bool split = false;
    if (fileSettings.maxDuration > 0) {
        if (const auto transformer = ConnectionHandler::getTransformer(sourceName)) {
            const double last = transformer->getLastTimestamp();
            // 0 marks a start not taken yet, so the first check after opening measures no time.
            // From a start of 100 and with a maxDuration of 60, the split comes once the timestamp
            // reaches 160.
            if (fileStartTime == 0) {
                fileStartTime = last;
            }
            split = last - fileStartTime >= static_cast<double>(fileSettings.maxDuration);
        }
    }
    if (!belowLimit) {
        const std::wstring name = GetActiveFileNameUnlocked(0);
        if (!name.empty()) {
            // The size on disk: what the stream still buffers is not counted.
            std::error_code error;
            const std::uintmax_t size = fs::file_size(fs::path(name), error);
            if (error) {
                TAVORIN_LOG(0, L"std::filesystem::file_size failed: " << utils::str2wstr(error.message()));
            } else if (size >= static_cast<std::uintmax_t>(fileSettings.maxFileSize)) {
                split = true;
            }
        }
    }
    return split;
}

void TvlogWriter::InitializeFile()
{
    if (initialized) {
        return;
    }
    initialized = true;
    const LogColumnsNodeSource nodes = LogColumns::GetNodeSource();
    const std::vector<std::uint32_t> ids = nodes.nodeIDs ? nodes.nodeIDs(sourceName) : std::vector<std::uint32_t>();
    for (const std::uint32_t node : ids) {
        const DeviceInfo device = nodes.deviceInfo ? nodes.deviceInfo(sourceName, node) : DeviceInfo(0UL);
        const bool routed = device.GetConnectionType() == DEVICE_CONNECTION_ROUTED;
        const std::vector<std::uint8_t> info = GetInfoBytes(node, device, routed);
        if (!info.empty()) {
            WriteRecord(info, AppendOffset);
        }
        // Written even for an empty configuration.
        const TavorinConfig config = nodes.configuration ? nodes.configuration(sourceName, node) : TavorinConfig();
        const auto data = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
        WriteRecord(ConnectionHandler::CreateFlashDumpStr(nodeHeaders(node, routed, data), config.GetBytes(),
                                                          FLASH_FILE_PROTOCOL_MESSAGE),
                    AppendOffset);
    }
    // Tried again on the next write until the source knows a node.
    initialized = !ids.empty();
}

void TvlogWriter::WriteRecord(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    const std::lock_guard<std::mutex> files(filesMutex);
    WriteLocked(bytes, offset);
}

void TvlogWriter::WriteLocked(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    const auto entry = files.find(0);
    // A completed download has closed its file and removed the entry, so a block that gets here
    // afterwards is logged and dropped.
    if (entry == files.end()) {
        TAVORIN_LOG(0, L"no logstream");
        return;
    }
    if (!entry->second) {
        TAVORIN_LOG(0, L"no output");
        return;
    }
    CompressedWriter& out = *Output();
    if (offset == AppendOffset) {
        Put(out, bytes);
        CheckWritten(out);
        return;
    }
    // Offsets count from the start of the downloaded content: with 5 header bytes, a block at 1024
    // goes to 1029.
    const std::uint64_t position = rawFileInfo.headerBytes + offset;
    out.seekp(static_cast<std::streamoff>(position));
    Put(out, bytes);
    CheckWritten(out);
    // A block beyond the end leaves a gap the file holds too.
    if (sizeBound && *sizeBound < position + bytes.size()) {
        sizeBound = position + bytes.size();
    }
    // This is the end of the latest block, not a total. Blocks may come out of order, so arrived
    // keeps ranges, such as 1024 to 1536 for 512 bytes at 1024, and decides when the file is
    // complete.
    rawFileInfo.received = offset + bytes.size();
    rawFileInfo.arrived.Add(offset, rawFileInfo.received);
    // Of unknown size, the file stays open for every block until the close;
    // a block read again into a gap may come after the last one.
    if (rawFileInfo.expectedSize != 0 && rawFileInfo.arrived.Complete(rawFileInfo.expectedSize)) {
        TAVORIN_LOG(0, L"rawfile " << rawFileInfo.fileName << L" is complete");
        // Destroys the stream that out refers to, so nothing may use out after this.
        Close(false);
    }
}

// Counts bytes as added even when they overwrite reserved zeros. A bound that is too high only
// costs a size query in SplitDue, while one that is too low would miss a split.
void TvlogWriter::Put(std::ostream& out, const char* bytes, std::size_t count)
{
    out.write(bytes, static_cast<std::streamsize>(count));
    if (sizeBound) {
        *sizeBound += count;
    }
}

void TvlogWriter::Put(std::ostream& out, const std::vector<std::uint8_t>& bytes)
{
    Put(out, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Has to run after Create and before the first Put, which adds to the size found here. At most one
// of the two fields gets set; with neither, SplitDue asks the file system whenever a size limit is
// set.
void TvlogWriter::StartSizeBound()
{
    sizeBound.reset();
    compressedStart.reset();
    // A download into a compressed name goes through another file first:
    // its size is asked every time.
    if (fileSettings.maxFileSize <= 0 || rawFileInfo.fileName.empty()) {
        return;
    }
    const bool compressed = CompressedStream::GetCompressionScheme(rawFileInfo.fileName) != None;
    if (compressed && IsDownload()) {
        return;
    }
    std::error_code error;
    const std::uintmax_t existing = fs::file_size(fs::path(rawFileInfo.fileName), error);
    if (error) {
        return;
    }
    // A compressor may emit more bytes than it takes in: what reached the
    // file is counted behind it instead.
    if (compressed) {
        compressedStart = existing;
    } else {
        sizeBound = existing;
    }
}

std::optional<std::uint64_t> TvlogWriter::SizeBound()
{
    if (sizeBound) {
        return sizeBound;
    }
    const CompressedWriter* out = compressedStart ? Output() : nullptr;
    if (out == nullptr) {
        return std::nullopt;
    }
    return *compressedStart + out->GetDeviceBytes();
}

CompressedWriter* TvlogWriter::Output()
{
    if (downloadContent) {
        return downloadContent.get();
    }
    const auto entry = files.find(0);
    return entry == files.end() ? nullptr : entry->second.get();
}

// Needs filesMutex held. Clearing initialized lets InitializeFile write the node records into the
// new file too, and a start time of 0 makes SplitDue take a new one.
void TvlogWriter::OpenTvlogFile(bool split)
{
    initialized = false;
    fileStartTime = 0;
    bool created = false;
    const ExistBehaviour behaviour = fileSettings.existBehaviour;
    if (split && (behaviour == EXIST_OVERWRITE || behaviour == EXIST_APPEND)) {
        // The same name again would truncate the part just written, or
        // append to a file already at its limit: number the parts instead.
        fileSettings.existBehaviour = EXIST_AUTO_NUMBER;
        try {
            created = Create(0, {});
        } catch (...) {
            fileSettings.existBehaviour = behaviour;
            throw;
        }
        // Restored on both ways out, because the next split has to find the configured behaviour
        // to take this branch again.
        fileSettings.existBehaviour = behaviour;
        TAVORIN_LOG(-1, L"split with exist behaviour " << behaviour << L" continues in "
                                                      << GetActiveFileNameUnlocked(0));
    } else {
        created = Create(0, {});
    }

    // Renewed after Create, which settles the active file name, and before StartSizeBound, which
    // uses that name.
    rawFileInfo = RawFileInfo();
    rawFileInfo.fileName = GetActiveFileNameUnlocked(0);
    StartSizeBound();
    rawFileInfo.expectedSize = flashFile.filesize;
    rawFileInfo.createTime = flashFile.createTime;
    rawFileInfo.modifyTime = flashFile.modifyTime;
    rawFileInfo.accessTime = flashFile.accessTime;

    // Positioned writes need a file that can seek: a compressed target gets
    // the download through an uncompressed file, compressed when it closes.
    if (IsDownload() && !rawFileInfo.fileName.empty() &&
        CompressedStream::GetCompressionScheme(rawFileInfo.fileName) != None) {
        downloadContent = createPartFile(rawFileInfo.fileName);
    }

    // headerBytes stays 0 here, so blocks land at the offsets they have in the downloaded file.
    if (sameFormat) {
        initialized = true;
        return;
    }
    CompressedWriter* out = Output();
    if (out == nullptr) {
        return;
    }
    if (created || fileSettings.existBehaviour != EXIST_APPEND) {
        Put(*out, kTvlogWriterMagic.data(), kTvlogWriterMagic.size());
        rawFileInfo.headerBytes += kTvlogWriterMagic.size();
        const std::vector<std::uint8_t> info = writeSourceInfo ? SourceInfoRecord() : std::vector<std::uint8_t>();
        Put(*out, info);
        rawFileInfo.headerBytes += info.size();
    }
    if (rawFileInfo.expectedSize != 0) {
        const std::vector<char> zeros(kReservePiece, 0);
        // Zeros reserve room for the content: 2500 bytes go out as 1024, 1024 and 452.
        for (std::uint64_t left = rawFileInfo.expectedSize; left > 0;) {
            const std::size_t piece = left < kReservePiece ? static_cast<std::size_t>(left) : kReservePiece;
            Put(*out, zeros.data(), piece);
            left -= piece;
        }
        // Back to the end of the header, so that the node records the constructor adds follow it
        // directly instead of landing behind the zeros.
        out->seekp(static_cast<std::streamoff>(rawFileInfo.headerBytes));
    }
}

std::vector<std::uint8_t> TvlogWriter::SourceInfoRecord() const
{
    LogWriterSourceInfo info = sourceInfo;
    std::vector<std::uint8_t> encoding = DataProtocolHeader::encodeInfo(info);
    // The 1 is the kind byte, so an encoding of 8191 bytes fits and one of 8192 does not.
    const auto fits = [](const std::vector<std::uint8_t>& bytes) { return 1 + bytes.size() <= kMaxRecordBody; };
    if (!fits(encoding)) {
        // Readers refuse a longer record: keep the longest description
        // prefix that fits.
        const std::wstring full = sourceInfo.description;
        std::size_t low = 0;
        std::size_t high = full.size();
        while (low < high) {
            // Rounded up so that the range shrinks each time: between 4 and 5 it tries 5, where
            // rounding down would try 4 again without end if that fits. The search relies on a
            // longer description not giving a shorter encoding.
            const std::size_t middle = low + (high - low + 1) / 2;
            info.description = full.substr(0, middle);
            if (fits(DataProtocolHeader::encodeInfo(info))) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        // The last try may have been too long, so the text is set again from the result.
        info.description = full.substr(0, low);
        encoding = DataProtocolHeader::encodeInfo(info);
        TAVORIN_LOG(-1, L"source information too long for a record: description cut from " << full.size()
                                                                                          << L" to " << low
                                                                                          << L" characters");
    }
    if (encoding.empty()) {
        return {};
    }
    return ConnectionHandler::CreateFlashDumpStr(encoding, FLASH_FILE_SOURCE_INFO);
}

// Needs filesMutex held. A compressed download is copied while its target is still open, then the
// target is closed, and the modification time is set last, since later writes would change it.
// When a completed download has closed its file already, Close comes here again and finds no
// entry.
void TvlogWriter::CloseTvlogFile()
{
    const auto entry = files.find(0);
    if (entry != files.end()) {
        if (entry->second) {
            try {
                FinishCompressedDownload();
            } catch (const std::exception& error) {
                NoteWriteFailure(utils::str2wstr(error.what()));
            }
            CloseChecked(*entry->second);
        }
        files.erase(entry);
    }
    // Also lets go of the part file when the copy threw before doing so.
    downloadContent.reset();
    if (fileSettings.useFlashCreateDate && rawFileInfo.createTime != 0) {
        SetModificationTime();
    }
    TAVORIN_LOG(1, L"Erasing RawFileInfo for " << rawFileInfo.fileName);
}

void TvlogWriter::FinishCompressedDownload()
{
    if (!downloadContent) {
        return;
    }
    // Closed before it is read back, so that buffered bytes have reached the part file.
    downloadContent->Close();
    const std::wstring partName = downloadContent->GetName();
    downloadContent.reset();
    std::ostream& target = *files.at(0);
    {
        std::ifstream part(fs::path(partName), std::ios_base::binary);
        std::array<char, 65536> buffer{};
        // The last read comes up short and fails, yet has filled part of the buffer: 100000 bytes
        // arrive as 65536 and 34464, and a gcount of 0 then ends the loop.
        while (part.read(buffer.data(), buffer.size()) || part.gcount() > 0) {
            target.write(buffer.data(), part.gcount());
        }
    }
    std::error_code ignored;
    fs::remove(fs::path(partName), ignored);
}

void TvlogWriter::SetModificationTime() const
{
    // The node file's creation time becomes the modification time; the
    // access time stays, and a missing file is not created.
    std::array<timespec, 2> times{};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(rawFileInfo.createTime);
    times[1].tv_nsec = 0;
    const std::string path = fs::path(rawFileInfo.fileName).string();
    // A failure is only logged, and a file that is gone is passed over without a message.
    if (::utimensat(AT_FDCWD, path.c_str(), times.data(), 0) != 0 && errno != ENOENT) {
        TAVORIN_LOG(0, L"fileName=" << rawFileInfo.fileName << L", unable to set createDate");
    }
}

}  // namespace tavorin
