#include "data/FlashUpload.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <boost/thread/thread.hpp>

#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"

namespace tavorin {

UploadQueueItem::UploadQueueItem(const std::wstring& source, unsigned node, const std::wstring& remoteName,
                                 const std::wstring& localName, const std::vector<unsigned char>& data,
                                 std::shared_ptr<FlashAnswerCounts> answers)
    : FlashQueueItem(source, node, remoteName, localName, std::move(answers)), data(data)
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
    if (data.empty()) {
        const std::wstring why = ReadLocalFile();
        if (!why.empty()) {
            Report(L"Error reading local file, " + why + L".");
            TAVORIN_LOG(-1, L"Unable to open file " << localName << L": " << why);
            SetState(FlashItemState::Done);
            return;
        }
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
    // A late answer to an earlier create may stand for this one.
    confirmed = CreateTied();
    Held held;
    const Outcome outcome = WriteBlocks(held);
    if (outcome == Outcome::Written) {
        FlashItemState uploading = FlashItemState::Uploading;
        state.compare_exchange_strong(uploading, FlashItemState::Transferred);
    } else if (outcome == Outcome::Stopped) {
        Report(L"Stopped.");
        TAVORIN_LOG(-1, L"Upload of " << GetRemoteName() << L" stopped");
    } else {
        Report(L"Error writing remote file.");
        TAVORIN_LOG(-1, L"SDCard write failed");
    }
    CloseRemoteFile();
    if (outcome != Outcome::Written) {
        ReportPartialCopy();
    } else if (CheckUpload()) {
        // An empty upload wrote nothing to move it before.
        progress.store(100, std::memory_order_relaxed);
        NoteHeldSize(held);
    } else {
        // Below 100: the upload ends as aborted.
        progress.store(std::min(progress.load(std::memory_order_relaxed), 99), std::memory_order_relaxed);
        NoteHeldSize(Held{0, 1});
    }
    {
        const std::lock_guard<std::mutex> lock(readMutex);
        data.clear();
        data.shrink_to_fit();
    }
    SetState(FlashItemState::Done);
}

std::wstring UploadQueueItem::ReadLocalFile()
{
    // The system's reason, as a clause after a comma.
    const auto reason = [](int code) {
        std::wstring text = utils::str2wstr(std::generic_category().message(code));
        if (!text.empty()) {
            text[0] = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(text[0])));
        }
        return text;
    };
    const std::filesystem::path path(utils::wstr2str(localName));
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        return reason(error.value());
    }
    // A folder or a device opens too, but is no file to upload.
    if (!std::filesystem::is_regular_file(status)) {
        return L"it is no regular file";
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return reason(errno != 0 ? errno : EIO);
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        data.clear();
        return reason(errno != 0 ? errno : EIO);
    }
    return {};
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

