// The upload of bytes, or of a local file, to a file on a node's storage:
// create, blocks of at most 2033 bytes each acknowledged before the next,
// close. The node appends every block it gets, so no block is sent twice
// unless the remote file shows it missing: after a lost answer the upload
// goes on from the size the node lists for its file. One that still fails
// says how much of the file the node keeps under the name. After the close
// the node's size is asked once more: it must hold every byte.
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
    // Rounds after a lost answer (a size asked for, or a block sent again)
    // that may bring nothing in a row before the upload gives up.
    static constexpr unsigned kMaxFruitlessRounds = 3;

    // Empty data: the worker reads the local file.
    UploadQueueItem(const std::wstring& source, unsigned node, const std::wstring& remoteName,
                    const std::wstring& localName, const std::vector<unsigned char>& data);
    ~UploadQueueItem() override;

    void Start() override;
    ProgressUpdateType GeProgressUpdateType() const override;
    // The worker's body.
    void StartUpload();

private:
    // What the node holds of the file: the bytes it confirmed, and the
    // length of a block sent after them whose landing is not known yet.
    struct Held {
        std::size_t bytes = 0;
        std::size_t unsure = 0;
    };

    bool ReadLocalFile();
    // Creates the remote file, a second time after a close; false after
    // both failed.
    bool CreateRemoteFile();
    // Writes until the data are used up, the node refuses, the rounds after
    // lost answers bring nothing or an abort is seen; true when all were
    // written.
    bool WriteBlocks(Held& held);
    // Asks for the remote size after a lost answer; true when it moved the
    // held bytes on, false when it asked for the block again or gave
    // nothing usable. `broken` is set when the size cannot be the file's.
    bool Resume(Held& held, bool& broken);
    // After the close: the node must list the `total` bytes it confirmed;
    // another size fails the upload. No answer leaves it as it is.
    void CheckRemoteSize(std::size_t total);
    // The file's entry in the link's cached listing, which the upload's
    // size queries left out of date, becomes what the node holds: dropped
    // while part of that is unsure.
    void NoteHeldSize(const Held& held) const;
    void ReportPartialCopy(const Held& held) const;

    std::vector<unsigned char> data;
};

}  // namespace tavorin
