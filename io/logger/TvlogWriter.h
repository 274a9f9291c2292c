// The writer of the own binary log: records handed over as raw bytes, with
// the magic, the source information and the nodes' identification and
// configuration records added by the writer; live recordings split by size
// or sample time; node files downloaded from flash stored in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "data/ByteRanges.h"
#include "data/command/FlashCommands.h"
#include "io/logger/LogWriter.h"

namespace tavorin {

class DeviceInfo;

// Facts about the file open at file index 0.
struct RawFileInfo {
    std::wstring fileName;
    // Size of the node file being downloaded; 0 for every other use.
    std::uint64_t expectedSize = 0;
    std::int64_t createTime = 0;
    std::int64_t modifyTime = 0;
    std::int64_t accessTime = 0;
    // End of the last downloaded block written.
    std::uint64_t received = 0;
    // Every downloaded byte written: the file closes once it holds all.
    ByteRanges arrived;
    // Bytes the writer put in front of the downloaded content.
    std::uint64_t headerBytes = 0;
};

class TvlogWriter : public LogWriter {
public:
    // node, flashFile and device describe a file downloaded from a node;
    // an empty flashFile for every other use. Opens the first file; open
    // failures propagate.
    TvlogWriter(const LogWriterSettings& settings, const std::wstring& source, unsigned node,
                const FlashFileItem& flashFile, const DeviceInfo& device, bool writeSourceInfo);
    ~TvlogWriter() override;

    // offset: AppendOffset for a complete record, else the position of a
    // downloaded block inside the node file.
    void WriteToFile(const std::vector<std::uint8_t>& bytes, std::size_t offset) override;
    // The records are copied as they are; no sample is read.
    bool ReadsOrientation(unsigned pass) const override;
    std::uint64_t GetExpectedFileSize() const;
    void Close() override;
    // Closes the current file; without `lock` the caller holds filesMutex.
    void Close(bool lock);

    // The node's version and serial-number records, each when known.
    std::vector<std::uint8_t> GetInfoBytes(unsigned node, const DeviceInfo& device, bool routed) const;

private:
    void OpenTvlogFile(bool split);
    void CloseTvlogFile();
    void InitializeFile();
    // One record or block under filesMutex, without the whole-call lock.
    void WriteRecord(const std::vector<std::uint8_t>& bytes, std::size_t offset);
    void WriteLocked(const std::vector<std::uint8_t>& bytes, std::size_t offset);
    bool SplitDue();
    std::vector<std::uint8_t> SourceInfoRecord() const;
    // Where the bytes go: the download's temporary, else file index 0.
    CompressedWriter* Output();
    // Every byte of the open file goes through here, so that its size is
    // known without asking the file system.
    void Put(std::ostream& out, const char* bytes, std::size_t count);
    void Put(std::ostream& out, const std::vector<std::uint8_t>& bytes);
    void StartSizeBound();
    // The most the open file can hold now; empty where only the file system knows.
    std::optional<std::uint64_t> SizeBound();
    void FinishCompressedDownload();
    void SetModificationTime() const;
    bool IsDownload() const { return !flashFile.filename.empty(); }

    FlashFileItem flashFile;
    bool sameFormat = false;
    bool writeSourceInfo = false;
    RawFileInfo rawFileInfo;
    // Newest sample time of the source when the open file took its first
    // record with a duration limit; 0 while not taken.
    double fileStartTime = 0;
    // What the open file can hold at most: its bytes when opened and all
    // handed to the stream since, buffered ones too. Empty where only the
    // file system knows.
    std::optional<std::uint64_t> sizeBound;
    // A compressed file's size when opened: it grows by what its compressor
    // has handed to the file since.
    std::optional<std::uint64_t> compressedStart;
    // Held across a whole WriteToFile and Close, so a Close never falls
    // between a split's close and open.
    std::mutex callMutex;
    // A download into a compressed name is written in place here first.
    std::unique_ptr<CompressedWriter> downloadContent;
};

}  // namespace tavorin
