// Links that log, on the scripted variant: the writers they create are
// noted (kind, whether the one before was gone by then) and may be
// replaced by recording ones; settings of the real writers in a temporary
// folder; the own binary log read back record by record.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "LinkTestSupport.h"
#include "headers/WireBytes.h"
#include "data/DataBuffer.h"
#include "dll/LogSettings.h"
#include "io/logger/LogWriter.h"
#include "support/TempDir.h"
#include "tests/io/logger/TvlogSupport.h"

namespace tavorin::test {

class LoggingLink : public ScriptedVariant {
public:
    using WriterMaker = std::function<std::shared_ptr<LogWriter>(const LogWriterSettings&, LogFileType)>;

    struct Created {
        std::type_index kind = typeid(void);
        LogFileType type = LOG_FILE_BY_EXTENSION;
        // The writer made before this one had been destroyed.
        bool previousGone = true;
        std::weak_ptr<LogWriter> writer;
    };

    using ScriptedVariant::ScriptedVariant;

    // Makes the writers instead of the link while set.
    void MakeWritersWith(WriterMaker maker)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        this->maker = std::move(maker);
    }
    std::vector<Created> CreatedWriters() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return created;
    }
    // The last writer made, while something still holds it.
    std::shared_ptr<LogWriter> LastWriter() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return created.empty() ? nullptr : created.back().writer.lock();
    }

protected:
    std::shared_ptr<LogWriter> CreateLogWriter(const LogWriterSettings& settings, LogFileType type) override
    {
        WriterMaker make;
        Created entry;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            make = maker;
            entry.previousGone = created.empty() || created.back().writer.expired();
        }
        entry.type = type;
        std::shared_ptr<LogWriter> writer;
        try {
            writer = make ? make(settings, type) : ScriptedVariant::CreateLogWriter(settings, type);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex);
            created.push_back(entry);
            throw;
        }
        if (writer) {
            entry.kind = typeid(*writer);
            entry.writer = writer;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        created.push_back(entry);
        return writer;
    }

private:
    mutable std::mutex mutex;
    WriterMaker maker;
    std::vector<Created> created;
};

class LinkLoggingTest : public LinkTest {
protected:
    static constexpr unsigned kNode = 5;

    void SetUp() override
    {
        LinkTest::SetUp();
        DataBuffer::CleanUp(kPort);
    }
    void TearDown() override
    {
        for (const auto& made : links) {
            made->Disconnect(false, false);
        }
        links.clear();
        FlushLogging();
        DataBuffer::CleanUp(kPort);
        LinkTest::TearDown();
    }

    // A link on the manual clock that is never connected; the reliable
    // transport's clock stands still.
    std::shared_ptr<LoggingLink> MakeLoggingLink(bool logThread)
    {
        ConnectionSettings settings = Settings(kPort);
        settings.logThread = logThread;
        TransportHandlerOptions transport;
        transport.clock = [] { return TransportTime(std::chrono::seconds(1000)); };
        transport.retryThread = false;
        auto made = QDPConnection::Make<LoggingLink>(settings, Environment(transport));
        links.push_back(made);
        return made;
    }

    LogWriterSettings Logging(const std::filesystem::path& file, LogFileType type = LOG_FILE_BY_EXTENSION,
                              ExistBehaviour behaviour = EXIST_AUTO_NUMBER) const
    {
        LogWriterSettings settings;
        settings.fileSettings.enableLogging = true;
        settings.fileSettings.logfile = file.wstring();
        settings.fileSettings.logFileType = type;
        settings.fileSettings.existBehaviour = behaviour;
        return settings;
    }
    static LogWriterSettings Disabled()
    {
        LogWriterSettings settings;
        settings.fileSettings.enableLogging = false;
        return settings;
    }

    static bool Feed(QDPConnection& link, const Bytes& payload)
    {
        return link.ParseFastMAC4(payload, 0, static_cast<unsigned>(payload.size()));
    }

    // Every writer call queued so far has run once this returns.
    static void FlushLogging() { RunOn(AsyncThread::GetIOContext(ContextType::Logging)); }
    static std::thread::id LoggingThread() { return RunOn(AsyncThread::GetIOContext(ContextType::Logging)); }

    // The records of an own binary log behind its magic.
    static std::vector<Bytes> TvlogRecords(const std::filesystem::path& file)
    {
        const Bytes bytes = fileBytes(file);
        EXPECT_TRUE(hasMagic(bytes)) << file;
        return hasMagic(bytes) ? records(bytes, 5) : std::vector<Bytes>();
    }

    const std::wstring kPort = L"LOG1";
    const TempDir dir;
    std::vector<std::shared_ptr<LoggingLink>> links;
};

}  // namespace tavorin::test
