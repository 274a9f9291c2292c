// The source information record of recorded logs.
#include <limits>

#include "data/Bytes.h"
#include "data/Encoding.h"
#include "dll/LogSettings.h"
#include "io/headers/QDPHeader.h"

namespace tavorin {
namespace {

// Each presence bit stands for one field, and the fields follow in bit order, so the high word of
// the date comes after the texts and not next to its low word.
constexpr std::uint8_t kDateLow = 1U << 0;
constexpr std::uint8_t kDescription = 1U << 1;
constexpr std::uint8_t kVersionInfo = 1U << 2;
constexpr std::uint8_t kOriginalFilename = 1U << 3;
constexpr std::uint8_t kDateHigh = 1U << 4;
// Not a field: while this bit is set in a flag byte, another flag byte follows.
constexpr std::uint8_t kMoreFlags = 1U << 7;
constexpr unsigned kWord = 4;

// The length prefix counts the base64 characters, not the decoded text, so a reader can step over
// the field without decoding it.
void appendText(std::vector<std::uint8_t>& out, const std::string& base64)
{
    utils::appendUnsigned32(out, static_cast<std::uint32_t>(base64.size()));
    out.insert(out.end(), base64.begin(), base64.end());
}

}  // namespace

std::vector<std::uint8_t> DataProtocolHeader::encodeInfo(const LogWriterSourceInfo& info)
{
    const std::string description = utils::encode64(info.description);
    const std::string versionInfo = utils::encode64(info.versionInfo);
    const std::string originalFilename = utils::encode64(info.originalFilename);
    std::uint8_t flags = 0;
    if (info.createDate != 0) {
        flags |= kDateLow;
    }
    // A negative date needs its high word too, or it would read back positive.
    if (info.createDate < 0 || info.createDate > std::numeric_limits<std::int32_t>::max()) {
        flags |= kDateHigh;
    }
    flags |= description.empty() ? 0 : kDescription;
    flags |= versionInfo.empty() ? 0 : kVersionInfo;
    flags |= originalFilename.empty() ? 0 : kOriginalFilename;
    // With no field to store there is no record at all, not a record of two zero bytes.
    if (flags == 0) {
        return {};
    }
    std::vector<std::uint8_t> out = {0, flags};
    // The unsigned form makes the split into words well defined for negative dates: -1 gives
    // 0xFFFFFFFF for both words, while 3000000000 gives itself and a high word of 0.
    const auto date = static_cast<std::uint64_t>(info.createDate);
    if (flags & kDateLow) {
        utils::appendUnsigned32(out, static_cast<std::uint32_t>(date));
    }
    if (flags & kDescription) {
        appendText(out, description);
    }
    if (flags & kVersionInfo) {
        appendText(out, versionInfo);
    }
    if (flags & kOriginalFilename) {
        appendText(out, originalFilename);
    }
    if (flags & kDateHigh) {
        utils::appendUnsigned32(out, static_cast<std::uint32_t>(date >> 32));
    }
    return out;
}

unsigned DataProtocolHeader::decodeInfo(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end,
                                        LogWriterSourceInfo& info)
{
    // Cleared before any check, so a rejected record leaves info empty and not with old values.
    info.createDate = 0;
    info.description.clear();
    info.versionInfo.clear();
    info.originalFilename.clear();
    if (end <= 2 || bytes.size() < end || start >= end || bytes[start] != 0) {
        return end;
    }
    unsigned pos = start + 1;
    const std::uint8_t flags = pos < end ? bytes[pos] : 0;
    // Only the first flag byte is interpreted. With 0x81 0x80 0x00 the loop passes the first two,
    // and the step after it passes the third, which ends the flags.
    while (pos < end && (bytes[pos] & kMoreFlags) != 0) {
        ++pos;
    }
    pos = pos < end ? pos + 1 : end;

    std::uint64_t date = 0;
    // Relies on pos never passing end, since the unsigned difference would wrap. On failure pos
    // stays where it was.
    const auto word = [&](std::uint32_t& value) {
        if (end - pos < kWord) {
            return false;
        }
        value = utils::getUnsigned(&bytes[pos], 32);
        pos += kWord;
        return true;
    };
    const auto text = [&](std::wstring& target) {
        std::uint32_t size = 0;
        if (!word(size)) {
            return false;
        }
        // Comparing with the bytes left avoids the overflow that pos + size could have with a huge
        // length.
        if (size > end - pos) {
            return false;
        }
        target = utils::decode64(std::string(bytes.begin() + pos, bytes.begin() + pos + size));
        pos += size;
        return true;
    };
    std::uint32_t value = 0;
    if (flags & kDateLow) {
        if (!word(value)) {
            return pos;
        }
        date = value;
        info.createDate = static_cast<std::int64_t>(date);
    }
    // The short-circuit order is the order of the fields in the record. A cut-off text ends the
    // decoding, but the fields read before it keep their values.
    if (((flags & kDescription) && !text(info.description)) || ((flags & kVersionInfo) && !text(info.versionInfo)) ||
        ((flags & kOriginalFilename) && !text(info.originalFilename))) {
        return pos;
    }
    if (flags & kDateHigh) {
        if (!word(value)) {
            return pos;
        }
        date |= std::uint64_t{value} << 32;
        info.createDate = static_cast<std::int64_t>(date);
    }
    // Bytes left over, such as fields announced by further flag bytes, are logged and skipped.
    if (pos < end) {
        TAVORIN_LOG(0, "Unprocessed bytes: " << end - pos);
    }
    return end;
}

}  // namespace tavorin
