/*
 * Plays the relay end of a 1-Wire master's message protocol against a list of memory images. Write
 * walks an inbound message item by item, updates the ID register and the search position, and
 * passes each result to Answer, which applies at most one injected fault and appends to the
 * pending bytes. Read later hands those bytes out in one go. Selection runs through the ID
 * register: a search or an ID write fills it, and Selected finds the device whose ROM equals it.
 * Nothing here locks, so calls must not overlap.
 */
#include "sim/SimulatedRelay.h"

#include <algorithm>

#include "teds/RemoteOneWireMaster.h"

namespace tavorin::test {

using Master = RemoteOneWireMaster;

// The CRC covers the first seven ROM bytes, so it is computed once they are set. Contents wrap at
// 8 bits; serial 1 gives OTP bytes 0xA1 to 0xA8 and memory bytes 1, 4, 7 up to 94.
DS2430AImage DS2430AImage::WithSerial(std::uint8_t serial)
{
    DS2430AImage image;
    image.rom = {0x14, serial, 0xA0, 0x3C, 0x12, 0x00, 0x00, 0x00};
    image.rom[7] = AbstractOneWireMaster::Device::crc8(image.rom.data(), 7);
    for (std::size_t i = 0; i < image.otp.size(); ++i) {
        image.otp[i] = static_cast<std::uint8_t>(0xA0 + i + serial);
    }
    for (std::size_t i = 0; i < image.memory.size(); ++i) {
        image.memory[i] = static_cast<std::uint8_t>(i * 3 + serial);
    }
    return image;
}

void SimulatedRelay::Write(const Bytes& message)
{
    inbound.push_back(message);
    std::size_t at = 0;
    while (at < message.size() && message[at] != Master::CMD_POLL_OUTBOUND) {
        const std::uint8_t code = message[at++];
        // Codes from 0x80 up carry no length byte; their answer is the code and a result, 0 unless
        // a case below changes it.
        if (code >= 0x80) {
            Bytes answer{code, 0};
            switch (code) {
            case Master::CMD_RESET:
                searchPosition = 0;
                idValid = false;
                break;
            case Master::CMD_ML_SEARCH:
                // The position stays at the end once the devices run out: with two devices, the
                // third search and later ones answer 1 until a reset or a search state write.
                if (searchPosition < devices.size()) {
                    idRegister = devices[searchPosition++].rom;
                    idValid = true;
                } else {
                    idValid = false;
                    answer[1] = 1;
                }
                break;
            case Master::CMD_ML_ACCESS:
                answer[1] = Selected() ? 0 : 2;
                break;
            default:
                break;
            }
            Answer(code, {}, answer);
            continue;
        }
        // A data code that ends the message has no length byte and gets no answer.
        if (at >= message.size()) {
            break;
        }
        const std::size_t declared = message[at++];
        // A declared length past the end is cut to what is there: 8 with 3 bytes left takes 3.
        // With none left, the item counts as a read.
        const std::size_t length = std::min(declared, message.size() - at);
        const Bytes data(message.begin() + static_cast<std::ptrdiff_t>(at),
                         message.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        if (data.empty()) {
            const Bytes value = ReadItem(code);
            Bytes answer{code, static_cast<std::uint8_t>(value.size())};
            answer.insert(answer.end(), value.begin(), value.end());
            Answer(code, value, answer);
            continue;
        }
        // The size check keeps the copy within the 8-byte register; an ID of another length leaves
        // the register as it was.
        if (code == Master::CMD_DATA_ID && data.size() == idRegister.size()) {
            std::copy(data.begin(), data.end(), idRegister.begin());
            idValid = true;
        } else if (code == Master::CMD_DATA_SEARCH_STATE) {
            searchPosition = 0;
        }
        if (code == Master::CMD_ML_DATA) {
            // Exchange reads data[0] unchecked; empty data was already handled as a read above.
            const Bytes seen = Exchange(data);
            Bytes answer{code, static_cast<std::uint8_t>(seen.size())};
            answer.insert(answer.end(), seen.begin(), seen.end());
            Answer(code, seen, answer);
        } else {
            // Adds no bytes by itself, but gives an injected Status fault its chance to answer the
            // write.
            Answer(code, {}, {});
        }
    }
}

SimulatedRelay::Bytes SimulatedRelay::Read()
{
    // A withheld read uses up one count and leaves the pending answers for a later read.
    if (withheld > 0) {
        --withheld;
        return {};
    }
    Bytes outbound;
    outbound.swap(pending);
    return outbound;
}

void SimulatedRelay::Answer(std::uint8_t code, const Bytes& data, const Bytes& answer)
{
    // A write answered by nothing has no data to spoil and nothing to drop.
    const auto applies = [&](const Fault& f) {
        return f.code == code && (f.kind == FaultKind::Status || !answer.empty());
    };
    const auto fault = std::find_if(faults.begin(), faults.end(), applies);
    if (fault == faults.end()) {
        pending.insert(pending.end(), answer.begin(), answer.end());
        return;
    }
    // Copied first, because erasing the entry ends the life of what the iterator points at. Each
    // fault is spent on one answer, the earliest injected match first.
    const Fault chosen = *fault;
    faults.erase(fault);
    Bytes changed = data;
    switch (chosen.kind) {
    case FaultKind::Drop:
        return;
    case FaultKind::Status:
        pending.push_back(code < 0x80 ? Master::CMD_STATUS : code);
        pending.push_back(chosen.status);
        return;
    case FaultKind::BadCrc:
        if (!changed.empty()) {
            changed.back() ^= 0x01;
        }
        break;
    case FaultKind::ShortData:
        if (!changed.empty()) {
            changed.pop_back();
        }
        break;
    }
    pending.push_back(code);
    // The length is taken after the change, so the item stays readable: vendor "xy" is 3 bytes
    // with its terminator, and ShortData sends length 2 with "xy".
    pending.push_back(static_cast<std::uint8_t>(changed.size()));
    pending.insert(pending.end(), changed.begin(), changed.end());
}

SimulatedRelay::Bytes SimulatedRelay::ReadItem(std::uint8_t code) const
{
    const auto text = [](const std::string& value) {
        Bytes bytes(value.begin(), value.end());
        bytes.push_back(0);
        return bytes;
    };
    switch (code) {
    case Master::CMD_DATA_ID:
        return idValid ? Bytes(idRegister.begin(), idRegister.end()) : Bytes{};
    case Master::CMD_DATA_OUTBOUND_MAX:
        return {outboundMax};
    case Master::CMD_DATA_INBOUND_MAX:
        return {inboundMax};
    case Master::CMD_DATA_PROTOCOL:
        return text(protocol);
    case Master::CMD_DATA_VENDOR:
        return text(vendor);
    default:
        return {};
    }
}

// The bytes seen on the bus: the command and its parameters as sent, then
// what the selected memory puts out (0xFF past its end or without one).
SimulatedRelay::Bytes SimulatedRelay::Exchange(const Bytes& data) const
{
    // The first byte is the total to be seen, sent bytes included: {5, 0xF0, 2} gives 0xF0, 2 and
    // then memory bytes 2, 3 and 4.
    const std::size_t count = data[0];
    Bytes seen(data.begin() + 1, data.end());
    if (seen.empty() || seen.size() > count) {
        return seen;
    }
    const auto* device = Selected();
    const std::size_t address = seen.size() > 1 ? seen[1] : 0;
    for (std::size_t i = 0; seen.size() < count; ++i) {
        std::uint8_t byte = 0xFF;
        if (device && seen[0] == 0x66 && i == 0) {
            byte = device->status;
        } else if (device && seen[0] == 0xC3 && address + i < device->otp.size()) {
            byte = device->otp[address + i];
        } else if (device && seen[0] == 0xF0 && address + i < device->memory.size()) {
            byte = device->memory[address + i];
        }
        seen.push_back(byte);
    }
    return seen;
}

// The pointer goes into `devices`, so it must not be kept across AddDevice, which may move the
// images.
const DS2430AImage* SimulatedRelay::Selected() const
{
    if (!idValid) {
        return nullptr;
    }
    const auto found =
        std::find_if(devices.begin(), devices.end(), [this](const DS2430AImage& d) { return d.rom == idRegister; });
    return found == devices.end() ? nullptr : &*found;
}

}  // namespace tavorin::test
