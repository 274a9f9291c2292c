#include "data/DataBuffer.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "dll/DebugLog.h"

namespace tavorin {

// The process-wide state, created on first use and never destroyed: a link
// that its own thread closes while the process exits still cleans up its
// queues after static destruction has begun.
class DataBufferRegistry {
public:
    static DataBufferRegistry& Get()
    {
        alignas(DataBufferRegistry) static unsigned char storage[sizeof(DataBufferRegistry)];
        static DataBufferRegistry* const instance = ::new (storage) DataBufferRegistry();
        return *instance;
    }

    std::mutex mutex;
    // In creation order; at most one queue per (source, node).
    std::vector<std::shared_ptr<DataBuffer>> buffers;
    std::map<std::wstring, std::uint32_t> bufferSizes;

    // The queue of (source, nodeId) or null; the caller holds the mutex.
    DataBuffer* Find(const std::wstring& source, unsigned nodeId) const
    {
        const auto found = Position(source, nodeId);
        return found == buffers.end() ? nullptr : found->get();
    }

    // The same, kept alive for a caller that releases the mutex.
    std::shared_ptr<DataBuffer> FindShared(const std::wstring& source, unsigned nodeId) const
    {
        const auto found = Position(source, nodeId);
        return found == buffers.end() ? nullptr : *found;
    }

    std::vector<std::shared_ptr<DataBuffer>>::const_iterator Position(const std::wstring& source,
                                                                      unsigned nodeId) const
    {
        return std::find_if(buffers.begin(), buffers.end(),
                            [&](const auto& buffer) { return buffer->Is(source, nodeId); });
    }

    DataBuffer& FindOrAdd(const std::wstring& source, unsigned nodeId)
    {
        if (DataBuffer* buffer = Find(source, nodeId)) {
            return *buffer;
        }
        TAVORIN_LOG(1, L"receive: adding node_id=" << nodeId);
        const auto size = bufferSizes.try_emplace(source, DataBuffer::kDefaultSize).first->second;
        buffers.push_back(std::make_shared<DataBuffer>(source, nodeId, size));
        return *buffers.back();
    }

    void SetSize(const std::wstring& source, std::uint32_t size)
    {
        bufferSizes[source] = size;
        for (const auto& buffer : buffers) {
            if (buffer->source_ == source) {
                buffer->maxSize_ = size;
            }
        }
    }

