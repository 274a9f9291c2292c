/*
 * Feeds each delivery to the format hooks, one sample or configuration at a time, and keeps the
 * table of output files. Create picks a name, has outputs record what stood there before, and
 * opens the file; Close empties the table once; DiscardOutput uses the records to take the writing
 * back. Two mutexes split the state: filesMutex covers files and outputs, failureMutex the first
 * failure and its handler. Closing a file can note a failure, so failureMutex is taken while
 * filesMutex is held, and the reverse order would risk a deadlock.
 */
#include "io/logger/LogWriter.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "data/Files.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/CompressStream.h"
#include "io/logger/LogFileName.h"

namespace tavorin {

LogWriter::LogWriter(const LogWriterSettings& settings, const std::wstring& source)
    : LogWriterSettings(settings), sourceName(source)
{
}

LogWriter::~LogWriter()
{
    // Virtual dispatch in a destructor stops at this class, so a derived Close is not reached from
    // here. A format that has to finish its file on closing must do so before its own part is
    // destroyed.
    LogWriter::Close();
    TAVORIN_LOG(1, L"");
}

void LogWriter::Received(const std::wstring& /*port*/, unsigned node,
                         const std::shared_ptr<std::vector<TavorinConfig>>& configs,
                         const std::shared_ptr<std::vector<TavorinCommands>>& /*commands*/,
                         const std::shared_ptr<std::vector<Sample>>& samples) const
{
    // The listener interface is const; a writer is never itself a const object.
    auto& self = const_cast<LogWriter&>(*this);
    // Either pointer may be null, for a delivery that carries only the other kind.
    if (samples) {
        for (const Sample& sample : *samples) {
            self.ReceivedSample(node, sample);
        }
    }
    if (configs) {
        for (const TavorinConfig& config : *configs) {
            self.ReceivedConfig(node, config);
        }
    }
}

void LogWriter::Received(const std::wstring& /*port*/, const std::vector<std::uint8_t>& bytes) const
{
    const_cast<LogWriter&>(*this).WriteToFile(bytes, AppendOffset);
}

void LogWriter::ReceivedSample(unsigned /*node*/, const Sample& /*sample*/) {}

void LogWriter::ReceivedConfig(unsigned /*node*/, const TavorinConfig& /*config*/) {}

void LogWriter::SetPass(unsigned /*pass*/) {}

bool LogWriter::ReadsOrientation(unsigned /*pass*/) const
{
    return true;
}

void LogWriter::SetInitialized()
{
    initialized = true;
}

void LogWriter::SetDecoder(std::shared_ptr<TransformSample> given)
{
    decoder = std::move(given);
}

std::shared_ptr<TransformSample> LogWriter::FindDecoder() const
{
    if (decoder) {
        return decoder;
    }
    // The lookup runs again on every call; its result is not stored in decoder, so a null answer
    // now does not settle later ones.
    return sourceName.empty() ? nullptr : TransformSample::FindTransformer(sourceName);
}

bool LogWriter::IsFormatSupported() const
{
    return true;
}

void LogWriter::Close()
{
    const std::lock_guard<std::mutex> lock(filesMutex);
    // A file that fails to close reaches the failure handler from inside this lock. A handler that
    // called GetActiveFileName would wait for a mutex its own thread holds.
    CloseFiles();
}

void LogWriter::CloseFiles()
{
    if (closed) {
        return;
    }
    // Set before the work, so that a later Close, such as the destructor's, does not start over if
    // an exception cuts this one short.
    closed = true;
    CloseWriters(files);
}

void LogWriter::CloseWriters(std::map<std::uint32_t, std::shared_ptr<CompressedWriter>>& writers)
{
    for (auto& entry : writers) {
        // Create leaves a null entry when no name was chosen, or when opening throws after
        // files[fileIndex] has made a new entry.
        if (!entry.second) {
            continue;
        }
        // One file that fails to complete (a full disk) must not keep the others open.
        CloseChecked(*entry.second);
        entry.second.reset();
    }
    writers.clear();
}

namespace {

// The file's own reason ("No space left on device") rather than the
// stream's text around it.
std::wstring writeFailureText(const CompressedWriter& file, const std::string& otherwise)
{
    const std::string reason = file.GetFailure();
    return L"writing " + file.GetName() + L" failed: " + utils::str2wstr(reason.empty() ? otherwise : reason);
}

}  // namespace

bool LogWriter::CheckWritten(const CompressedWriter& file)
{
    if (!file.fail()) {
        return true;
    }
    NoteWriteFailure(writeFailureText(file, "a write failed"));
    return false;
}

void LogWriter::CloseChecked(CompressedWriter& file)
{
    try {
        file.Close();
    } catch (const std::exception& error) {
        NoteWriteFailure(writeFailureText(file, error.what()));
    }
}

void LogWriter::NoteOutput(const std::wstring& name, std::ios_base::openmode mode)
{
    const auto known = std::find_if(outputs.begin(), outputs.end(),
                                    [&name](const OutputFile& output) { return output.name == name; });
    // The first record of a name wins. A file of 500 bytes that is appended to, closed at 800 and
    // opened again must still be cut back to 500, not to 800.
    if (known != outputs.end()) {
        return;
    }
    OutputFile output{name, std::nullopt};
    std::error_code error;
    // Asked before the file is opened, because opening for append would create a missing file and
    // make it look like an existing one of length 0. For a missing file the call sets error,
    // formerBytes stays empty and DiscardOutput removes the file. The same holds for truncation,
    // where the old content is lost anyway.
    const std::uintmax_t bytes = std::filesystem::file_size(std::filesystem::path(name), error);
    if ((mode & std::ios_base::app) != 0 && !error) {
        output.formerBytes = bytes;
    }
    outputs.push_back(std::move(output));
}

void LogWriter::DiscardOutput()
{
    // Comes before the lock, since Close takes the same non-recursive mutex. The files must also
    // be closed before they are cut or removed, or bytes still buffered could be written
    // afterwards.
    Close();
    const std::lock_guard<std::mutex> lock(filesMutex);
    for (const OutputFile& output : outputs) {
        std::wstring failure;
        if (output.formerBytes) {
            std::error_code error;
            std::filesystem::resize_file(std::filesystem::path(output.name), *output.formerBytes, error);
            if (error) {
                failure = utils::str2wstr(error.message());
            }
        } else {
            failure = utils::removeFile(output.name);
        }
        if (failure.empty()) {
            TAVORIN_LOG(0, L"discarded what was written to " << output.name);
        } else {
            TAVORIN_LOG(0, L"cannot discard what was written to " << output.name << L": " << failure);
        }
    }
    // Forgetting the records keeps a second call from removing or cutting files that have since
    // appeared under these names.
    outputs.clear();
}

std::wstring LogWriter::CloseOrDiscard()
{
    std::wstring failure;
    try {
        Close();
        // Covers failures noted during earlier writes too, not only those of this Close.
        failure = GetWriteFailure();
    } catch (const std::exception& error) {
        // A writer that makes its file when closed (MAT) throws its failure.
        failure = utils::str2wstr(error.what());
    }
    if (!failure.empty()) {
        try {
            DiscardOutput();
        } catch (const std::exception& error) {
            // DiscardOutput calls the virtual Close again and may throw as well. That is only
            // logged, so the caller still gets the first failure, which is the cause.
            TAVORIN_LOG(0, L"Discarding the output failed: " << utils::str2wstr(error.what()));
        }
    }
    return failure;
}

void LogWriter::NoteWriteFailure(const std::wstring& failure)
{
    std::function<void(const std::wstring&)> handler;
    {
        const std::lock_guard<std::mutex> lock(failureMutex);
        if (!writeFailure.empty()) {
            return;
        }
        writeFailure = failure;
        // Moving the handler out under the lock is what limits it to one call. A handler set after
        // the first failure is stored but not called, because later failures return above.
        handler = std::move(failureHandler);
    }
    TAVORIN_LOG(0, failure);
    // Runs after failureMutex is released, so other threads can read the failure text while the
    // handler works.
    if (handler) {
        handler(failure);
    }
}

std::wstring LogWriter::GetWriteFailure() const
{
    const std::lock_guard<std::mutex> lock(failureMutex);
    return writeFailure;
}

void LogWriter::SetFailureHandler(std::function<void(const std::wstring&)> handler)
{
    const std::lock_guard<std::mutex> lock(failureMutex);
    failureHandler = std::move(handler);
}

void LogWriter::WriteToFile(const std::vector<std::uint8_t>& /*bytes*/, std::size_t /*offset*/) {}

std::wstring LogWriter::GetActiveFileName(unsigned fileIndex)
{
    const std::lock_guard<std::mutex> lock(filesMutex);
    return GetActiveFileNameUnlocked(fileIndex);
}

std::vector<std::wstring> LogWriter::GetActiveFileNames()
{
    const std::lock_guard<std::mutex> lock(filesMutex);
    return GetActiveFileNamesUnlocked();
}

std::wstring LogWriter::GetActiveFileNameUnlocked(unsigned fileIndex) const
{
    const auto entry = files.find(fileIndex);
    if (entry == files.end() || !entry->second) {
        return {};
    }
    return entry->second->GetName();
}

std::vector<std::wstring> LogWriter::GetActiveFileNamesUnlocked() const
{
    std::vector<std::wstring> names;
    for (const auto& entry : files) {
        if (entry.second) {
            names.push_back(entry.second->GetName());
        }
    }
    return names;
}

void LogWriter::NameChosen(const std::wstring& /*name*/) {}

bool LogWriter::Create(unsigned fileIndex, const std::wstring& nodeSuffix)
{
    const LogFileType type = fileSettings.GetLogFileTypeUsed();
    // A MAT file is truncated even when appending is asked for. Auto-numbering gets trunc as well,
    // which is harmless on a name that is created exclusively.
    std::ios_base::openmode mode =
        fileSettings.existBehaviour == EXIST_APPEND && type != LOG_FILE_MAT ? std::ios_base::app : std::ios_base::trunc;
    if (type == LOG_FILE_TVLOG) {
        mode |= std::ios_base::binary;
    }

    if (fileSettings.existBehaviour == EXIST_AUTO_NUMBER && !fileSettings.logfile.empty()) {
        // A fresh name is always created exclusively, so it never truncates a file.
        std::shared_ptr<CompressedWriter>& entry = files[fileIndex];
        entry = OpenNumbered(nodeSuffix, fileSettings.logfilePostfix, mode, [fileIndex](const std::wstring& name) {
            TAVORIN_LOG(0, L"FileIndex=" << fileIndex << L", logfile=" << name);
        });
        return true;
    }

    const std::wstring name = CheckFileName(*this, nodeSuffix, fileSettings.logfilePostfix);
    // Has to be asked before the open below, which creates the file and would make the answer true
    // in every case.
    const bool existed = exists(name);
    if (name.empty()) {
        files[fileIndex].reset();
        return false;
    }
    TAVORIN_LOG(0, L"FileIndex=" << fileIndex << L", logfile=" << name);
    NoteOutput(name, mode);
    std::shared_ptr<CompressedWriter>& entry = files[fileIndex];
    entry = std::make_shared<CompressedWriter>(name, mode, FileCreation::Open, fileBufferBytes);
    return !existed;
}

std::shared_ptr<CompressedWriter> LogWriter::OpenNumbered(const std::wstring& nodeSuffix, const std::wstring& postfix,
                                                          std::ios_base::openmode mode,
                                                          const std::function<void(const std::wstring&)>& chosen)
{
    const logname::NameParts parts = logname::Split(*this);
    unsigned number = parts.startNumber;
    for (;;) {
        const std::wstring name = logname::FirstFreeNumbered(parts, nodeSuffix, postfix, number);
        NameChosen(name);
        chosen(name);
        try {
            auto file = std::make_shared<CompressedWriter>(name, mode, FileCreation::CreateNew, fileBufferBytes);
            // Noted only after the exclusive creation succeeded. Noting it earlier would let
            // DiscardOutput remove a file that someone else created under this name. With trunc no
            // former length is kept, so discarding removes the file.
            NoteOutput(name, std::ios_base::trunc);
            return file;
        } catch (const std::ios_base::failure& failure) {
            // Taken meanwhile, unreadable or a dangling link: go on with the next number.
            if (failure.code() != std::errc::file_exists ||
                logname::Numbered(parts, nodeSuffix, postfix, number + 1) == name) {
                // Other errors, such as a missing directory, would meet every number alike. If the
                // next number gives the same name again, counting on cannot get past the taken
                // file and the loop would not end.
                throw;
            }
            ++number;
        }
    }
}

}  // namespace tavorin