UploadQueueItem::Outcome UploadQueueItem::WriteBlocks(Held& held)
{
    const std::size_t total = data.size();
    const auto failed = [this] {
        SetState(FlashItemState::AbortRequested);
        return Outcome::Failed;
    };
    unsigned fruitless = 0;
    try {
        while (held.bytes < total) {
            // Tested before every write: the block in flight when an abort
            // comes still completes, no later one is sent.
            if (IsAborted()) {
                return Outcome::Stopped;
            }
            bool moved = false;
            if (held.unsure == 0) {
                const std::size_t length = std::min(kBlockSize, total - held.bytes);
                const auto first = data.begin() + static_cast<std::ptrdiff_t>(held.bytes);
                if (WriteSDCard(std::vector<unsigned char>(first, first + static_cast<std::ptrdiff_t>(length)))) {
                    // A late answer to an earlier write may stand for this one.
                    confirmed = confirmed && WriteTied();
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
                // A stop that cut the write's wait short asks for nothing
                // more, nor does a link that went before its stop came.
                if (IsAborted() || LinkClosed()) {
                    return Outcome::Stopped;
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
        return failed();
    }
    return Outcome::Written;
}

bool UploadQueueItem::Resume(Held& held, bool& broken)
{
    // Sizes tell the count of bytes, not which: the file is read back.
    confirmed = false;
    std::uint32_t size = 0;
    if (!RemoteFileSize(size)) {
        TAVORIN_LOG(-1, L"No answer to a write, and no size of " << GetRemoteName());
        return false;
    }
    // A size that may answer an earlier listing, or another sender's, is
    // never more than the file holds now, or is the file before its create.
    const bool tied = ListingTied();
    const std::size_t most = held.bytes + held.unsure;
    if (size > most) {
        TAVORIN_LOG(-1, GetRemoteName() << L" holds " << size << L" bytes where at most " << most
                                        << L" were written" << (tied ? L"" : L", asked again"));
        if (tied) {
            held = Held{size, 0};
            broken = true;
        }
        return false;
    }
    if (size < held.bytes) {
        // The node confirmed more: a listing from before that, asked again.
        TAVORIN_LOG(-1, GetRemoteName() << L" listed with " << size << L" bytes where " << held.bytes
                                        << L" were confirmed");
        return false;
    }
    if (size == held.bytes && !tied && !held.doubted) {
        // Sent again only when a second listing agrees.
        held.doubted = true;
        return false;
    }
    const bool moved = size > held.bytes;
    if (!moved) {
        TAVORIN_LOG(1, L"The block at " << size << L" of " << GetRemoteName() << L" did not land, sent again");
    }
    held = Held{size, 0};
    return moved;
}

bool UploadQueueItem::CheckUpload()
{
    const std::size_t total = data.size();
    try {
        if (confirmed && ListedWhole()) {
            return true;
        }
        std::wstring why;
        Check check = ReadFileBack(why);
        if (check == Check::Same) {
            return true;
        }
        if (IsAborted()) {
            Report(L"Stopped.");
            TAVORIN_LOG(-1, L"Check of " << GetRemoteName() << L" stopped");
            return false;
        }
        std::optional<std::uint32_t> listed;
        std::uint32_t size = 0;
        // The file is closed: a listing that surely answers its request is its size.
        if (check == Check::Unknown && RemoteFileSize(size) && ListingTied() && size != total) {
            check = Check::Differs;
            listed = size;
            why = L"the node lists " + std::to_wstring(size) + L" bytes where " + std::to_wstring(total) +
                  L" were uploaded.";
        }
        const std::wstring text =
            L"Error checking remote file, " +
            (check == Check::Differs ? why : L"it could not be read back: the upload is unverified.");
        Report(text);
        TAVORIN_LOG(-1, GetRemoteName() << L" on node " << node << L": " << text);
        if (listed && *listed < total) {
            ReportPartialSize(listed);
        }
    } catch (const boost::thread_interrupted&) {
        TAVORIN_LOG(-1, L"Unhandled interrupt while Checking SD-card");
    }
    return false;
}

bool UploadQueueItem::ListedWhole()
{
    const std::size_t total = data.size();
    std::uint32_t size = 0;
    // An answer owed to an earlier listing, of this upload or of a transfer
    // before it, may give any size the file had: asked again.
    bool tied = false;
    for (unsigned round = 0; round < kMaxFruitlessRounds && !tied; ++round) {
        if (!RemoteFileSize(size)) {
            TAVORIN_LOG(0, L"No size of " << GetRemoteName() << L" after the upload");
            return false;
        }
        tied = ListingTied();
    }
    if (!tied) {
        TAVORIN_LOG(0, L"No size of " << GetRemoteName() << L" that surely answers its listing");
        return false;
    }
    if (size != total) {
        TAVORIN_LOG(-1, GetRemoteName() << L" listed with " << size << L" bytes where " << total
                                        << L" were uploaded");
    }
    return size == total;
}

UploadQueueItem::Check UploadQueueItem::ReadFileBack(std::wstring& why)
{
    const std::size_t total = data.size();
    {
        const std::lock_guard<std::mutex> lock(readMutex);
        readBack = ReadBack{};
        readBack.reading = true;
    }
    bool shorter = false;
    if (total != 0 && !IsAborted() && OpenSDCard()) {
        ReadRange(0, total);
        unsigned fruitless = 0;
        while (fruitless < kMaxFruitlessRounds && !IsAborted()) {
            std::vector<ByteRanges::Range> gaps;
            std::uint64_t coveredBefore = 0;
            {
                const std::lock_guard<std::mutex> lock(readMutex);
                if (readBack.differsAt || readBack.longer) {
                    break;
                }
                gaps = readBack.held.Missing(total);
                coveredBefore = readBack.held.Covered();
                if (gaps.empty()) {
                    if (readBack.endSeen) {
                        break;
                    }
                    // The last byte and one beyond: a node that has no more
                    // sends the one byte alone.
                    gaps.emplace_back(total - 1, total);
                }
            }
            bool endBefore = false;
            {
                const std::lock_guard<std::mutex> lock(readMutex);
                endBefore = readBack.endSeen;
            }
            for (const auto& [begin, end] : gaps) {
                if (IsAborted()) {
                    break;
                }
                if (!SeekSDCard(static_cast<std::uint32_t>(begin))) {
                    // Only a node whose file ends before the position refuses.
                    if (SeekAcknowledged() && SeekTied()) {
                        shorter = true;
                        break;
                    }
                    continue;
                }
                ReadRange(begin, end);
            }
            if (shorter) {
                break;
            }
            const std::lock_guard<std::mutex> lock(readMutex);
            const bool gained = readBack.held.Covered() != coveredBefore || readBack.endSeen != endBefore;
            fruitless = gained ? 0 : fruitless + 1;
        }
    }
    ReadBack found;
    {
        const std::lock_guard<std::mutex> lock(readMutex);
        readBack.reading = false;
        found = readBack;
    }
    if (total != 0) {
        CloseSDCard();
    }
    if (found.differsAt) {
        why = L"the node's copy differs from the upload at byte " + std::to_wstring(*found.differsAt) + L".";
        return Check::Differs;
    }
    if (found.longer) {
        why = L"the node's copy is longer than the " + std::to_wstring(total) + L" bytes uploaded.";
        return Check::Differs;
    }
    if (shorter) {
        why = L"the node's copy is shorter than the " + std::to_wstring(total) + L" bytes uploaded.";
        return Check::Differs;
    }
    return total != 0 && found.held.Complete(total) && found.endSeen ? Check::Same : Check::Unknown;
}

void UploadQueueItem::ReadRange(std::size_t begin, std::size_t end)
{
    const std::size_t total = data.size();
    // Every read that reaches the end asks one byte more, so that a block
    // ending there shows where the node's file ends.
    const std::size_t asked = (end >= total ? total + 1 : end) - begin;
    // Heard by whoever waits for the upload's news, as a firmware run does.
    Report(L"Checking...");
    const FlashTimings timings = FlashAPI::Timings();
    const auto since = timings.StepNow();
    lastBlockTicks.store(since.time_since_epoch().count(), std::memory_order_relaxed);
    if (!ReadSDCard(static_cast<std::uint32_t>(asked))) {
        return;
    }
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(readMutex);
            if (readBack.differsAt || readBack.longer ||
                (readBack.held.Holds(begin, end) && (end < total || readBack.endSeen))) {
                return;
            }
        }
        const std::chrono::steady_clock::time_point last(
            std::chrono::steady_clock::duration(lastBlockTicks.load(std::memory_order_relaxed)));
        if (IsAborted() || timings.WaitedLongerThan(last, timings.stepWait)) {
            return;
        }
        SleepSlice(timings.stepSlice);
    }
}

void UploadQueueItem::OnReadResponse(const FlashReadResponse& response)
{
    const std::lock_guard<std::mutex> lock(readMutex);
    if (!readBack.reading) {
        return;
    }
    lastBlockTicks.store(FlashAPI::Timings().StepNow().time_since_epoch().count(), std::memory_order_relaxed);
    const std::size_t total = data.size();
    const std::size_t begin = response.filePointer;
    const std::size_t length = response.rawdata.size();
    if (length == 0) {
        return;
    }
    if (begin + length > total) {
        readBack.longer = true;
    }
    const std::size_t inside = begin < total ? std::min(length, total - begin) : 0;
    const auto mismatch = std::mismatch(response.rawdata.begin(),
                                        response.rawdata.begin() + static_cast<std::ptrdiff_t>(inside),
                                        data.begin() + static_cast<std::ptrdiff_t>(std::min(begin, total)));
    if (mismatch.first != response.rawdata.begin() + static_cast<std::ptrdiff_t>(inside)) {
        const std::size_t at = begin + static_cast<std::size_t>(mismatch.first - response.rawdata.begin());
        readBack.differsAt = std::min(readBack.differsAt.value_or(at), at);
    }
    readBack.held.Add(begin, begin + inside);
    if (begin + 1 == total && length == 1) {
        readBack.endSeen = true;
    }
}

std::optional<std::uint32_t> UploadQueueItem::ListedSize()
{
    if (linkClosing.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    try {
        std::uint32_t size = 0;
        for (unsigned round = 0; round < kMaxFruitlessRounds; ++round) {
            if (!RemoteFileSize(size, true)) {
                return std::nullopt;
            }
            // Any other answer may give a size the file had before.
            if (ListingTied()) {
                return size;
            }
        }
    } catch (const boost::thread_interrupted&) {
        TAVORIN_LOG(-1, L"Unhandled interrupt while Listing SD-card");
    }
    return std::nullopt;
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

void UploadQueueItem::ReportPartialCopy()
{
    // The node has no command to remove a file: the user learns what it
    // lists under the name now, after the close.
    const std::optional<std::uint32_t> size = ListedSize();
    NoteHeldSize(size ? Held{*size, 0} : Held{0, 1});
    ReportPartialSize(size);
}

void UploadQueueItem::ReportPartialSize(std::optional<std::uint32_t> size) const
{
    const std::wstring text = size ? L"A partial copy of " + std::to_wstring(*size) + L" bytes is left on the node."
                                   : std::wstring(L"A partial copy of unknown size is left on the node.");
    Report(text);
    TAVORIN_LOG(-1, GetRemoteName() << L" on node " << node << L": " << text);
}

}  // namespace tavorin
