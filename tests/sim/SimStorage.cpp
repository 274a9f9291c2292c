/*
 * Keeps a table of files in memory and serves listing, open, create, write, read and seek requests
 * on it. Open or Create picks the current file by name and sets the mode; Read and Seek work only
 * when reading, Write only when writing, and Close ends both. Refuses counts a request and
 * Unanswered consults that count, so Refuses has to run first for each request. Faults reshape the
 * blocks a read sends but leave the stored bytes and the position alone.
 */
#include "sim/SimStorage.h"

#include <algorithm>
#include <utility>

namespace tavorin::sim {

namespace {

// The file of the name in a const or mutable table, null when absent.
template <typename Files>
auto Named(Files& files, const std::string& name) -> decltype(&files.front())
{
    // The pointer reaches into the vector itself, so it holds only until the table grows or is
    // cleared.
    const auto found = std::find_if(files.begin(), files.end(), [&](const SimFile& f) { return f.name == name; });
    return found == files.end() ? nullptr : &*found;
}

}  // namespace

void SimStorage::Seed(SimFile file)
{
    if (auto* same = Named(files_, file.name)) {
        *same = std::move(file);
    } else {
        files_.push_back(std::move(file));
    }
}

const SimFile* SimStorage::Find(const std::string& name) const
{
    return Named(files_, name);
}

bool SimStorage::Refuses(unsigned type)
{
    // The count goes up even when no fault is set for the type, because Unanswered relies on it.
    const unsigned count = ++requests_[type];
    const auto refused = faults_.refuseNth.find(type);
    return refused != faults_.refuseNth.end() && refused->second == count;
}

bool SimStorage::Unanswered(unsigned type) const
{
    if (faults_.unanswered.count(type) != 0) {
        return true;
    }
    const auto answered = faults_.answeredOnly.find(type);
    const auto counted = requests_.find(type);
    // With answeredOnly at 2, requests one and two are answered and the third is not.
    return answered != faults_.answeredOnly.end() && counted != requests_.end() && counted->second > answered->second;
}

SimFile* SimStorage::Opened()
{
    if (mode_ == Mode::Closed) {
        return nullptr;
    }
    // Looked up by name on each call, so a Seed that moves the table or replaces the open file
    // leaves no stale pointer.
    return Named(files_, open_);
}

std::vector<std::vector<SimFile>> SimStorage::Listing(std::uint32_t fromTime, unsigned perAnswer) const
{
    const unsigned size = std::max(1u, perAnswer);
    // Starting with one empty answer makes an empty listing still give one answer.
    std::vector<std::vector<SimFile>> answers(1);
    for (const auto& file : files_) {
        if ((fromTime != 0 && file.createTime <= fromTime) || file.name == faults_.hiddenFile) {
            continue;
        }
        if (answers.back().size() == size) {
            answers.emplace_back();
        }
        answers.back().push_back(file);
    }
    return answers;
}

bool SimStorage::Open(const std::string& name, std::uint32_t now)
{
    // A failed open leaves the file opened before, its mode and its position as they were.
    if (Find(name) == nullptr) {
        return false;
    }
    open_ = name;
    mode_ = Mode::Reading;
    position_ = 0;
    Opened()->accessTime = now;
    return true;
}

bool SimStorage::Create(const std::string& name, std::uint32_t now)
{
    if (Find(name) == nullptr) {
        Seed(SimFile{name, {}, now, now, now});
    }
    open_ = name;
    mode_ = Mode::Writing;
    // Fetched only now: Seed may have moved the files, and Opened needs the name and mode set
    // above. An existing file keeps its creation and access times.
    auto* file = Opened();
    file->bytes.clear();
    file->modifyTime = now;
    position_ = 0;
    return true;
}

bool SimStorage::Write(const std::vector<std::uint8_t>& bytes, std::uint32_t now)
{
    auto* file = Opened();
    if (file == nullptr || mode_ != Mode::Writing) {
        return false;
    }
    file->bytes.insert(file->bytes.end(), bytes.begin(), bytes.end());
    file->modifyTime = now;
    position_ = file->bytes.size();
    return true;
}

std::vector<SimReadBlock> SimStorage::Read(std::uint32_t readSize)
{
    std::vector<SimReadBlock> blocks;
    const auto* file = Opened();
    if (file == nullptr || mode_ != Mode::Reading) {
        return blocks;
    }
    // The position can lie past the end if a shorter file was seeded over the open one; the min
    // then makes `left` 0 rather than letting it wrap.
    const std::size_t left = file->bytes.size() - std::min(position_, file->bytes.size());
    const std::size_t end = position_ + (readSize == WholeFile ? left : std::min<std::size_t>(readSize, left));
    // A file of 2500 bytes read whole in blocks of 1000 gives blocks at 0, 1000 and 2000, the last
    // of 500 bytes.
    for (std::size_t at = position_; at < end; at += blockSize_) {
        const std::size_t stop = std::min<std::size_t>(end, at + blockSize_);
        blocks.push_back({static_cast<std::uint32_t>(at), {file->bytes.begin() + at, file->bytes.begin() + stop}});
    }
    position_ = end;
    // The faults apply in turn, each to the result of the one before. Blocks 0 1 2 with swapBlock
    // 0, repeatBlock 0 and stallAfter 2 become 1 0 2, then 1 1 0 2, then 1 1.
    if (faults_.swapBlock && *faults_.swapBlock + 1 < blocks.size()) {
        std::swap(blocks[*faults_.swapBlock], blocks[*faults_.swapBlock + 1]);
    }
    if (faults_.repeatBlock && *faults_.repeatBlock < blocks.size()) {
        blocks.insert(blocks.begin() + *faults_.repeatBlock, blocks[*faults_.repeatBlock]);
    }
    if (faults_.stallAfter && *faults_.stallAfter < blocks.size()) {
        blocks.resize(*faults_.stallAfter);
    }
    return blocks;
}

bool SimStorage::Seek(std::uint32_t position)
{
    const auto* file = Opened();
    // A position right at the end is allowed; a read from there gives no blocks.
    if (file == nullptr || mode_ != Mode::Reading || position > file->bytes.size()) {
        return false;
    }
    position_ = position;
    return true;
}

// Succeeds even when no file is open.
bool SimStorage::Close()
{
    mode_ = Mode::Closed;
    open_.clear();
    position_ = 0;
    return true;
}

void SimStorage::Format()
{
    Close();
    files_.clear();
}

std::vector<std::uint8_t> FlashStatusBytes(const SimFlashStatus& status, std::uint32_t files)
{
    const std::uint32_t count = status.fileCount.value_or(files);
    std::vector<std::uint8_t> bytes;
    const auto word = [&bytes](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    // Bit 6 of the first byte tells the layout; the state is in its low bits.
    bytes.push_back(static_cast<std::uint8_t>((status.state & 0x0F) | (status.version != 0 ? 0x40 : 0x00)));
    bytes.push_back(status.code);
    // Two bytes so far, then two 64-bit sizes and the count make 22.
    if (status.version != 0) {
        word(static_cast<std::uint32_t>(status.memorySize >> 32));
        word(static_cast<std::uint32_t>(status.memorySize));
        word(static_cast<std::uint32_t>(status.freeMemorySize >> 32));
        word(static_cast<std::uint32_t>(status.freeMemorySize));
        word(count);
        return bytes;
    }
    bytes.insert(bytes.end(), {0, 0, 0, 0});  // hardware and software revisions
    // This layout keeps only the low 32 bits of each size and the low 8 of the count, so 300 files
    // show as 44.
    word(static_cast<std::uint32_t>(status.memorySize));
    word(static_cast<std::uint32_t>(status.freeMemorySize));
    bytes.push_back(static_cast<std::uint8_t>(count));
    bytes.push_back(0);
    return bytes;
}

}  // namespace tavorin::sim
