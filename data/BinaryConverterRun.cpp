// The conversion run on the "Convert" thread: passes over the source file,
// every record handed to the target writer, progress reports of type 4.
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

#include <boost/thread/thread.hpp>

#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDRHandler.h"
#include "calc/pdr/PDR_API.h"
#include "data/BinaryConverter.h"
#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/Sample.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "dll/ConvertSettings.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"
#include "io/FlashFileFormat.h"
#include "io/headers/QDPHeader.h"
#include "io/logger/LogWriter.h"

namespace tavorin {

namespace {

// The texts are part of the interface: listeners classify a report by how
// its text begins.
const std::wstring kConverting = L"Converting...";
const std::wstring kOpenFailed = L"Error opening file.";
const std::wstring kUnsupported = L"Error: Unsupported file format.";
const std::wstring kConvertFailed = L"Error converting file: ";
const std::wstring kWriting = L"Writing file...";
const std::wstring kFinished = L"Finished.";
// The end of a run that reported an error line before.
const std::wstring kFinishedWithErrors = L"Finished with errors.";
const std::wstring kAborted = L"Aborted.";

void reportConversion(const std::wstring& source, int percent, const std::wstring& text)
{
    ConnectionHandler::ProgressUpdate(source, 0, PROGRESS_CONVERT, percent, text);
}

std::wstring skippedText(std::uint64_t skipped)
{
    return L"Error reading file. Skipped " + std::to_wstring(skipped) + L" bytes.";
}

// Whole percent of the file read, in unsigned 64-bit arithmetic.
int readPercent(const BinaryReader& reader)
{
    return static_cast<int>(reader.GetFilePointer() * 100 / reader.GetFileSize());
}

}  // namespace

struct BinaryConverter::Pass {
    unsigned index = 0;
    unsigned count = 1;
    int percent = 0;
    unsigned node = 0;
    std::shared_ptr<TransformSample> decoder;

    // Truncation toward zero, as the listeners expect.
    int InPass(int q) const { return static_cast<int>((100.0 / count) * index + static_cast<double>(q) / count); }
    int AtEnd() const { return static_cast<int>(index * (100.0 / count) + 100.0 / count); }
};

void BinaryConverter::StartConvertFile(unsigned passes)
{
    int percent = 0;
    try {
        if (!writer || !writer->IsFormatSupported()) {
            reportConversion(sourceFile, 0, kUnsupported);
            passes = 0;
        }
        for (unsigned index = 0; index < passes && !stopRequested && !writeFailed; ++index) {
            Pass pass;
            pass.index = index;
            pass.count = passes;
            pass.percent = percent;
            RunPass(pass);
            percent = pass.percent;
        }
        if (!stopRequested) {
            reportConversion(sourceFile, percent, kWriting);
        }
    } catch (const boost::thread_interrupted&) {
        TAVORIN_LOG(0, L"Thread interrupt, aborting conversion");
    } catch (const std::exception& error) {
        // Outside a pass's reading (its preparation, a listener).
        TAVORIN_LOG(0, kConvertFailed << utils::str2wstr(error.what()));
    }
    try {
        CloseWriter(percent);
    } catch (...) {
        TAVORIN_LOG(0, L"Closing the conversion's writer failed");
    }

    // The job may be destroyed by the unregistering below.
    const std::wstring source = sourceFile;
    std::wstring text = kAborted;
    if (!stopRequested) {
        // A target written from a damaged source is not a clean finish; one
        // that could not be written whole is no result at all: the job ends
        // as given up, its failure said before.
        if (writeFailure.empty()) {
            text = damageText.empty() ? kFinished : kFinishedWithErrors;
        }
        const std::shared_lock<std::shared_mutex> teardown(destructMutex, std::try_to_lock);
        if (teardown.owns_lock()) {
            StopConvertFile(false, true);
        }
    }
    try {
        reportConversion(source, percent, text);
    } catch (...) {
        // Nothing may leave the worker's body.
    }
}

void BinaryConverter::RunPass(Pass& pass)
{
    pass.node = settings->validateSettings.nodeID;
    pass.decoder = std::make_shared<TransformSample>(sourceFile, CONNECTION_UNKNOWN);
    pass.decoder->presetIdentity(pass.node, settings->validateSettings.hardwareType);
    if (targetType == LOG_FILE_CSV && settings->writerSettings.csvSettings.interpolateMissingSample) {
        pass.decoder->enableInterpolation(true);
    }
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        transformer = pass.decoder;
    }
    writer->SetPass(pass.index);
    // The registry would name this pass's decoder for the source anyway;
    // handed over, no sample row asks the registry's locks for it.
    writer->SetDecoder(pass.decoder);
    // Orientations no one reads are most of a pass's decoding; dead
    // reckoning reads them whatever the target.
    std::optional<OrientationPause> unread;
    if (!writer->ReadsOrientation(pass.index) && !pdr::IsEnabled()) {
        unread.emplace(sourceFile);
    }
    try {
        ReadRecords(pass);
    } catch (const std::exception& error) {
        const std::wstring text = kConvertFailed + utils::str2wstr(error.what());
        TAVORIN_LOG(0, text);
        reportConversion(sourceFile, pass.percent, text);
    }
    if (pass.index == 0 && !damageText.empty()) {
        reportConversion(sourceFile, pass.percent, damageText);
    }
    OrientationAlgorithmImpl::remove(sourceFile, 0);
}

