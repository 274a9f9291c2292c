// The upload of bytes, or of a local file, to a file on a node's storage:
// create, blocks of at most 2033 bytes each acknowledged before the next,
// close. The node appends every block it gets, so no block is sent twice
// unless the remote file shows it missing: after a lost answer the upload
// goes on from the size the node lists for its file. One that still fails
// says how much of the file the node lists under the name. It finishes only
// when the node holds exactly its bytes: known from answers that surely
// answer its create and writes and a size that surely answers its listing
// after the close, or else from reading the file back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/ByteRanges.h"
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
                    const std::wstring& localName, const std::vector<unsigned char>& data,
                    std::shared_ptr<FlashAnswerCounts> answers = nullptr);
    ~UploadQueueItem() override;

    void Start() override;
    ProgressUpdateType GeProgressUpdateType() const override;
    // A block of the file read back, on the link's receive thread.
    void OnReadResponse(const FlashReadResponse& response) override;
    // The worker's body.
    void StartUpload();

private:
    // What the node holds of the file: the bytes it confirmed, and the
    // length of a block sent after them whose landing is not known yet.
    struct Held {
        std::size_t bytes = 0;
        std::size_t unsure = 0;
        // A listing that may be old said the unsure block did not land.
        bool doubted = false;
    };
    enum class Outcome { Written, Failed, Stopped };
    enum class Check { Same, Differs, Unknown };
    // What reading the file back found; guarded by readMutex.
    struct ReadBack {
        bool reading = false;
        ByteRanges held;
        std::optional<std::size_t> differsAt;
        bool longer = false;
        // A read that asked beyond the upload's end stopped at it.
        bool endSeen = false;
    };

    // Empty when read, else why not.
    std::wstring ReadLocalFile();
    // Creates the remote file, a second time after a close; false after
    // both failed.
    bool CreateRemoteFile();
    // Writes until the data are used up, the node refuses, the rounds after
    // lost answers bring nothing or an abort is seen.
    Outcome WriteBlocks(Held& held);
    // Asks for the remote size after a lost answer; true when it moved the
    // held bytes on, false when it asked for the block again or gave
    // nothing usable. `broken` is set when the size cannot be the file's.
    bool Resume(Held& held, bool& broken);
    // After the close: true when the node holds exactly the upload's bytes;
    // else says why not, or that it could not be known.
    bool CheckUpload();
    // A size that answers a listing asked now and equals the upload, when
    // every write's answer was its own.
    bool ListedWhole();
    Check ReadFileBack(std::wstring& why);
    // Reads from `begin`, up to `end` and past the upload's end when `end`
    // is it, and waits until those bytes came or the node fell silent.
    void ReadRange(std::size_t begin, std::size_t end);
    // The size the node lists now, asked again while the answer is not
    // surely the listing's own; none on a closing link or without such an
    // answer.
    std::optional<std::uint32_t> ListedSize();
    // The file's entry in the link's cached listing, which the upload's
    // size queries left out of date, becomes what the node holds: dropped
    // while part of that is unsure.
    void NoteHeldSize(const Held& held) const;
    void ReportPartialCopy();
    // None: the size is not known.
    void ReportPartialSize(std::optional<std::uint32_t> size) const;

    std::vector<unsigned char> data;
    // The create's and every write's answer were surely their own and no
    // size was needed.
    bool confirmed = true;
    std::mutex readMutex;
    ReadBack readBack;
    // The step clock's time of the last block read back, in its ticks.
    std::atomic<std::int64_t> lastBlockTicks{0};
};

}  // namespace tavorin
