/*
 * Holds samples as compact byte records or as whole objects, and hands them on in the order they
 * came. A packed push works out a mask, then the record's length, reserves that many bytes in the
 * last block and writes them; reading back follows the same order of values. Packed records are
 * older than whole samples, so taking begins at blocks_ and dropping the newest begins at whole_.
 * The size is the sum of two counters, so code that adds or removes samples has to adjust count_
 * for packed records and wholeCount_ for whole ones.
 */
#include "data/SampleQueue.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace tavorin {
namespace {

// A record: its length and a mask of what follows, then the values the
// mask names in this order. A value is stored when its flag is set or any
// of its bits is not zero, so that nothing a caller put in is lost.
enum RecordBit : std::uint32_t {
    // The bits up to kEulerValid carry the presence flags themselves and take no further bytes.
    // The bits from kTimestamp on say what is stored, so a value without its flag, or a flagged
    // zero, comes back as it was. A sample with only a valid timestamp and acceleration has the
    // mask 1 + 2 + 2048 + 8192 = 10243.
    kTimestampValid = 1u << 0,
    kAccelValid = 1u << 1,
    kCompassValid = 1u << 2,
    kGyroValid = 1u << 3,
    kAccelHighGValid = 1u << 4,
    kPressureValid = 1u << 5,
    kTemperatureValid = 1u << 6,
    kRssiValid = 1u << 7,
    kRtcValid = 1u << 8,
    kOrientationValid = 1u << 9,
    kEulerValid = 1u << 10,
    kTimestamp = 1u << 11,
    kLost = 1u << 12,
    kAccel = 1u << 13,
    kCompass = 1u << 14,
    kGyro = 1u << 15,
    kAccelHighG = 1u << 16,
    kPressure = 1u << 17,
    kTemperature = 1u << 18,
    kRssi = 1u << 19,
    kRtc = 1u << 20,
    kOrientation = 1u << 21,
    kEuler = 1u << 22,
    kSampleNr = 1u << 23,
    kSeqNr = 1u << 24,
    kIndex = 1u << 25,
    kSlot = 1u << 26,
    kStatus = 1u << 27,
    // Marks a sample whose rarer parts lie in the block's rare list; nothing in the record's bytes
    // stands for them.
    kRare = 1u << 28,
};

// The length at offset 0 and the mask at offset 4; Skip and MoveInto read both at these offsets.
constexpr std::size_t kHeadBytes = 2 * sizeof(std::uint32_t);
// id, itemForm, value, raw
constexpr std::size_t kStatusBytes = 4 + 1 + 8 + 4;
// About 75 typical IMU samples: the last block's unused room stays small
// beside a full queue, and a block is never big enough for the allocator
// to map it on its own.
constexpr std::size_t kBlockBytes = 16384;

// Any bit set, so that -0.0 counts: one word compared, not byte by byte,
// for every value of every sample pushed.
bool notZero(double value)
{
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return bits != 0;
}

bool notZero(const std::array<double, 3>& values)
{
    return notZero(values[0]) || notZero(values[1]) || notZero(values[2]);
}

bool notZero(const Quaternion& q) { return notZero(q.w) || notZero(q.x) || notZero(q.y) || notZero(q.z); }

bool hasRare(const Sample& sample)
{
    return !sample.ima.empty() || !sample.adc.empty() || !sample.io.empty() || !sample.custom.empty() || sample.gps ||
           !sample.axisData.empty();
}

// A quantity that is neither flagged nor different from zero is left out, and read leaves that
// member untouched. A default Sample must therefore hold zero in each member that can be left out.
std::uint32_t maskOf(const Sample& s)
{
    std::uint32_t mask = 0;
    const auto set = [&mask](bool present, RecordBit bit) { mask |= present ? bit : 0u; };
    set(s.timestampValid, kTimestampValid);
    set(s.accelValid, kAccelValid);
    set(s.compassValid, kCompassValid);
    set(s.gyroValid, kGyroValid);
    set(s.accelHighGValid, kAccelHighGValid);
    set(s.pressureValid, kPressureValid);
    set(s.temperatureValid, kTemperatureValid);
    set(s.rssiValid, kRssiValid);
    set(s.rtcValid, kRtcValid);
    set(s.orientationValid, kOrientationValid);
    set(s.eulerValid, kEulerValid);
    set(s.timestampValid || notZero(s.timestamp), kTimestamp);
    set(s.lostSamples != 0, kLost);
    set(s.accelValid || notZero(s.accel), kAccel);
    set(s.compassValid || notZero(s.compass), kCompass);
    set(s.gyroValid || notZero(s.gyro), kGyro);
    set(s.accelHighGValid || notZero(s.accelHighG), kAccelHighG);
    set(s.pressureValid || notZero(s.pressure), kPressure);
    set(s.temperatureValid || notZero(s.temperature), kTemperature);
    set(s.rssiValid || notZero(s.rssi), kRssi);
    set(s.rtcValid || s.rtc != 0, kRtc);
    set(s.orientationValid || notZero(s.orientation), kOrientation);
    set(s.eulerValid || notZero(s.euler), kEuler);
    set(s.sampleNr != 0, kSampleNr);
    set(s.seqNr != 0, kSeqNr);
    set(s.index != 0, kIndex);
    set(s.slot != 0, kSlot);
    set(!s.status.empty(), kStatus);
    set(hasRare(s), kRare);
    return mask;
}

// Writes values at `at`, one after the other.
class Writer {
public:
    explicit Writer(std::uint8_t* at) : at(at) {}
    template <class T>
    void Field(const T& value)
    {
        // Records follow each other without padding, so a value may start at any address; the copy
        // by bytes avoids an unaligned access. It also requires T to be trivially copyable.
        std::memcpy(at, &value, sizeof(T));
        at += sizeof(T);
    }

private:
    std::uint8_t* at;
};

// Reads them back in the same order.
class Reader {
public:
    explicit Reader(const std::uint8_t* at) : at(at) {}
    template <class T>
    void Field(T& value)
    {
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
    }

private:
    const std::uint8_t* at;
};

std::uint32_t readUnsigned(const std::uint8_t* at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The one order of a record's values, for writing (a const sample) and
// reading alike.
template <class Io, class S>
void values(Io& io, std::uint32_t mask, S& s)
{
    const auto field = [&](RecordBit bit, auto& value) {
        if ((mask & bit) != 0) {
            io.Field(value);
        }
    };
    field(kTimestamp, s.timestamp);
    field(kLost, s.lostSamples);
    field(kAccel, s.accel);
    field(kCompass, s.compass);
    field(kGyro, s.gyro);
    field(kAccelHighG, s.accelHighG);
    field(kPressure, s.pressure);
    field(kTemperature, s.temperature);
    field(kRssi, s.rssi);
    field(kRtc, s.rtc);
    // One bit covers the four components, so they are present or absent together.
    field(kOrientation, s.orientation.w);
    field(kOrientation, s.orientation.x);
    field(kOrientation, s.orientation.y);
    field(kOrientation, s.orientation.z);
    field(kEuler, s.euler);
    field(kSampleNr, s.sampleNr);
    field(kSeqNr, s.seqNr);
    field(kIndex, s.index);
    field(kSlot, s.slot);
}

// Counts the bytes the values take.
class Sizer {
public:
    template <class T>
    void Field(const T& /*value*/)
    {
        length += sizeof(T);
    }
    std::size_t length = kHeadBytes;
};

// Must give exactly the number of bytes write puts out, because it sets both the room reserved and
// the step to the next record. With a valid timestamp and acceleration that is 8 + 8 + 24 = 40
// bytes; two status entries would add 4 + 2 * 17 = 38.
std::size_t lengthOf(std::uint32_t mask, const Sample& s)
{
    Sizer sizer;
    values(sizer, mask, s);
    return sizer.length + ((mask & kStatus) != 0 ? 4 + s.status.size() * kStatusBytes : 0);
}

void write(std::uint8_t* at, std::uint32_t length, std::uint32_t mask, const Sample& s)
{
    Writer out(at);
    out.Field(length);
    out.Field(mask);
    values(out, mask, s);
    if ((mask & kStatus) != 0) {
        out.Field(static_cast<std::uint32_t>(s.status.size()));
        for (const auto& [id, value] : s.status) {
            // The fields of an entry must add up to kStatusBytes and keep the order in which read
            // fetches them.
            out.Field(static_cast<std::uint32_t>(id));
            out.Field(static_cast<std::uint8_t>(value.itemForm ? 1 : 0));
            out.Field(value.value);
            out.Field(value.raw);
        }
    }
}

// Fills a default sample from the record at `at`.
void read(const std::uint8_t* at, Sample& s)
{
    Reader in(at);
    std::uint32_t length = 0;
    std::uint32_t mask = 0;
    // The length is read only to get past it; the caller uses it to find the next record.
    in.Field(length);
    in.Field(mask);
    s.timestampValid = (mask & kTimestampValid) != 0;
    s.accelValid = (mask & kAccelValid) != 0;
    s.compassValid = (mask & kCompassValid) != 0;
    s.gyroValid = (mask & kGyroValid) != 0;
    s.accelHighGValid = (mask & kAccelHighGValid) != 0;
    s.pressureValid = (mask & kPressureValid) != 0;
    s.temperatureValid = (mask & kTemperatureValid) != 0;
    s.rssiValid = (mask & kRssiValid) != 0;
    s.rtcValid = (mask & kRtcValid) != 0;
    s.orientationValid = (mask & kOrientationValid) != 0;
    s.eulerValid = (mask & kEulerValid) != 0;
    values(in, mask, s);
    if ((mask & kStatus) != 0) {
        std::uint32_t entries = 0;
        in.Field(entries);
        for (std::uint32_t i = 0; i < entries; ++i) {
            std::uint32_t id = 0;
            std::uint8_t itemForm = 0;
            StatusValue value;
            in.Field(id);
            in.Field(itemForm);
            in.Field(value.value);
            in.Field(value.raw);
            value.itemForm = itemForm != 0;
            // Entries were written in the map's own order, so each new one belongs at the end and
            // the hint spares a search.
            s.status.emplace_hint(s.status.end(), static_cast<StatusMeasurementID>(id), value);
        }
    }
}

}  // namespace

std::uint8_t* SampleQueue::Reserve(std::size_t length)
{
    // A record is not divided between blocks: when the rest of the last block is too short, it
    // stays unused and a new block begins. A record longer than kBlockBytes gets a block of just
    // its own length.
    if (blocks_.empty() || blocks_.back().bytes.size() - blocks_.back().end < length) {
        Block& block = blocks_.emplace_back();
        block.bytes.resize(std::max(kBlockBytes, length));
    }
    Block& block = blocks_.back();
    std::uint8_t* const at = block.bytes.data() + block.end;
    block.end += length;
    // The record counts as present from here on, so the caller has to fill the returned bytes
    // before anything walks the block.
    ++block.count;
    ++count_;
    return at;
}

std::vector<Sample>& SampleQueue::WholeBlock()
{
    // There can be room left without a whole block to use it, when packed samples stand in front.
    // The new block then takes only that remainder, and the block after it the full size.
    if (whole_.empty() || backRoom_ == 0) {
        whole_.emplace_back();
        if (backRoom_ == 0) {
            backRoom_ = blockSize_;
        }
    }
    --backRoom_;
    ++wholeCount_;
    return whole_.back();
}

// With a block size of 1024 and 2500 samples queued, 2500 % 1024 is 452, leaving room for 572
// more. At 2048 samples the outer remainder turns 1024 into 0, and the next push opens a new
// block.
void SampleQueue::AlignBlocks() { backRoom_ = (blockSize_ - size() % blockSize_) % blockSize_; }

void SampleQueue::Push(const Sample& sample)
{
    if (!packing_) {
        WholeBlock().push_back(sample);
        return;
    }
    const std::uint32_t mask = maskOf(sample);
    const std::size_t length = lengthOf(mask, sample);
    write(Reserve(length), static_cast<std::uint32_t>(length), mask, sample);
    if ((mask & kRare) != 0) {
        // Added after Reserve, which may have opened a new block: the rare parts must be in the
        // same block as their record, and in the same order as the records with kRare set.
        blocks_.back().rare.push_back(Rare{sample.ima, sample.adc, sample.io, sample.custom, sample.gps,
                                           sample.axisData});
    }
}

void SampleQueue::Push(Sample&& sample)
{
    if (!packing_) {
        WholeBlock().push_back(std::move(sample));
        return;
    }
    // The mask, the length and the record are finished before the moves below, since the mask
    // depends on whether the rarer parts are empty.
    const std::uint32_t mask = maskOf(sample);
    const std::size_t length = lengthOf(mask, sample);
    write(Reserve(length), static_cast<std::uint32_t>(length), mask, sample);
    if ((mask & kRare) != 0) {
        blocks_.back().rare.push_back(Rare{std::move(sample.ima), std::move(sample.adc), std::move(sample.io),
                                           std::move(sample.custom), std::move(sample.gps),
                                           std::move(sample.axisData)});
    }
}

void SampleQueue::SetBlockSize(std::size_t samples)
{
    // At least one, because AlignBlocks divides by it.
    blockSize_ = std::max<std::size_t>(samples, 1);
    AlignBlocks();
}

void SampleQueue::SetPacking(bool packing)
{
    // Set before the loop below, whose Push calls would otherwise store the samples whole again.
    packing_ = packing;
    if (!packing) {
        // Packed samples count towards the next edge: with 1000 of them and a block size of 1024,
        // the first whole block takes 24.
        AlignBlocks();
        return;
    }
    // Whole samples are the newest: packed behind the packed ones.
    std::deque<std::vector<Sample>> whole;
    whole.swap(whole_);
    // Each Push below counts its sample in count_ instead, so the total ends up as it was.
    wholeCount_ = 0;
    for (std::vector<Sample>& block : whole) {
        for (Sample& sample : block) {
            Push(std::move(sample));
        }
        // Freed block by block, so the queue never holds both forms whole.
        std::vector<Sample>().swap(block);
    }
}

// Steps from record to record by their stored lengths, so the cost grows with `records`. Lengths
// of 40, 60 and 40 with `records` 2 give begin + 100. The number of rare parts is added to
// rareCount, which the caller starts at zero; `records` must not exceed the block's count.
std::size_t SampleQueue::Skip(const Block& block, std::size_t records, std::size_t& rareCount)
{
    std::size_t at = block.begin;
    for (std::size_t i = 0; i < records; ++i) {
        rareCount += (readUnsigned(block.bytes.data() + at + 4) & kRare) != 0 ? 1 : 0;
        at += readUnsigned(block.bytes.data() + at);
    }
    return at;
}

SampleQueue SampleQueue::TakeOldest(std::size_t count)
{
    SampleQueue taken;
    if (count >= size()) {
        // The swap also carries the settings away, so they are copied back to this queue, which is
        // now empty.
        std::swap(taken, *this);
        blockSize_ = taken.blockSize_;
        packing_ = taken.packing_;
        AlignBlocks();
        return taken;
    }
    // Packed samples go first, being the oldest. With blocks of 75 and 75 records and a count of
    // 100, the first block moves over entire and the second is split after 25, keeping 50.
    while (count > 0 && !blocks_.empty()) {
        Block& front = blocks_.front();
        if (front.count <= count) {
            count -= front.count;
            count_ -= front.count;
            taken.count_ += front.count;
            taken.blocks_.push_back(std::move(front));
            blocks_.pop_front();
            continue;
        }
        std::size_t rareCount = 0;
        const std::size_t at = Skip(front, count, rareCount);
        Block& part = taken.blocks_.emplace_back();
        // Only the bytes taken are copied. The front block keeps its buffer and just advances
        // begin, so the remaining records need not be shifted.
        part.bytes.assign(front.bytes.begin() + static_cast<std::ptrdiff_t>(front.begin),
                          front.bytes.begin() + static_cast<std::ptrdiff_t>(at));
        part.end = part.bytes.size();
        part.count = count;
        const auto firstRare = front.rare.begin() + static_cast<std::ptrdiff_t>(front.firstRare);
        part.rare.assign(std::make_move_iterator(firstRare),
                         std::make_move_iterator(firstRare + static_cast<std::ptrdiff_t>(rareCount)));
        // The emptied entries stay in the list until the block goes; firstRare steps over them so
        // that the next record with kRare set finds its own parts.
        front.firstRare += rareCount;
        front.begin = at;
        front.count -= count;
        count_ -= count;
        taken.count_ += count;
        count = 0;
    }
    // Reached with a count left only when no packed block remains. As the count was below size(),
    // whole_ holds enough samples and front() exists.
    while (count > 0) {
        std::vector<Sample>& front = whole_.front();
        const std::size_t moved = std::min(count, front.size());
        if (moved == front.size()) {
            taken.whole_.push_back(std::move(front));
            whole_.pop_front();
        } else {
            const auto end = front.begin() + static_cast<std::ptrdiff_t>(moved);
            std::vector<Sample>& part = taken.whole_.emplace_back();
            part.reserve(moved);
            part.insert(part.end(), std::make_move_iterator(front.begin()), std::make_move_iterator(end));
            // Unlike a packed block, a whole one has no start offset, so the samples left in it
            // move down to the front.
            front.erase(front.begin(), end);
        }
        count -= moved;
        wholeCount_ -= moved;
        taken.wholeCount_ += moved;
    }
    // The front has moved, and with it the places where later takes will cut. Taking 100 of 2500
    // samples with a block size of 1024 changes the room left from 572 to 672.
    AlignBlocks();
    return taken;
}

void SampleQueue::KeepOldest(std::size_t count)
{
    if (count >= size()) {
        return;
    }
    // The cut lies among the whole samples or right at their start, so the packed ones all stay.
    if (count >= count_) {
        std::size_t remaining = count - count_;
        std::size_t kept = 0;
        while (kept < whole_.size() && whole_[kept].size() <= remaining) {
            remaining -= whole_[kept].size();
            ++kept;
        }
        // The cut falls inside block `kept`, which exists because count is below size(). With
        // blocks of 1024, 1024 and 452 and a count of 1500, the second block is cut to 476 and the
        // third dropped.
        if (remaining > 0) {
            std::vector<Sample>& block = whole_[kept];
            block.erase(block.begin() + static_cast<std::ptrdiff_t>(remaining), block.end());
            ++kept;
        }
        whole_.erase(whole_.begin() + static_cast<std::ptrdiff_t>(kept), whole_.end());
        wholeCount_ = count - count_;
        AlignBlocks();
        return;
    }
    // Fewer are kept than are packed, and whole samples are newer than packed ones, so none of
    // them stays.
    whole_.clear();
    wholeCount_ = 0;
    std::size_t kept = 0;
    std::size_t remaining = count;
    while (kept < blocks_.size() && blocks_[kept].count <= remaining) {
        remaining -= blocks_[kept].count;
        ++kept;
    }
    if (remaining > 0) {
        Block& block = blocks_[kept];
        std::size_t rareCount = 0;
        // Lowering end is enough to drop the later records: their bytes count as free room again,
        // and Reserve hands them out to the next packed push.
        block.end = Skip(block, remaining, rareCount);
        block.count = remaining;
        // Entries before firstRare still occupy places in the list, so they count towards its new
        // length.
        block.rare.resize(block.firstRare + rareCount);
        ++kept;
    }
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(kept), blocks_.end());
    count_ = count;
    AlignBlocks();
}

