// Fuzz target for the text forms of the settings records, which arrive from
// the settings file and the remote console. Every record's text constructor
// gets the input: only std::runtime_error may leave it, and the text a
// record writes reads back to itself.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "data/Strings.h"
#include "dll/CalibrationSettings.h"
#include "dll/ConnectionSettings.h"
#include "dll/LogColumns.h"
#include "dll/LogSettings.h"
#include "dll/OrientationSettings.h"
#include "dll/SocketSettings.h"

namespace {

using namespace tavorin;

template <class Record>
void readText(const std::wstring& text)
{
    std::wstring written;
    try {
        written = Record(text).ToString();
    } catch (const std::runtime_error&) {
        return;
    }
    if (Record(written).ToString() != written) {
        __builtin_trap();
    }
}

template <class... Records>
void readAll(const std::wstring& text)
{
    (readText<Records>(text), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = utils::str2wstr(std::string(reinterpret_cast<const char*>(data), size));
    readAll<SerialSettings, EthernetSettings, BLEConnSettings, ExternalConnSettings, ConnectionSettings,
            MadgwickAlgorithmSettings, ValentiAlgorithmSettings, KalmanAlgorithmSettings, VQFAlgorithmSettings,
            BiasEstimationSettings, OrientationSettings, CalibrationSettings, SocketSettings, StreamFilter, LogColumns,
            LogWriterFileSettings, LogWriterSourceInfo, LogWriterCSVSettings, BVHJoint, LogWriterBVHSettings,
            LogWriterMATSettings, LogWriterV3DSettings, LogWriterSettings, ValidateFileSettings, LogReaderSettings>(
        text);
    return 0;
}
