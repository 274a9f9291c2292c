// The base of every log writer: a listener that turns deliveries into the
// format hooks, and owns the writer's output files, one per file index,
// named by the shared naming rules and compressed by their suffix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ios>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dll/LogSettings.h"
#include "dll/StreamListener.h"

namespace tavorin {

class CompressedWriter;
class TransformSample;

class LogWriter : public StreamListener, public LogWriterSettings {
public:
    // WriteToFile's offset for "at the current end of the file".
    static constexpr std::size_t AppendOffset = SIZE_MAX;
    // Seconds since the epoch, for the time stamps of names.
    using NamingClock = std::function<std::time_t()>;

    LogWriter(const LogWriterSettings& settings, const std::wstring& source);
    ~LogWriter() override;

    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // All samples of the delivery first, then all its configurations;
    // commands are not logged.
    void Received(const std::wstring& port, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configs,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override;
    // Raw bytes are appended.
    void Received(const std::wstring& port, const std::vector<std::uint8_t>& bytes) const override;

    // The format hooks; the base ignores what its format does not take.
    virtual void ReceivedSample(unsigned node, const Sample& sample);
    virtual void ReceivedConfig(unsigned node, const TavorinConfig& config);
    // A conversion announces its pass over the source (0, then 1).
    virtual void SetPass(unsigned pass);
    // Whether the samples of the pass are read for their orientation; a
    // conversion estimates none for a pass whose writer reads none.
    virtual bool ReadsOrientation(unsigned pass) const;
    // The writer adds no per-node records of its own.
    virtual void SetInitialized();
    // Answers about nodes come from this decoder instead of the one
    // registered under the source name: a replay's copy is fed inside the
    // replay's tick, where the registry must not be asked, and a conversion
    // hands over each pass's decoder.
    void SetDecoder(std::shared_ptr<TransformSample> decoder);
    virtual bool IsFormatSupported() const;
    // Closes every file once; further calls do nothing.
    virtual void Close();
    // offset: AppendOffset, or the byte position inside a file being downloaded.
    virtual void WriteToFile(const std::vector<std::uint8_t>& bytes, std::size_t offset);

    // The first write, flush or close that failed, as a text for the user;
    // empty while everything reached the files. Safe from any thread.
    std::wstring GetWriteFailure() const;
    // Called once, with the text, on the thread of the first failure, which
    // may hold the writer's locks: the handler must not call the writer.
    void SetFailureHandler(std::function<void(const std::wstring&)> handler);
    // Closes the files and takes back what this writer wrote: a file it
    // created goes, one it appended to is cut back to its former length.
    // For a job whose output is worthless once a write failed (an export);
    // a recording keeps what reached the disk.
    void DiscardOutput();
    // Closes the files and gives the first write or close that failed;
    // after a failure what was written is taken back (DiscardOutput). For a
    // job whose output is no result unless whole. Empty when all was written.
    std::wstring CloseOrDiscard();

    // Safe from any thread; empty when the index has no open file.
    std::wstring GetActiveFileName(unsigned fileIndex);
    // In ascending file index.
    std::vector<std::wstring> GetActiveFileNames();

    // The name (generic form) a writer with these settings opens now; empty
    // when logfile is empty. The clock gives the time of fresh stamps.
    static std::wstring CheckFileName(const LogWriterSettings& settings, const std::wstring& nodeSuffix,
                                      const std::wstring& postfix);
    static std::wstring CheckFileName(const LogWriterSettings& settings, const std::wstring& nodeSuffix,
                                      const std::wstring& postfix, const NamingClock& now);
    // One candidate: [dir/][stamp_]stem[-node][postfix][_number]extension.
    static std::filesystem::path CreateFileName(const std::filesystem::path& stem, bool perNode,
                                                std::wstring nodeSuffix, const std::wstring& postfix,
                                                unsigned number, const std::filesystem::path& extension,
                                                const std::wstring& stamp);
    // A file that exists but cannot be read counts as absent.
    static bool exists(const std::wstring& name);

protected:
    // Names and opens the file of one index, replacing the one it held. True
    // when the name did not exist before. Takes no lock: callers hold
    // filesMutex or are the writer's only feeder. Open failures propagate.
    bool Create(unsigned fileIndex, const std::wstring& nodeSuffix);

    // For code that already holds filesMutex.
    std::wstring GetActiveFileNameUnlocked(unsigned fileIndex) const;
    std::vector<std::wstring> GetActiveFileNamesUnlocked() const;

    // Between choosing a fresh auto-numbered name and opening it.
    virtual void NameChosen(const std::wstring& name);
    // Every output file, before the writer opens it with this mode: what
    // DiscardOutput takes back. Callers hold filesMutex or are the only feeder.
    void NoteOutput(const std::wstring& name, std::ios_base::openmode mode);

    // Completes and closes every writer of the table, then empties it; one
    // that fails to complete is noted and does not keep the others open.
    void CloseWriters(std::map<std::uint32_t, std::shared_ptr<CompressedWriter>>& writers);
    // False, with the failure noted, when a write to the file has failed.
    bool CheckWritten(const CompressedWriter& file);
    // Closes the file, noting a failure of it or of a write before.
    void CloseChecked(CompressedWriter& file);
    // Keeps and logs the first failure and tells the handler of it.
    void NoteWriteFailure(const std::wstring& failure);
    // The given decoder, else the source's; none for an empty source name.
    std::shared_ptr<TransformSample> FindDecoder() const;

    // Creates the first free auto-numbered name exclusively, going on past
    // names taken meanwhile; chosen hears each name before it is tried.
    std::shared_ptr<CompressedWriter> OpenNumbered(const std::wstring& nodeSuffix, const std::wstring& postfix,
                                                   std::ios_base::openmode mode,
                                                   const std::function<void(const std::wstring&)>& chosen);

    std::map<std::uint32_t, std::shared_ptr<CompressedWriter>> files;
    std::mutex filesMutex;
    // What the files of Create and OpenNumbered gather before writing; 0
    // for the stream library's default.
    std::streamsize fileBufferBytes = 0;
    bool closed = false;
    std::wstring sourceName;
    bool initialized = false;
    std::shared_ptr<TransformSample> decoder;

private:
    void CloseFiles();

    struct OutputFile {
        std::wstring name;
        // The length a file appended to had; none for a file this writer
        // made or emptied.
        std::optional<std::uintmax_t> formerBytes;
    };
    // Under filesMutex.
    std::vector<OutputFile> outputs;

    mutable std::mutex failureMutex;
    std::wstring writeFailure;
    std::function<void(const std::wstring&)> failureHandler;
};

}  // namespace tavorin
