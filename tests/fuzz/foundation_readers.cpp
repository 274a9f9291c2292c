// Fuzz target for the foundation's readers of outside input: byte fields,
// hexadecimal and Base64 texts, the sampling records' byte and text forms
// and the text forms of the channel and of the presence bit field. The first
// byte picks the reader. A text form read from any text and written again
// reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "data/Bytes.h"
#include "data/DBF.h"
#include "data/CommandLine.h"
#include "data/Encoding.h"
#include "data/Strings.h"
#include "data/config/ConfigChannel.h"
#include "data/config/SamplingConfig.h"

namespace {

using namespace tavorin;

void readFields(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) {
        return;
    }
    const unsigned char width = data[0];
    const unsigned char* bytes = data + 1;
    if (width <= 32) {
        utils::getUnsigned(bytes, width);
        utils::getSigned(bytes, width);
    }
    parseInt24(bytes);
    const float value = utils::getFloat(bytes);
    unsigned char written[4];
    utils::setFloat(written, value);
    utils::FloatToFixedPoint(value, static_cast<signed char>(data[0]));
    utils::FixedPointToFloat(static_cast<int>(utils::getUnsigned(bytes, 32)), static_cast<signed char>(data[0]));
}

void readSamplingRecords(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return;
    }
    std::vector<unsigned char> bytes;
    HeartBeatConfig heartBeat(data);
    heartBeat.GetBytes(bytes);
    const HeartBeatConfig fromText(heartBeat.ToString());
    if (fromText.ToString() != heartBeat.ToString()) {
        __builtin_trap();
    }
    TemperatureConfig(data).GetBytes(bytes);
}

template <class Record>
void readTextForm(const std::wstring& text)
{
    try {
        const std::wstring written = Record(text).ToString();
        if (Record(written).ToString() != written) {
            __builtin_trap();
        }
    } catch (const std::exception&) {
        // Texts the parser or a bound check rejects.
    }
}

void readTexts(const std::uint8_t* data, std::size_t size)
{
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    const std::wstring text = utils::str2wstr(narrow);
    utils::fromHex(text);
    utils::splitCommandLine(text, L' ');
    try {
        utils::decode64(narrow);
    } catch (const std::exception&) {
    }
    try {
        const Channel channel(text);
        channel.Size();
        channel.ToString();
    } catch (const std::exception&) {
    }
    readTextForm<HeartBeatConfig>(text);
    readTextForm<TemperatureConfig>(text);
    readTextForm<DBF>(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    switch (data[0] % 3) {
    case 0:
        readFields(data + 1, size - 1);
        break;
    case 1:
        readSamplingRecords(data + 1, size - 1);
        break;
    default:
        readTexts(data + 1, size - 1);
        break;
    }
    return 0;
}
