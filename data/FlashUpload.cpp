#include "data/FlashUpload.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <boost/thread/thread.hpp>

#include "data/FlashAPI.h"
#include "data/Strings.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"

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
    std::vector<std::vector<unsigned char>> blocks;
    for (std::size_t at = 0; at < data.size(); at += kBlockSize) {
        const std::size_t length = std::min(kBlockSize, data.size() - at);
        blocks.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                            data.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    const std::size_t total = data.size();
    data.clear();
    data.shrink_to_fit();

    // An item aborted before it got here neither creates nor writes: a
    // write would append to whatever file the node has open.
    if (!IsAborted()) {
        if (!CreateRemoteFile()) {
            Report(L"Error creating remote file.");
            TAVORIN_LOG(-1, L"SDCard creating failed");
            SetState(FlashItemState::Done);
            return;
        }
        if (WriteBlocks(blocks, total)) {
            FlashItemState uploading = FlashItemState::Uploading;
            state.compare_exchange_strong(uploading, FlashItemState::Transferred);
        }
    }
    CloseAndEnd();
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

bool UploadQueueItem::WriteBlocks(const std::vector<std::vector<unsigned char>>& blocks, std::size_t total)
{
    std::size_t written = 0;
    try {
        for (const auto& block : blocks) {
            // Tested before every write: the block in flight when an abort
            // comes still completes, no later one is sent.
            const bool accepted = !IsAborted() && WriteBlock(block, written);
            if (accepted) {
                written += block.size();
                progress.store(static_cast<int>(written * 100 / total), std::memory_order_relaxed);
            }
            if (!accepted || IsAborted()) {
                SetState(FlashItemState::AbortRequested);
                Report(L"Error writing remote file.");
                TAVORIN_LOG(-1, L"SDCard write failed");
                return false;
            }
        }
    } catch (const boost::thread_interrupted&) {
        TAVORIN_LOG(-1, L"Unhandled interrupt while Writing SD-card");
        return false;
    }
    return true;
}

bool UploadQueueItem::WriteBlock(const std::vector<unsigned char>& block, std::size_t written)
{
    const unsigned attempts = FlashAPI::Timings().stepSends;
    for (unsigned attempt = 0; attempt < attempts && !IsAborted(); ++attempt) {
        if (WriteSDCard(block)) {
            return true;
        }
        if (WriteAcknowledged()) {
            return false;
        }
        std::uint32_t size = 0;
        if (!RemoteFileSize(size)) {
            TAVORIN_LOG(-1, L"No answer to a write, and no size of " << GetRemoteName());
            return false;
        }
        if (size == written + block.size()) {
            return true;
        }
        if (size != written) {
            TAVORIN_LOG(-1, GetRemoteName() << L" holds " << size << L" bytes where " << written << L" were written");
            return false;
        }
    }
    return false;
}

}  // namespace tavorin
