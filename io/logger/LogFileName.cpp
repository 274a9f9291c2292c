/*
 * Turns the log file path from the settings into the name to write to, numbered or stamped as the
 * settings ask. CheckFileName splits the path into stem, extension and any number or stamp it
 * already carries, then picks a candidate by the exist behaviour. Each candidate is assembled by
 * CreateFileName and, where it matters, tested by trying to open it. Names are only worked out
 * here: no file is created and no name is reserved.
 */
#include "io/logger/LogFileName.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>

#include "data/Times.h"
#include "dll/DebugLog.h"
#include "io/CompressStream.h"
#include "io/logger/LogWriter.h"

namespace tavorin {

namespace fs = std::filesystem;

namespace {

// Eight date digits, the T and six time digits, as in 20240131T235959, make 15; the trailing Z of
// a UTC stamp makes 16.
constexpr std::size_t kLocalStampLength = 15;
constexpr std::size_t kUtcStampLength = 16;

// Only the positions of the "T", the "Z" and the "_" identify a stamp.
std::size_t stampLength(const std::wstring& fileName)
{
    // Sixteen characters are the least that hold a local stamp and its underscore, so indexes 8
    // and 15 exist once this passes; index 16 needs its own size test below.
    if (fileName.size() < kUtcStampLength || fileName[8] != L'T') {
        return 0;
    }
    if (fileName[15] == L'_') {
        return kLocalStampLength;
    }
    if (fileName[15] == L'Z' && fileName.size() > kUtcStampLength && fileName[16] == L'_') {
        return kUtcStampLength;
    }
    return 0;
}

// The number after the last "_", when it is one that numbering can go on
// from: digits only, at least 1 and within a signed 32-bit value.
bool carriedNumber(const std::wstring& fileName, unsigned& number, std::size_t& underscore)
{
    underscore = fileName.rfind(L'_');
    if (underscore == std::wstring::npos) {
        return false;
    }
    const std::wstring digits = fileName.substr(underscore + 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return false;
    }
    std::uint64_t value = 0;
    for (const wchar_t digit : digits) {
        value = value * 10 + static_cast<std::uint64_t>(digit - L'0');
        // Tested after each digit, so a long run of digits ends here before the 64-bit value could
        // overflow.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return false;
        }
    }
    if (value < 1) {
        return false;
    }
    number = static_cast<unsigned>(value);
    return true;
}

fs::path withFileName(const fs::path& stem, const std::wstring& fileName)
{
    return stem.parent_path() / fileName;
}

std::wstring freshStamp(ExistBehaviour behaviour, std::time_t now)
{
    if (behaviour == EXIST_DATE_TIME) {
        return utils::timeToString(now, L"%Y%m%dT%H%M%S", true);
    }
    return utils::timeToString(now, L"%Y%m%dT%H%M%S", false) + L"Z";
}

}  // namespace

namespace logname {

NameParts Split(const LogWriterSettings& settings)
{
    const LogWriterFileSettings& file = settings.fileSettings;
    NameParts parts;
    const fs::path logfile(file.logfile);
    std::wstring extension = logfile.extension().wstring();
    parts.stem = logfile;
    parts.stem.replace_extension();
    // A path recognised as compressed has two suffixes: a.csv.gz first gives .gz and a.csv, and
    // this second round makes the extension .csv.gz and the stem a.
    if (CompressedStream::GetCompressionScheme(file.logfile) != None) {
        extension = parts.stem.extension().wstring() + extension;
        parts.stem.replace_extension();
    }
    parts.extension = extension;
    parts.perNode = file.GetLogFileTypeUsed() == LOG_FILE_CSV && settings.csvSettings.perNode;

    std::wstring fileName = parts.stem.filename().wstring();
    if (file.existBehaviour == EXIST_DATE_TIME || file.existBehaviour == EXIST_DATE_TIME_UTC) {
        // Either stamp form is accepted under both behaviours. 20240131T235959_run gives that
        // stamp and the stem run; the extra 1 skips the underscore.
        if (const std::size_t length = stampLength(fileName)) {
            parts.carriedStamp = fileName.substr(0, length);
            parts.stem = withFileName(parts.stem, fileName.substr(length + 1));
        }
    } else if (file.existBehaviour == EXIST_AUTO_NUMBER) {
        std::size_t underscore = 0;
        // run_007 gives the stem run and the start number 7, and the zeros are not restored later.
        // Without a usable number the whole name stays the stem and numbering starts at 1.
        if (carriedNumber(fileName, parts.startNumber, underscore)) {
            parts.stem = withFileName(parts.stem, fileName.substr(0, underscore));
            TAVORIN_LOG(-1, L"successfully extracted autonumber: " << parts.startNumber);
        }
    }
    return parts;
}

std::wstring Numbered(const NameParts& parts, const std::wstring& nodeSuffix, const std::wstring& postfix,
                      unsigned number)
{
    return LogWriter::CreateFileName(parts.stem, parts.perNode, nodeSuffix, postfix, number, parts.extension, L"")
        .generic_wstring();
}

// With run_1 and run_2 taken and number 1 on entry, this returns run_3 and leaves number at 3;
// number and candidate only advance together.
std::wstring FirstFreeNumbered(const NameParts& parts, const std::wstring& nodeSuffix, const std::wstring& postfix,
                               unsigned& number)
{
    std::wstring candidate = Numbered(parts, nodeSuffix, postfix, number);
    while (LogWriter::exists(candidate)) {
        std::wstring next = Numbered(parts, nodeSuffix, postfix, number + 1);
        // A shown placeholder does not change with the number: counting on would never end.
        if (next == candidate) {
            break;
        }
        ++number;
        candidate = std::move(next);
    }
    return candidate;
}

}  // namespace logname

