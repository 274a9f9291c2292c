// Jobs on files: flash transfers, loss filling, merging and conversion.
#include "dll/TavorinAPI.h"

#include "data/BinaryConverter.h"
#include "data/BinaryFiller.h"
#include "data/BinaryMerge.h"
#include "data/FlashAPI.h"
#include "dll/ConvertSettings.h"
#include "dll/LogSettings.h"

namespace tavorin {

// Starts, stops and queries long-running file jobs, each kept by the module that does the work:
// FlashAPI, BinaryFiller, BinaryMerge or BinaryConverter. Flash transfers are found by link, node
// and remote file, fills and conversions by the log file, merges by the name that the start hands
// out. A caller therefore has to keep the same key for the later stop and activity calls.
// Conversion is the one job whose object is handled here directly, with separate calls to create
// and to find it.
std::vector<LogFileType> GetSupportedFileTypes() { return BinaryConverter::GetSupportedFileTypes(); }

bool DownloadFlashStart(const std::wstring& name, unsigned int node, const std::wstring& remoteFile,
                        const LogWriterSettings& settings)
{
    return FlashAPI::DownloadFileStart(name, node, remoteFile, settings);
}

bool DownloadFlashStop(const std::wstring& name, unsigned int node, const std::wstring& remoteFile)
{
    return FlashAPI::DownloadFileStop(name, node, remoteFile);
}

std::vector<std::wstring> DownloadFlashGetActive(const std::wstring& name, unsigned int node)
{
    return FlashAPI::PendingDownloads(name, node);
}

bool UploadFlashStart(const std::wstring& name, unsigned int node, const std::wstring& localFile,
                      const std::wstring& remoteFile)
{
    // The empty braces pass a default-made last argument, as this interface has no parameter for
    // it.
    return FlashAPI::UploadFileStart(name, node, localFile, remoteFile, {});
}

bool UploadFlashStop(const std::wstring& name, unsigned int node, const std::wstring& remoteFile)
{
    return FlashAPI::UploadFileStop(name, node, remoteFile);
}

std::vector<std::wstring> UploadFlashGetActive(const std::wstring& name, unsigned int node)
{
    return FlashAPI::PendingUploads(name, node);
}

std::wstring FlashTransferRefusal(const std::wstring& name, unsigned int node)
{
    return FlashAPI::StartRefusal(name, node);
}

void FillLossUpdateSettings(std::uint32_t retries, bool keepBackup, std::uint32_t changeNoSlots,
                            std::uint32_t maxFlashDiff, bool enableStatistics)
{
    // The five values are set one after another, not as one step.
    BinaryFiller::setRequestRetries(retries);
    BinaryFiller::setKeepBackup(keepBackup);
    // The mask keeps the value within the eight bits of the setter's type: 255 stays 255, 256
    // becomes 0 and 257 becomes 1.
    BinaryFiller::setChangeNoSlots(static_cast<std::uint8_t>(changeNoSlots & 0xFFu));
    BinaryFiller::setMaxFlashDiff(maxFlashDiff);
    BinaryFiller::setEnableStatistics(enableStatistics);
}

bool FillLossStart(const std::wstring& logFile, const std::wstring& secondName)
{
    return BinaryFiller::StartFillFile(logFile, secondName);
}

void FillLossStop(const std::wstring& logFile) { BinaryFiller::StopFillFile(logFile); }

bool FillLossIsActive(const std::wstring& logFile) { return BinaryFiller::PendingFillFile(logFile); }

bool MergeFilesStart(const LogWriterSettings& settings, const std::vector<std::wstring>& files,
                     std::wstring& mergeName)
{
    // mergeName is filled in by the start; MergeFilesStop and MergeFilesIsActive need that text to
    // find the job.
    return BinaryMerge::StartMergeFiles(settings, files, mergeName);
}

void MergeFilesStop(const std::wstring& mergeName) { BinaryMerge::StopMergeFiles(mergeName); }

bool MergeFilesIsActive(const std::wstring& mergeName) { return BinaryMerge::IsMergeActive(mergeName); }

bool ConvertFileStart(const std::wstring& logFile, const ConvertFileSettings& settings, std::wstring& fileName)
{
    // Only a start creates a job; the lookups below never do.
    const auto job = BinaryConverter::createConverter(logFile);
    // No job means that this start was refused; fileName then keeps what the caller had in it.
    if (!job) {
        return false;
    }
    // Has no result to test: a failure to create the target leaves as an exception, so reaching
    // the next line means that the start went through.
    job->StartConvertFile(logFile, settings, fileName);
    return true;
}

void ConvertFileStop(const std::wstring& logFile)
{
    // A lookup only, so stopping a file that has no job does nothing and leaves no job behind.
    if (const auto job = BinaryConverter::findConverter(logFile)) {
        job->StopConvertFile(true, true);
    }
}

bool ConvertFileIsActive(const std::wstring& logFile)
{
    const auto job = BinaryConverter::findConverter(logFile);
    // The null test comes first, as a file that has no job gives a null result; that counts as not
    // active.
    return job && job->IsConvertActive();
}

}  // namespace tavorin