void SampleQueue::MoveInto(std::vector<Sample>& out)
{
    std::size_t pending = size();
    // Handing over the front block is right only with no packed samples, which would have to come
    // before it. Its samples leave `pending`, since they are already counted in out.size() below;
    // with a single block the reserve then asks for nothing more.
    if (out.empty() && blocks_.empty() && !whole_.empty()) {
        pending -= whole_.front().size();
        out = std::move(whole_.front());
        whole_.pop_front();
    }
    out.reserve(out.size() + pending);
    for (Block& block : blocks_) {
        std::size_t at = block.begin;
        auto rare = block.rare.begin() + static_cast<std::ptrdiff_t>(block.firstRare);
        for (std::size_t i = 0; i < block.count; ++i) {
            const std::uint8_t* const record = block.bytes.data() + at;
            Sample& sample = out.emplace_back();
            read(record, sample);
            // The rare list holds entries only for records with this bit, so the iterator must
            // advance for those alone; otherwise later samples would receive the parts of others.
            if ((readUnsigned(record + 4) & kRare) != 0) {
                sample.ima = std::move(rare->ima);
                sample.adc = std::move(rare->adc);
                sample.io = std::move(rare->io);
                sample.custom = std::move(rare->custom);
                sample.gps = std::move(rare->gps);
                sample.axisData = std::move(rare->axisData);
                ++rare;
            }
            at += readUnsigned(record);
        }
    }
    for (std::vector<Sample>& block : whole_) {
        out.insert(out.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    }
    // The samples have been moved from, so the blocks are dropped and both counters reset
    // together; the block size and the packing mode stay.
    blocks_.clear();
    count_ = 0;
    whole_.clear();
    wholeCount_ = 0;
}

}  // namespace tavorin