// Joins the parts in a fixed order: the stem logs/run, node 3, number 2 and extension .csv become
// logs/run-3_2.csv, and with a stamp but no number logs/20240131T235959_run-3.csv. A number of 0
// means none.
fs::path LogWriter::CreateFileName(const fs::path& stem, bool perNode, std::wstring nodeSuffix,
                                   const std::wstring& postfix, unsigned number, const fs::path& extension,
                                   const std::wstring& stamp)
{
    const std::wstring stemText = stem.generic_wstring();
    std::wstring name;
    if (!stamp.empty()) {
        const std::size_t separator = stemText.rfind(L'/');
        const std::size_t fileStart = separator == std::wstring::npos ? 0 : separator + 1;
        name = stemText.substr(0, fileStart) + stamp + L"_" + stemText.substr(fileStart);
    } else {
        name = stemText;
    }
    // A per-node name without a known node shows placeholders for both the node and the number, as
    // in run-[nodeID][_No].csv, so it is the same for every nonzero number.
    const bool placeholder = perNode && nodeSuffix.empty();
    if (perNode) {
        name += placeholder ? std::wstring(L"-[nodeID]") : L"-" + nodeSuffix;
    }
    name += postfix;
    if (number != 0) {
        name += placeholder ? std::wstring(L"[_No]") : L"_" + std::to_wstring(number);
    }
    name += extension.generic_wstring();
    return fs::path(name);
}

bool LogWriter::exists(const std::wstring& name)
{
    // O_CLOEXEC keeps this short-lived descriptor out of programs started meanwhile by other
    // threads.
    const int descriptor = ::open(fs::path(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    ::close(descriptor);
    return true;
}

std::wstring LogWriter::CheckFileName(const LogWriterSettings& settings, const std::wstring& nodeSuffix,
                                      const std::wstring& postfix)
{
    return CheckFileName(settings, nodeSuffix, postfix, [] { return std::time(nullptr); });
}

std::wstring LogWriter::CheckFileName(const LogWriterSettings& settings, const std::wstring& nodeSuffix,
                                      const std::wstring& postfix, const NamingClock& now)
{
    const LogWriterFileSettings& file = settings.fileSettings;
    if (file.logfile.empty()) {
        return {};
    }
    const logname::NameParts parts = logname::Split(settings);
    switch (file.existBehaviour) {
    case EXIST_AUTO_NUMBER: {
        unsigned number = parts.startNumber;
        return logname::FirstFreeNumbered(parts, nodeSuffix, postfix, number);
    }
    case EXIST_DATE_TIME:
    case EXIST_DATE_TIME_UTC: {
        // A stamp already in the path is kept while its name is free; once that file exists, a
        // fresh stamp replaces it instead of being put in front of it.
        if (!parts.carriedStamp.empty()) {
            const fs::path carried = CreateFileName(parts.stem, parts.perNode, nodeSuffix, postfix, 0,
                                                    parts.extension, parts.carriedStamp);
            if (!exists(carried.wstring())) {
                return carried.generic_wstring();
            }
        }
        return CreateFileName(parts.stem, parts.perNode, nodeSuffix, postfix, 0, parts.extension,
                              freshStamp(file.existBehaviour, now()))
            .generic_wstring();
    }
    default:
        return logname::Numbered(parts, nodeSuffix, postfix, 0);
    }
}

}  // namespace tavorin
