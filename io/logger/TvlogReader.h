// The replay of an own binary log (and of the other record files the
// segment reader cuts): paced on the read timer, or read on request.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "io/logger/LogReader.h"

namespace boost::system {
class error_code;
}

namespace tavorin {

class BinaryReader;
class FlashFile;

class TvlogReader : public LogReader {
public:
    // Reads the whole file; throws std::runtime_error when it has no name
    // or, with validateHeader, is not a log.
    TvlogReader(const LogReaderSettings& settings, const ReplayEnvironment& environment);
    ~TvlogReader() override;

    SamplesByNode getSamples(unsigned int count) override;
    LogWriterSourceInfo GetSourceInfo() override;
    bool AsyncRead() override;
    void Stop(bool releaseTransformer) override;
    bool IsFinished() override { return finished; }
    void InterruptAsyncRead() override { interruptRead.Set(); }

protected:
    std::wstring InputDamage() const override { return inputDamage; }

private:
    void OnTick(const boost::system::error_code& error);
    // Reads and delivers one tick's records; false when the replay ended.
    bool ReadTick();
    // The next record parsed, or none at the end of the file.
    std::unique_ptr<FlashFile> ReadRecord();
    void Deliver(const FlashFile& record, std::int64_t surplus);
    void PauseBetweenSamples();

    std::shared_ptr<BinaryReader> binaryReader;
    // Read by registry queries without readMutex.
    std::atomic<bool> finished{false};
    ReplayInterrupt interruptRead;
    unsigned lastNodeId;
    std::int32_t backlog = 0;
    // Guards sourceInfo alone: queries read it while a tick may run.
    std::mutex sourceInfoMutex;
    LogWriterSourceInfo sourceInfo;
    std::vector<std::uint8_t> segment;
    std::wstring inputDamage;
};

}  // namespace tavorin
