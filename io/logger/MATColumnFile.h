// A large MAT table's columns kept in a temporary file instead of memory,
// and the version 5 file assembled from matio's output, in which a marker
// stands for each such table, and the columns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavorin {

class MatColumnFile {
public:
    // Creates "<near>.columnsN" and removes its name at once, so that the
    // file goes with its last user. Throws std::runtime_error.
    explicit MatColumnFile(const std::wstring& near);
    ~MatColumnFile();
    MatColumnFile(const MatColumnFile&) = delete;
    MatColumnFile& operator=(const MatColumnFile&) = delete;

    // Both throw std::runtime_error when not every byte moved; after a
    // failed write every read fails, so that no file is assembled with a hole.
    void Write(std::uint64_t offset, const void* bytes, std::uint64_t count);
    void Read(std::uint64_t offset, void* bytes, std::uint64_t count) const;

private:
    int descriptor = -1;
    bool writeFailed = false;
};

// A spilled table: rows x cols doubles, column by column from offset 0.
struct MatSpilledTable {
    std::shared_ptr<MatColumnFile> file;
    std::uint64_t rows = 0;
    std::uint64_t cols = 0;
};

// The two values of the 1 x 2 double matrix that stands for table `index`.
std::vector<double> MatSpillMarker(std::size_t index);
// The largest table a version 5 element can hold.
bool MatSpillFits(std::uint64_t rows, std::uint64_t cols);

// Writes `target` from `skeleton`, an uncompressed version 5 file, with
// every marker replaced by its table; with `compress` each variable is
// deflated as matio does for a compressed version 5 file. Empty when
// written, else why not (the system's reason for a failed write).
std::string AssembleMat5(const std::string& skeleton, const std::string& target, bool compress,
                         const std::vector<MatSpilledTable>& tables);

}  // namespace tavorin
