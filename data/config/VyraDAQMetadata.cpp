/*
 * Lays out the calibration, metadata and unknown entries, two of which do not fit fixed bit
 * positions. Metadata has a count byte and then a variable tail, handled by its own reader and
 * writer; unknown entries are copied whole. For both, the table also carries a function giving the
 * current byte count, which goes to GetLength so that the finished entry is neither cut nor padded
 * by a fixed size. The remaining entries are single flags.
 */
#include "data/config/VyraDAQMetadata.h"

#include <stdexcept>

#include "data/config/VyraDAQEntryForm.h"

namespace tavorin {
namespace {

// Byte 0 is the ID, so the count follows at 1 and the metadata at 2. The second position is also
// the size of the entry before its metadata is added.
constexpr unsigned kCountPosition = 1;
constexpr unsigned kMetadataPosition = 2;
// The count is one byte.
constexpr std::size_t kMaxMetadata = 255;

void readMetadata(const BoundedBytes& in, VyraDAQChannelConfigMetadata& entry)
{
    // Fetched through At, with its bounds known, before the raw pointer below is formed.
    const unsigned count = *in.At(kCountPosition, 1, "metadata count");
    // The test comes before the subtraction because the lengths are unsigned: a shorter entry
    // would otherwise wrap round to a huge number.
    const unsigned there = in.Length() > kMetadataPosition ? in.Length() - kMetadataPosition : 0;
    const unsigned char* first = in.Data() + kMetadataPosition;
    // Takes the smaller of the stated and the present count: an entry of 5 bytes that claims 10
    // yields the 3 that are there. Earlier contents are replaced.
    entry.metadata.assign(first, first + std::min(count, there));
}

void writeMetadata(std::vector<unsigned char>& bytes, const VyraDAQChannelConfigMetadata& entry)
{
    // Checked before the count is narrowed to a byte, where 256 would become 0. The exception
    // leaves the caller's bytes untouched, since the entry is still being built in a buffer of its
    // own.
    if (entry.metadata.size() > kMaxMetadata) {
        TAVORIN_LOG(0, L"VyraDAQChannelConfigMetadata too long: " << entry.metadata.size() << L" bytes, max="
                                                                 << kMaxMetadata);
        throw std::runtime_error("VyraDAQChannelConfigMetadata too long");
    }
    // The buffer holds just the ID and a zero count at this point, so the metadata can go at its
    // end: three bytes give the ID, 03 and then the three.
    bytes[kCountPosition] = static_cast<unsigned char>(entry.metadata.size());
    bytes.insert(bytes.end(), entry.metadata.begin(), entry.metadata.end());
}

// An unknown entry is all its own bytes; GetLength's parameter is their count.
template <class E>
daq::Form<E> unknownForm(const char* className)
{
    // Size 0 keeps Append from putting an ID in front; the writer replaces the empty buffer with
    // the payload, which already begins with the original ID byte.
    return {className, 0, {
        daq::Custom(text::Bytes("payload", &E::payload, "payload"),
                    [](const BoundedBytes& in, E& entry) {
                        // Whatever its first byte, the entry stands for an unknown ID.
                        entry.descrID = VyraDAQDescriptorID::Unknown;
                        // Starts at byte 0, not after the ID, so that writing can give back the
                        // original ID although descrID no longer holds it.
                        entry.payload.assign(in.Data(), in.Data() + in.Length());
                    },
                    [](std::vector<unsigned char>& bytes, const E& entry) { bytes = entry.payload; }),
    }, [](const E& entry) { return static_cast<unsigned>(entry.payload.size()); }};
}

}  // namespace

template <>
const daq::Form<VyraDAQChannelConfigUserCalibration>& daq::FormOf()
{
    using E = VyraDAQChannelConfigUserCalibration;
    static const Form<E> form{"VyraDAQChannelConfigUserCalibration", 2, {
        Flag("enableUserCalibration", &E::enableUserCalibration, {1, 1, 0, 1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigUserCalibration, UserCalibration)

template <>
const daq::Form<VyraDAQChannelConfigMetadata>& daq::FormOf()
{
    using E = VyraDAQChannelConfigMetadata;
    // The starting size covers only ID and count. The length function returns the metadata's size
    // alone, without those two bytes.
    static const Form<E> form{"VyraDAQChannelConfigMetadata", kMetadataPosition, {
        Custom(text::Bytes("metadata", &E::metadata, "metadata"), readMetadata, writeMetadata),
    }, [](const E& entry) { return static_cast<unsigned>(entry.metadata.size()); }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigMetadata, Metadata)

template <>
const daq::Form<VyraDAQChannelCapabilityUserCalibration>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityUserCalibration;
    static const Form<E> form{"VyraDAQChannelCapabilityUserCalibration", 2, {
        Flag("userCalibrationSupported", &E::userCalibrationSupported, {1, 1, 0, 1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityUserCalibration, UserCalibration)

template <>
const daq::Form<VyraDAQChannelCapabilityMetadata>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityMetadata;
    // Three bytes long, though only bit 0 of byte 1 has a field; byte 2 is not read and is built
    // as zero.
    static const Form<E> form{"VyraDAQChannelCapabilityMetadata", 3, {
        Flag("metadataSupported", &E::metadataSupported, {1, 1, 0, 1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityMetadata, Metadata)

template <>
const daq::Form<VyraDAQChannelConfigUnknown>& daq::FormOf()
{
    // The configuration and capability versions use the same helper, which needs only their
    // payload and descrID members.
    static const auto form = unknownForm<VyraDAQChannelConfigUnknown>("VyraDAQChannelConfigUnknown");
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigUnknown, Unknown)

template <>
const daq::Form<VyraDAQChannelCapabilityUnknown>& daq::FormOf()
{
    static const auto form = unknownForm<VyraDAQChannelCapabilityUnknown>("VyraDAQChannelCapabilityUnknown");
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityUnknown, Unknown)

}  // namespace tavorin