void BinaryConverter::ReadRecords(Pass& pass)
{
    // Every pass reads the file anew.
    BinaryReader reader(sourceFile, settings->validateSettings.validateHeader);
    if (pass.index == 0) {
        damageText = reader.DamageText();
    }
    const bool empty = reader.GetFileSize() == 0;
    std::vector<std::uint8_t> buffer;
    std::uint64_t skipped = 0;
    bool anyRecord = false;
    try {
        reportConversion(sourceFile, pass.percent, empty ? kOpenFailed : kConverting);
        int lastPercent = 0;
        while (!writeFailed && reader.ReadSegment(buffer, true, skipped)) {
            anyRecord = true;
            if (skipped != 0 && pass.index == 0) {
                reportConversion(sourceFile, pass.percent, skippedText(skipped));
            }
            const FlashFile record(buffer, reader.GetLengthBytes(), *pass.decoder, pass.node);
            pass.node = record.nodeID;
            if (record.sourceInfo) {
                LogWriterSourceInfo info = *record.sourceInfo;
                if (settings->overwriteDescription) {
                    info.description = settings->writerSettings.sourceInfo.description;
                    buffer = ConnectionHandler::CreateFlashDumpStr(DataProtocolHeader::encodeInfo(info),
                                                                   FLASH_FILE_SOURCE_INFO);
                }
                writer->sourceInfo = info;
            }
            writer->WriteToFile(buffer, LogWriter::AppendOffset);
            for (const Sample& sample : *record.samples) {
                writer->ReceivedSample(pass.node, sample);
            }
            for (const TavorinConfig& config : *record.configs) {
                writer->ReceivedConfig(pass.node, config);
            }
            PDRHandler::OnReceived(sourceFile, pass.node, record.configs, record.commands, record.samples);
            for (const TavorinConfig& config : *record.configs) {
                TAVORIN_LOG(-1, L"parsing configuration at sn=" << record.sn << L"\n" << config.ToString());
            }
            const int q = readPercent(reader);
            if (q != lastPercent) {
                pass.percent = pass.InPass(q);
                reportConversion(sourceFile, pass.percent, kConverting);
            }
            boost::this_thread::interruption_point();
            lastPercent = q;
        }
    } catch (const boost::thread_interrupted&) {
        TAVORIN_LOG(0, L"Thread interrupt, aborting conversion");
    }
    if (!anyRecord) {
        // The writer always gets something to write for the node.
        writer->ReceivedSample(pass.node, Sample());
    }
    if (!empty) {
        pass.percent = pass.InPass(readPercent(reader));
        if (buffer.empty() && skipped != 0 && pass.index == 0) {
            reportConversion(sourceFile, pass.percent, skippedText(skipped));
        }
    }
    if (!stopRequested && !writeFailed) {
        pass.percent = pass.AtEnd();
    }
}

void BinaryConverter::CloseWriter(int percent)
{
    if (writer) {
        // A cut file would open like a short recording.
        writeFailure = writer->CloseOrDiscard();
        if (!writeFailure.empty()) {
            if (writeFailure.rfind(L"Error", 0) != 0) {
                writeFailure = L"Error: " + writeFailure;
            }
            reportConversion(sourceFile, percent, writeFailure);
        }
    }
    writer.reset();
    PDRHandler::Remove(sourceFile);
    settings.reset();
    const std::lock_guard<std::mutex> lock(stateMutex);
    transformer.reset();
}

}  // namespace tavorin
