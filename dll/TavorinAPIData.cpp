// Sample buffers, replays and custom channels.
#include "dll/TavorinAPI.h"

#include <type_traits>

#include "data/DataBuffer.h"
#include "data/Sample.h"
#include "data/TransformSample.h"
#include "data/config/ConfigChannel.h"
#include "dll/LogSettings.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogReader.h"

namespace tavorin {

// Gives access to three separate stores: DataBuffer for live samples and their counters, LogReader
// for replays, and TransformSample for custom channels. Buffers are addressed by link name and
// node, replays by name alone, custom channels by the serial number of a device. Only the custom
// channel changes involve a second module, since the links hold timing that depends on those
// channels.
std::vector<Sample> DataGetSamples(const std::wstring& name, unsigned int node, unsigned int count, bool newest)
{
    return DataBuffer::GetSamples(name, node, count, newest);
}

void DataGetStats(const std::wstring& name, unsigned int node, std::uint64_t& lost, std::uint64_t& received)
{
    // The counters are bound by reference, which needs the exact type and not just the same width.
    // Where std::uint64_t is unsigned long long, the build stops here with a readable reason.
    static_assert(std::is_same<std::uint64_t, unsigned long>::value, "the buffer counts in unsigned long");
    DataBuffer::GetStats(name, node, lost, received);
}

void DataClearStats(const std::wstring& name, unsigned int node) { DataBuffer::ClearStats(name, node); }

bool ReplayUpdate(const LogReaderSettings& settings) { return LogReader::UpdateLogReader(settings); }

bool ReplayRemove(const std::wstring& name) { return LogReader::RemoveLogReader(name); }

// The flag true narrows the lookup to a replay that has not finished, so a finished one that is
// still registered gives false.
bool ReplayIsActive(const std::wstring& name) { return LogReader::HasLogReader(name, true); }

unsigned int ReplayGetProgress(const std::wstring& name) { return LogReader::GetProgress(name); }

std::map<unsigned int, std::vector<Sample>> ReplayGetSamples(const std::wstring& name, unsigned int count)
{
    return LogReader::getSamples(name, count);
}

LogWriterSourceInfo ReplayGetSourceInfo(const std::wstring& name) { return LogReader::GetSourceInfo(name); }

void ReplayAddListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name)
{
    LogReader::AddListener(name, listener);
}

void ReplayRemoveListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name)
{
    LogReader::RemoveListener(name, listener);
}

// The timing is invalidated even when the change was refused: the links'
// caches then never outlive what the GUI believes it set.
void CustomChannelAdd(std::uint64_t serialNumber, std::int32_t index, const Channel& channel)
{
    TransformSample::CustomChannelAdd(serialNumber, index, channel);
    // Comes after the change: timing worked out between the two calls would otherwise still rest
    // on the old channels and stay in use.
    ConnectionHandler::InvalidateTimingInfo(serialNumber);
}

void CustomChannelRemove(std::uint64_t serialNumber, std::int32_t index)
{
    TransformSample::CustomChannelRemove(serialNumber, index);
    // Works by serial number, so one call covers the removal of a single index as well as index
    // -1.
    ConnectionHandler::InvalidateTimingInfo(serialNumber);
}

std::map<std::uint32_t, Channel> CustomChannelGet(std::uint64_t serialNumber)
{
    return TransformSample::CustomChannelGet(serialNumber);
}

}  // namespace tavorin