    // Takes the source's queues (every queue for an empty name) out of the
    // registry and hands them to the caller.
    std::vector<std::shared_ptr<DataBuffer>> Remove(const std::wstring& source)
    {
        std::vector<std::shared_ptr<DataBuffer>> removed;
        const auto kept = std::stable_partition(buffers.begin(), buffers.end(),
                                                [&](const auto& buffer) { return !buffer->IsOf(source); });
        std::move(kept, buffers.end(), std::back_inserter(removed));
        buffers.erase(kept, buffers.end());
        return removed;
    }
};

DataBuffer::DataBuffer(const std::wstring& source, unsigned nodeId, unsigned maxSize)
    : maxSize_(maxSize), source_(source), nodeId_(nodeId)
{
}

void DataBuffer::AddSample(const Sample& sample)
{
    Admit(sample);
    samples_.push_back(sample);
}

void DataBuffer::AddSample(Sample&& sample)
{
    Admit(sample);
    samples_.push_back(std::move(sample));
}

void DataBuffer::Admit(const Sample& sample)
{
    lostSamples_ += sample.lostSamples;
    ++receivedSamples_;
    const std::size_t n = samples_.size();
    // Limit plus 10 %, in 64 bits so that a huge limit cannot wrap to a small one.
    if (n > std::uint64_t{maxSize_} + maxSize_ / 10) {
        TAVORIN_LOG(maxSize_ == 0 ? 2 : 1, L"Serial=" << source_ << L" Size=" << n << L" getting too high");
        // The oldest stay; the newest are dropped.
        samples_.erase(samples_.begin() + maxSize_, samples_.end());
    }
}

namespace {

// Takes samples out of `queue` as DataBuffer::GetSamples describes; what
// stays is left in `queue`.
std::vector<Sample> takeSamples(std::vector<Sample>& queue, unsigned count, bool newest)
{
    std::vector<Sample> result;
    const std::size_t n = queue.size();
    if (count == 0) {
        if (newest) {
            queue.clear();
        }
        return result;
    }
    if (n == 0) {
        return result;
    }
    // Where the storage changes hands the queue keeps a fresh one, sized by
    // what arrived since the last call; never by count alone, as a caller
    // asking for "everything" would reserve gigabytes.
    if (count >= n) {
        result.reserve(n);
        result.swap(queue);
    } else if (newest) {
        result.reserve(count);
        std::move(queue.end() - count, queue.end(), std::back_inserter(result));
        queue.clear();
    } else if (count < n - count) {
        result.reserve(count);
        std::move(queue.begin(), queue.begin() + count, std::back_inserter(result));
        queue.erase(queue.begin(), queue.begin() + count);
    } else {
        // No more stay than are taken: those move, the storage goes to the
        // result (a move is cheaper than the shift an erase would make).
        std::vector<Sample> rest;
        rest.reserve(count);
        std::move(queue.begin() + count, queue.end(), std::back_inserter(rest));
        queue.resize(count);
        result.swap(queue);
        queue.swap(rest);
    }
    return result;
}

}  // namespace

std::vector<Sample> DataBuffer::GetSamples(unsigned count, bool newest) { return takeSamples(samples_, count, newest); }

void DataBuffer::Receive(const std::wstring& source, unsigned nodeId, const Sample& sample)
{
    if (source.empty()) {
        return;
    }
    auto& registry = DataBufferRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.FindOrAdd(source, nodeId).AddSample(sample);
}

void DataBuffer::Receive(const std::wstring& source, unsigned nodeId, std::vector<Sample>&& samples)
{
    if (source.empty() || samples.empty()) {
        return;
    }
    auto& registry = DataBufferRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    DataBuffer& buffer = registry.FindOrAdd(source, nodeId);
    for (Sample& sample : samples) {
        buffer.AddSample(std::move(sample));
    }
}

// Samples move out of the queue with the registry's lock released: the
// whole queue is taken under the lock, split outside it, and what stays is
// put back in front of what arrived meanwhile. The queue's own lock keeps
// two clients of one queue in turn, so neither sees samples out of order.
std::vector<Sample> DataBuffer::GetSamples(const std::wstring& source, unsigned nodeId, unsigned count, bool newest)
{
    if (count == 0 && !newest) {
        return {};
    }
    auto& registry = DataBufferRegistry::Get();
    std::shared_ptr<DataBuffer> buffer;
    std::size_t seen = 0;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        buffer = registry.FindShared(source, nodeId);
        seen = buffer ? buffer->samples_.size() : 0;
    }
    if (!buffer) {
        return {};
    }
    std::lock_guard<std::mutex> taking(buffer->takeMutex_);
    // When all of it goes, the queue's next storage, sized by what arrived
    // since the last call, as when it changes hands under the lock.
    std::vector<Sample> fresh;
    if (newest || count >= seen) {
        fresh.reserve(seen);
    }
    std::vector<Sample> queue;
    bool whole = false;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        queue.swap(buffer->samples_);
        whole = newest || count >= queue.size();
        if (whole) {
            buffer->samples_.swap(fresh);
        }
    }
    if (count >= queue.size()) {
        return queue;
    }
    std::vector<Sample> result = takeSamples(queue, count, newest);
    if (whole) {
        return result;
    }
    std::vector<Sample> arrived;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(registry.mutex);
            if (buffer->samples_.empty()) {
                buffer->samples_.swap(queue);
                break;
            }
            arrived.clear();
            arrived.swap(buffer->samples_);
        }
        queue.insert(queue.end(), std::make_move_iterator(arrived.begin()), std::make_move_iterator(arrived.end()));
    }
    return result;
}

void DataBuffer::GetStats(const std::wstring& source, unsigned nodeId, unsigned long& lost, unsigned long& received)
{
    auto& registry = DataBufferRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (const DataBuffer* buffer = registry.Find(source, nodeId)) {
        lost = buffer->lostSamples_;
        received = buffer->receivedSamples_;
    }
}

void DataBuffer::ClearStats(const std::wstring& source, unsigned nodeId)
{
    auto& registry = DataBufferRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (DataBuffer* buffer = registry.Find(source, nodeId)) {
        buffer->lostSamples_ = 0;
        buffer->receivedSamples_ = 0;
    }
}

void DataBuffer::UpdateBufferSize(const std::wstring& source, unsigned size)
{
    if (source.empty()) {
        return;
    }
    auto& registry = DataBufferRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.SetSize(source, size == 0 ? kDefaultSize : size);
}

void DataBuffer::ForgetBufferSize(const std::wstring& source)
{
    auto& registry = DataBufferRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.bufferSizes.erase(source);
}

bool DataBuffer::HasBufferSize(const std::wstring& source)
{
    auto& registry = DataBufferRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.bufferSizes.count(source) != 0;
}

void DataBuffer::CleanUp(const std::wstring& source)
{
    std::vector<std::shared_ptr<DataBuffer>> removed;
    {
        auto& registry = DataBufferRegistry::Get();
        std::lock_guard<std::mutex> lock(registry.mutex);
        removed = registry.Remove(source);
    }
    // The queued samples are freed here, after the lock is released.
}

}  // namespace tavorin
