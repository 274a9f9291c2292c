// Merges own binary logs into one, records ordered by frame number, on a
// worker thread per job; jobs are registered by their output file name.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace boost {
class thread;
}

namespace tavorin {

class BinaryReader;
class FlashFile;
class LogWriterSettings;
class TransformSample;
class TvlogWriter;

// One opened input of a merge.
struct MergeInfo {
    // Throws the reader's error for a file that is not an own binary log.
    explicit MergeInfo(const std::wstring& file);
    ~MergeInfo();

    std::wstring inputFile;
    std::shared_ptr<BinaryReader> reader;
    std::shared_ptr<TransformSample> transform;
    std::uint32_t frameCounter = 0;
    std::uint32_t lastNode = 0;
    bool configSeen = false;
    bool finished = false;
};

class BinaryMerge {
public:
    // False for no inputs, no output name, an output that is not an own
    // binary log, or a job already running under the name.
    static bool StartMergeFiles(const LogWriterSettings& settings, const std::vector<std::wstring>& files,
                                std::wstring& activeFileName);
    // Stops the job and waits for its thread; the name is free on return.
    static void StopMergeFiles(const std::wstring& name);
    static bool IsMergeActive(const std::wstring& name);
    // Stops every job (library teardown).
    static void RemoveAll();

    // Creates the writer and starts the worker.
    BinaryMerge(const LogWriterSettings& settings, const std::vector<std::wstring>& files);
    ~BinaryMerge();
    BinaryMerge(const BinaryMerge&) = delete;
    BinaryMerge& operator=(const BinaryMerge&) = delete;

    // Sets the stop flag, interrupts the worker and, with join, waits for it.
    void StopMerge(bool join);
    // -2: no time-base conversion; -1: each input converts with its own
    // timing; 0 or more: the one input counting frame numbers.
    int GetFileWithFrameCounterIndex();

private:
    // One node's record at a frame number (or, where records are appended,
    // one of them).
    struct NodeRecord {
        unsigned node = 0;
        std::vector<std::uint8_t> bytes;
    };
    // By frame number; a frame number's records in node order, or in the
    // order read where records are appended.
    using Pending = std::map<std::uint32_t, std::vector<NodeRecord>>;
    struct Run;

    // The worker's body.
    void StartMerge();
    std::vector<MergeInfo> OpenInputs() const;
    // Passes over the inputs until all are finished or a stop.
    void RunPasses(Run& run);
    void VisitInput(Run& run, MergeInfo& input);
    // False when the record is dropped.
    bool UpdateCounter(Run& run, MergeInfo& input, const FlashFile& record) const;
    void Store(Run& run, std::uint32_t key, std::vector<std::uint8_t> record, unsigned node) const;
    void Flush(Run& run) const;
    void WritePending(Run& run);
    void WriteEntry(const std::vector<NodeRecord>& entry, std::vector<std::uint8_t>& buffer) const;
    // Takes the job out of the registry unless a teardown runs.
    void RemoveSelf();

    std::atomic<bool> m_stop{false};
    // Set by the writer's first failed write: nothing more is read.
    std::atomic<bool> m_writeFailed{false};
    std::shared_ptr<boost::thread> m_thread;
    std::wstring m_name;
    std::wstring m_activeFileName;
    std::vector<std::wstring> m_files;
    std::shared_ptr<TvlogWriter> m_writer;
    bool m_takeSourceInfo = false;

    static std::map<std::wstring, std::shared_ptr<BinaryMerge>> ms_binaryMergers;
    static std::mutex ms_mergerMutex;
    static std::mutex ms_destructMutex;
};

}  // namespace tavorin
