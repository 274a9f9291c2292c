#include "data/DataBuffer.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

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
    samples_.Push(sample);
}

void DataBuffer::AddSample(Sample&& sample)
{
    Admit(sample);
    samples_.Push(std::move(sample));
}

void DataBuffer::Admit(const Sample& sample)
{
    lostSamples_ += sample.lostSamples;
    ++receivedSamples_;
    // A queue's worth arrived and nobody took any: held compact until a
    // client turns up.
    if (++arrivedSinceTake_ > std::uint64_t{maxSize_} + maxSize_ / 10 && !samples_.Packing()) {
        samples_.SetPacking(true);
    }
    const std::size_t n = samples_.size();
    // Limit plus 10 %, in 64 bits so that a huge limit cannot wrap to a small one.
    if (n > std::uint64_t{maxSize_} + maxSize_ / 10) {
        TAVORIN_LOG(maxSize_ == 0 ? 2 : 1, L"Serial=" << source_ << L" Size=" << n << L" getting too high");
        // The oldest stay; the newest are dropped.
        samples_.KeepOldest(maxSize_);
    }
}

SampleQueue DataBuffer::Take(unsigned count, bool newest, SampleQueue& discarded)
{
    // What arrives from now on waits whole, in blocks of what the client
    // takes, for the next take to hand over in one move.
    arrivedSinceTake_ = 0;
    samples_.SetPacking(false);
    if (count > 0) {
        samples_.SetBlockSize(count);
    }
    const std::size_t n = samples_.size();
    if (count == 0) {
        if (newest) {
            discarded = samples_.TakeOldest(n);
        }
        return {};
    }
    if (newest && count < n) {
        discarded = samples_.TakeOldest(n - count);
    }
    return samples_.TakeOldest(count);
}

std::vector<Sample> DataBuffer::GetSamples(unsigned count, bool newest)
{
    SampleQueue discarded;
    SampleQueue taken = Take(count, newest, discarded);
    std::vector<Sample> result;
    taken.MoveInto(result);
    return result;
}

namespace {

// Under one lock taking; the samples are moved from unless they are const.
template <class Samples>
void receiveAll(const std::wstring& source, unsigned nodeId, Samples& samples)
{
    if (source.empty() || samples.empty()) {
        return;
    }
    auto& registry = DataBufferRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    DataBuffer& buffer = registry.FindOrAdd(source, nodeId);
    for (auto& sample : samples) {
        if constexpr (std::is_const_v<Samples>) {
            buffer.AddSample(sample);
        } else {
            buffer.AddSample(std::move(sample));
        }
    }
}

}  // namespace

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
    receiveAll(source, nodeId, samples);
}

void DataBuffer::Receive(const std::wstring& source, unsigned nodeId, const std::vector<Sample>& samples)
{
    receiveAll(source, nodeId, samples);
}

// Under the lock the taken samples are split off the queue, whole blocks
// changing hands; they become the vector, and the discarded ones are freed,
// after it is released. Two clients of one queue each take a run of it at once, so
// each sees its samples in order.
std::vector<Sample> DataBuffer::GetSamples(const std::wstring& source, unsigned nodeId, unsigned count, bool newest)
{
    std::vector<Sample> result;
    TakeQueued(source, nodeId, count, newest).MoveInto(result);
    return result;
}

SampleQueue DataBuffer::TakeQueued(const std::wstring& source, unsigned nodeId, unsigned count, bool newest)
{
    if (count == 0 && !newest) {
        return {};
    }
    auto& registry = DataBufferRegistry::Get();
    // Declared before the lock: freed after it is released.
    SampleQueue discarded;
    std::lock_guard<std::mutex> lock(registry.mutex);
    DataBuffer* const buffer = registry.Find(source, nodeId);
    if (buffer == nullptr) {
        return {};
    }
    return buffer->Take(count, newest, discarded);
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
