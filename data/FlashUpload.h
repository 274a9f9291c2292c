// The upload of bytes, or of a local file, to a file on a node's storage:
// create, blocks of at most 2033 bytes each acknowledged before the next,
// close. The node appends every block it gets, so no block is sent twice
// unless the remote file shows it missing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/FlashQueueItem.h"

namespace tavorin {

class UploadQueueItem final : public FlashQueueItem {
public:
    // File data one write request carries at most.
    static constexpr std::size_t kBlockSize = 2033;

    // Empty data: the worker reads the local file.
    UploadQueueItem(const std::wstring& source, unsigned node, const std::wstring& remoteName,
                    const std::wstring& localName, const std::vector<unsigned char>& data);
    ~UploadQueueItem() override;

    void Start() override;
    ProgressUpdateType GeProgressUpdateType() const override;
    // The worker's body.
    void StartUpload();

private:
    bool ReadLocalFile();
    // Creates the remote file, a second time after a close; false after
    // both failed.
    bool CreateRemoteFile();
    // Writes until the blocks are used up, one fails or an abort is seen;
    // true when all were written.
    bool WriteBlocks(const std::vector<std::vector<unsigned char>>& blocks, std::size_t total);
    // Writes the block behind the `written` bytes; after a lost answer the
    // remote file's size tells whether it landed or goes out again.
    bool WriteBlock(const std::vector<unsigned char>& block, std::size_t written);

    std::vector<unsigned char> data;
};

}  // namespace tavorin
