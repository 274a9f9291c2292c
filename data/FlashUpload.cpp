#include "data/FlashUpload.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <boost/thread/thread.hpp>

#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"

namespace tavorin {

UploadQueueItem::UploadQueueItem(const std::wstring& source, unsigned node, const std::wstring& remoteName,
                                 const std::wstring& localName, const std::vector<unsigned char>& data)
    : FlashQueueItem(source, node, remoteName, localName), data(data)
{
}

UploadQueueItem::~UploadQueueItem() = default;

ProgressUpdateType UploadQueueItem::GeProgressUpdateType() const { return PROGRESS_UPLOAD; }

void UploadQueueItem::Start()
{
    SetState(FlashItemState::Uploading);
    StartWorker([this] { StartUpload(); });
}

void UploadQueueItem::StartUpload()
{
    if (data.empty() && !ReadLocalFile()) {
        TAVORIN_LOG(-1, L"Unable to open file");
        SetState(FlashItemState::Done);
        return;
    }
    // An item aborted before it got here neither creates nor writes: a
    // write would append to whatever file the node has open.
    if (IsAborted()) {
        CloseAndEnd();
        return;
    }
    if (!CreateRemoteFile()) {
        Report(L"Error creating remote file.");
        TAVORIN_LOG(-1, L"SDCard creating failed");
        // A create whose answer was lost may have emptied the file, or not.
        NoteHeldSize(Held{0, 1});
        SetState(FlashItemState::Done);
        return;
    }
    Held held;
    const bool written = WriteBlocks(held);
    if (written) {
        FlashItemState uploading = FlashItemState::Uploading;
        state.compare_exchange_strong(uploading, FlashItemState::Transferred);
    } else {
        ReportPartialCopy(held);
    }
    data.clear();
    data.shrink_to_fit();
    CloseRemoteFile();
    // The sizes listed while writing, and any from before, are out of date.
    NoteHeldSize(held);
    if (written && !IsAborted()) {
        CheckRemoteSize(held.bytes);
    }
    SetState(FlashItemState::Done);
}

bool UploadQueueItem::ReadLocalFile()
{
    const std::filesystem::path path(utils::wstr2str(localName));
    // A folder or a device opens too, but is no file to upload.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool UploadQueueItem::CreateRemoteFile()
{
    try {
        if (CreateSDCard()) {
            return true;
        }
        CloseSDCard();
        return CreateSDCard();
    } catch (const boost::thread_interrupted&) {
        TAVORIN_LOG(-1, L"Unhandled interrupt while Creating SD-card");
        return true;
    }
}

bool UploadQueueItem::WriteBlocks(Held& held)
{
    const std::size_t total = data.size();
    const auto failed = [this] {
        SetState(FlashItemState::AbortRequested);
        Report(L"Error writing remote file.");
        TAVORIN_LOG(-1, L"SDCard write failed");
        return false;
    };
    unsigned fruitless = 0;
    try {
        while (held.bytes < total) {
            // Tested before every write: the block in flight when an abort
            // comes still completes, no later one is sent.
            if (IsAborted()) {
                return failed();
            }
            bool moved = false;
            if (held.unsure == 0) {
                const std::size_t length = std::min(kBlockSize, total - held.bytes);
                const auto first = data.begin() + static_cast<std::ptrdiff_t>(held.bytes);
                if (WriteSDCard(std::vector<unsigned char>(first, first + static_cast<std::ptrdiff_t>(length)))) {
                    held.bytes += length;
                    moved = true;
                } else if (WriteAcknowledged()) {
                    TAVORIN_LOG(-1, L"The node refused a write to " << GetRemoteName());
                    return failed();
                } else {
                    held.unsure = length;
                }
            }
            if (!moved) {
                // A stop that cut the write's wait short asks for nothing more.
                if (IsAborted()) {
                    return failed();
                }
                bool broken = false;
                moved = Resume(held, broken);
                if (broken || (!moved && ++fruitless >= kMaxFruitlessRounds)) {
                    return failed();
                }
            }
            if (moved) {
                fruitless = 0;
                progress.store(static_cast<int>(held.bytes * 100 / total), std::memory_order_relaxed);
            }
        }
    } catch (const boost::thread_interrupted&) {
        TAVORIN_LOG(-1, L"Unhandled interrupt while Writing SD-card");
        return false;
    }
    return true;
}

bool UploadQueueItem::Resume(Held& held, bool& broken)
{
    std::uint32_t size = 0;
    if (!RemoteFileSize(size)) {
        TAVORIN_LOG(-1, L"No answer to a write, and no size of " << GetRemoteName());
        return false;
    }
    const std::size_t most = held.bytes + held.unsure;
    if (size > most) {
        TAVORIN_LOG(-1, GetRemoteName() << L" holds " << size << L" bytes where at most " << most
                                        << L" were written");
        held = Held{size, 0};
        broken = true;
        return false;
    }
    if (size < held.bytes) {
        // The node confirmed more: a listing from before that, asked again.
        TAVORIN_LOG(-1, GetRemoteName() << L" listed with " << size << L" bytes where " << held.bytes
                                        << L" were confirmed");
        return false;
    }
    const bool moved = size > held.bytes;
    if (!moved) {
        TAVORIN_LOG(1, L"The block at " << size << L" of " << GetRemoteName() << L" did not land, sent again");
    }
    held = Held{size, 0};
    return moved;
}

void UploadQueueItem::CheckRemoteSize(std::size_t total)
{
    std::uint32_t size = 0;
    try {
        // A listing from before the last writes lists fewer bytes: asked again.
        for (unsigned round = 1;; ++round) {
            if (!RemoteFileSize(size)) {
                TAVORIN_LOG(0, L"No size of " << GetRemoteName() << L" after the upload");
                // Late answers to earlier queries may have listed it meanwhile.
                NoteHeldSize(Held{total, 0});
                return;
            }
            if (size >= total || round >= kMaxFruitlessRounds) {
                break;
            }
        }
    } catch (const boost::thread_interrupted&) {
        TAVORIN_LOG(-1, L"Unhandled interrupt while Checking SD-card");
        return;
    }
    if (size == total) {
        return;
    }
    // The listing reaches the cached one too, maybe only after the end.
    NoteHeldSize(Held{size, 0});
    const std::wstring text = L"Error checking remote file, the node lists " + std::to_wstring(size) +
                              L" bytes where " + std::to_wstring(total) + L" were uploaded.";
    Report(text);
    TAVORIN_LOG(-1, GetRemoteName() << L" on node " << node << L": " << text);
    // Below 100: the upload ends as aborted.
    const std::size_t percent = total != 0 ? std::min<std::size_t>(size, total) * 100 / total : 0;
    progress.store(static_cast<int>(std::min<std::size_t>(percent, 99)), std::memory_order_relaxed);
    if (size < total) {
        ReportPartialCopy(Held{size, 0});
    }
}

void UploadQueueItem::NoteHeldSize(const Held& held) const
{
    const auto transformer = ConnectionHandler::getTransformer(source);
    if (!transformer) {
        return;
    }
    if (held.unsure != 0) {
        transformer->forgetFlashItem(node, GetRemoteName());
    } else {
        transformer->setFlashItem(node, FlashFileItem(GetRemoteName(), static_cast<std::uint32_t>(held.bytes)));
    }
}

void UploadQueueItem::ReportPartialCopy(const Held& held) const
{
    // The node has no command to remove a file: the user learns what it
    // keeps under the name.
    const std::wstring text = L"A partial copy of " + std::wstring(held.unsure != 0 ? L"at least " : L"") +
                              std::to_wstring(held.bytes) + L" bytes is left on the node.";
    Report(text);
    TAVORIN_LOG(-1, GetRemoteName() << L" on node " << node << L": " << text);
}

}  // namespace tavorin
