// A node's on-board file store as the simulated node keeps it: a small file
// table with one open file at a time. Written apart from the library's own
// transfer code, so that a fault there is not mirrored here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavorin::sim {

struct SimFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t createTime = 0;
    std::uint32_t accessTime = 0;
    std::uint32_t modifyTime = 0;
};

// One block of a read answer: where it starts in the file, and its bytes.
struct SimReadBlock {
    std::uint32_t filePointer = 0;
    std::vector<std::uint8_t> bytes;
};

// Misbehaviour of the store's answers, set by a test.
struct StorageFaults {
    // Stop a read after this many blocks (none when empty).
    std::optional<unsigned> stallAfter;
    // Send this block of a read twice.
    std::optional<unsigned> repeatBlock;
    // Send this block of a read after the one that follows it.
    std::optional<unsigned> swapBlock;
    // Left out of every listing.
    std::string hiddenFile;
    // Per command type, the request refused (counting from 1).
    std::map<unsigned, unsigned> refuseNth;
    // Per command type: no answer at all, or answers after this many
    // milliseconds.
    std::set<unsigned> unanswered;
    // Per command type: only the first this many requests are answered, the
    // later ones are not (a transfer that stalls).
    std::map<unsigned, unsigned> answeredOnly;
    std::map<unsigned, std::uint64_t> delayMs;
    // Per command type: each further answer to one request comes this many
    // milliseconds after the one before it.
    std::map<unsigned, std::uint64_t> spacingMs;
};

// What a node answers to a flash status request.
struct SimFlashStatus {
    // 0: 16 bytes with 32-bit sizes; 1: 22 bytes with 64-bit sizes.
    std::uint8_t version = 1;
    std::uint8_t state = 0;
    // 1 the node's own file system, 2 FAT16, 3 FAT32.
    std::uint8_t code = 3;
    std::uint64_t memorySize = 0;
    std::uint64_t freeMemorySize = 0;
    // The files in the store when unset.
    std::optional<std::uint32_t> fileCount;
};

// The answer's payload (after the command header), big-endian.
std::vector<std::uint8_t> FlashStatusBytes(const SimFlashStatus& status, std::uint32_t files);

class SimStorage {
public:
    // A read of this size reads to the end of the file.
    static constexpr std::uint32_t WholeFile = 0xFFFFFFFF;

    explicit SimStorage(unsigned blockSize = 1000) : blockSize_(blockSize == 0 ? 1 : blockSize) {}

    StorageFaults& Faults() { return faults_; }
    // Counts a request of the command type; true when the faults refuse it.
    bool Refuses(unsigned type);
    // Whether the faults leave the request of the type counted last unanswered.
    bool Unanswered(unsigned type) const;
    void SetBlockSize(unsigned size) { blockSize_ = size == 0 ? 1 : size; }

    // Adds the file, replacing one of the same name.
    void Seed(SimFile file);
    const SimFile* Find(const std::string& name) const;
    const std::vector<SimFile>& Files() const { return files_; }

    // The files created after `fromTime` (every file for 0), in order of
    // creation, cut into answers of `perAnswer` entries (at least one answer).
    std::vector<std::vector<SimFile>> Listing(std::uint32_t fromTime, unsigned perAnswer) const;

    // Opens an existing file for reading at its start.
    bool Open(const std::string& name, std::uint32_t now);
    // Creates or empties the file and opens it for writing.
    bool Create(const std::string& name, std::uint32_t now);
    // Appends to the file open for writing.
    bool Write(const std::vector<std::uint8_t>& bytes, std::uint32_t now);
    // The blocks of a read from the current position; the position moves on
    // past the bytes read, whatever the faults send.
    std::vector<SimReadBlock> Read(std::uint32_t readSize);
    // Moves the read position of the file open for reading; false beyond
    // its end.
    bool Seek(std::uint32_t position);
    bool Close();
    // Erases every file.
    void Format();

private:
    enum class Mode { Closed, Reading, Writing };

    SimFile* Opened();

    std::vector<SimFile> files_;
    std::string open_;
    Mode mode_ = Mode::Closed;
    std::size_t position_ = 0;
    unsigned blockSize_;
    StorageFaults faults_;
    std::map<unsigned, unsigned> requests_;
};

}  // namespace tavorin::sim
