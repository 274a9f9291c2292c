// Per source and node, the queue of samples received since the client last
// took them, with lost and received counters. The client pulls on its own
// clock. A queue may grow to its limit plus 10 %; beyond that its newest
// samples are cut away down to the limit.
//
// One process-wide mutex guards the registry, the per-source limits and every
// queue; the static operations hold it for their whole duration, except
// that taking samples holds it only to split the taken ones off: they
// become the client's vector after it is released. A queue a client takes
// from keeps its samples whole for that; one nobody takes from (a whole
// queue's worth arrived since the last take) keeps them packed.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "data/Sample.h"
#include "data/SampleQueue.h"

namespace tavorin {

class DataBuffer {
public:
    static constexpr unsigned kDefaultSize = 10000;

    DataBuffer(const std::wstring& source, unsigned nodeId, unsigned maxSize);

    // Appends a copy to the queue of (source, nodeId), created on first use
    // with the source's limit. An empty source name is ignored.
    static void Receive(const std::wstring& source, unsigned nodeId, const Sample& sample);
    // Appends the samples in order, as one Receive each, under one lock
    // taking; they are moved from.
    static void Receive(const std::wstring& source, unsigned nodeId, std::vector<Sample>&& samples);
    // The same with copies, for samples that go on to other consumers.
    static void Receive(const std::wstring& source, unsigned nodeId, const std::vector<Sample>& samples);
    // Takes samples out of the queue, oldest first (see the member form); empty
    // when there is no such queue.
    static std::vector<Sample> GetSamples(const std::wstring& source, unsigned nodeId, unsigned count, bool newest);
    // GetSamples's part under the process-wide lock: the taken samples,
    // for the caller to move into a vector with MoveInto; the discarded
    // ones are freed after the lock is released.
    static SampleQueue TakeQueued(const std::wstring& source, unsigned nodeId, unsigned count, bool newest);
    // Out-parameters stay untouched when there is no such queue.
    static void GetStats(const std::wstring& source, unsigned nodeId, unsigned long& lost, unsigned long& received);
    // Zeroes both counters; the samples stay.
    static void ClearStats(const std::wstring& source, unsigned nodeId);
    // The source's limit for its existing and future queues; 0 means the
    // default. Applied when the next sample arrives. An empty name is ignored.
    static void UpdateBufferSize(const std::wstring& source, unsigned size);
    // Forgets the source's limit, for a link that has ended; its queues stay.
    static void ForgetBufferSize(const std::wstring& source);
    static bool HasBufferSize(const std::wstring& source);
    // Removes the source's queues of all nodes; an empty name removes every
    // queue. The limits stay.
    static void CleanUp(const std::wstring& source);

    // The per-queue steps, for a queue the caller owns or under the lock.
    void AddSample(const Sample& sample);
    void AddSample(Sample&& sample);
    // count 0 takes nothing (and with newest discards the queue); a count
    // that covers the queue takes all of it; otherwise the oldest count, or
    // with newest the newest count with the older ones discarded.
    std::vector<Sample> GetSamples(unsigned count, bool newest);

private:
    // Counts the sample and makes room for it.
    void Admit(const Sample& sample);
    // The queued samples GetSamples takes; those it discards go to `discarded`.
    SampleQueue Take(unsigned count, bool newest, SampleQueue& discarded);
    bool Is(const std::wstring& source, unsigned nodeId) const { return nodeId_ == nodeId && source_ == source; }
    bool IsOf(const std::wstring& source) const { return source.empty() || source_ == source; }

    SampleQueue samples_;
    std::uint64_t lostSamples_ = 0;
    std::uint64_t receivedSamples_ = 0;
    std::uint64_t arrivedSinceTake_ = 0;
    std::uint32_t maxSize_;
    std::wstring source_;
    std::uint32_t nodeId_;

    friend class DataBufferRegistry;
};

}  // namespace tavorin
