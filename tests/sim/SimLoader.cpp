/*
 * Plays the loader's side of a firmware update. Handle passes each message to Serve, which counts
 * it, applies the faults set for its type, does the work and picks the reply; Handle then drops
 * the reply if it counts as lost. LockFlash empties the chunk list, FirmwareData adds to it, and
 * VerifyCRC checks the joined chunks against the checksum sent.
 */
#include "sim/SimLoader.h"

namespace tavorin::sim {

std::uint16_t LoaderChecksum(const std::uint8_t* bytes, std::size_t size)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The top bit is read before the shift drops it. The bytes 01 00 leave 0x0100 after
            // the first and 0x1021 after the second.
            const bool carry = (crc & 0x8000) != 0;
            crc = static_cast<std::uint16_t>(crc << 1);
            if (carry) {
                crc ^= 0x1021;
            }
        }
    }
    return crc;
}

SimLoader::SimLoader()
{
    replies_[LoaderMessage::LockFlash] = {LoaderMessage::ReturnCode, 0};
}

// A refusal keeps the form of the type's configured reply, so `code` counts only where that reply
// is a RETURN_CODE.
LoaderReply SimLoader::Refusal(LoaderMessage type, std::uint8_t code) const
{
    const auto configured = replies_.find(type);
    if (configured != replies_.end() && configured->second.type == LoaderMessage::ReturnCode) {
        return {LoaderMessage::ReturnCode, code};
    }
    return {LoaderMessage::Return, 0};
}

LoaderOutcome SimLoader::Handle(LoaderMessage type, const std::vector<std::uint8_t>& payload)
{
    LoaderOutcome outcome = Serve(type, payload);
    // Serve has already raised the count: with lostReplies at 2, the first two answers vanish and
    // the third gets through. Only the reply is dropped; reboot and lateReturn stand.
    if (counts_[type] <= faults_[type].lostReplies) {
        outcome.reply.reset();
    }
    return outcome;
}

LoaderOutcome SimLoader::Serve(LoaderMessage type, const std::vector<std::uint8_t>& payload)
{
    LoaderOutcome outcome;
    const auto& faults = faults_[type];
    // Counted ahead of the silent check, so unanswered messages use up numbers for refuseNth too.
    const unsigned count = ++counts_[type];
    if (faults.silent) {
        return outcome;
    }
    if (faults.refuseNth != 0 && count == faults.refuseNth) {
        outcome.reply = Refusal(type, faults.refuseCode);
        return outcome;
    }
    const auto configured = replies_.find(type);
    outcome.reply = configured != replies_.end() ? configured->second : LoaderReply{};
    switch (type) {
        case LoaderMessage::LockFlash:
            locked_ = true;
            chunks_.clear();
            break;
        case LoaderMessage::FirmwareData:
            chunks_.push_back(payload);
            break;
        case LoaderMessage::VerifyCRC: {
            std::vector<std::uint8_t> image;
            for (const auto& chunk : chunks_) {
                image.insert(image.end(), chunk.begin(), chunk.end());
            }
            const std::uint16_t own = LoaderChecksum(image.data(), image.size());
            // The checksum arrives high byte first: 12 34 is 0x1234.
            if (payload.size() != 2 || ((payload[0] << 8) | payload[1]) != own) {
                outcome.reply = LoaderReply{LoaderMessage::ReturnCode, ChecksumMismatch};
            }
            break;
        }
        case LoaderMessage::RunLoader:
            outcome.reboot = target_ == 0;
            outcome.lateReturn = target_ != 0;
            break;
        case LoaderMessage::UnlockFlash:
            locked_ = false;
            break;
        case LoaderMessage::SetTarget:
            if (payload.size() == 1) {
                target_ = payload[0];
            } else {
                outcome.reply = Refusal(type, 2);
            }
            break;
        default:
            // Answers are never sent to a device; it ignores them.
            outcome.reply.reset();
            break;
    }
    return outcome;
}

void SimLoader::Restart()
{
    // The message counts also stay, so refuseNth and lostReplies go on counting across a reboot.
    locked_ = false;
    chunks_.clear();
    target_ = 0;
}

}  // namespace tavorin::sim
