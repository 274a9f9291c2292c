#include "io/logger/LogReader.h"

#include <mutex>
#include <set>

#include "data/Sample.h"
#include "dll/LogSettings.h"

namespace tavorin {
namespace {

using Listeners = std::set<std::shared_ptr<StreamListener>>;

std::mutex readersMutex;
std::map<std::wstring, std::shared_ptr<TransformSample>> readers;

std::mutex listenersMutex;
Listeners defaultListeners;
std::map<std::wstring, Listeners> waitingListeners;

}  // namespace

void LogReader::AddLogReader(const std::wstring& name, const std::shared_ptr<TransformSample>& transformer)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    readers[name] = transformer;
}

bool LogReader::RemoveLogReader(const std::wstring& name)
{
    std::shared_ptr<TransformSample> dropped;
    std::lock_guard<std::mutex> lock(readersMutex);
    const auto found = readers.find(name);
    if (found != readers.end()) {
        dropped = std::move(found->second);
        readers.erase(found);
    }
    return true;
}

bool LogReader::RemoveAll()
{
    std::map<std::wstring, std::shared_ptr<TransformSample>> dropped;
    std::lock_guard<std::mutex> lock(readersMutex);
    dropped.swap(readers);
    return true;
}

bool LogReader::UpdateLogReader(const LogReaderSettings& /*settings*/) { return false; }

bool LogReader::HasLogReader(const std::wstring& name, bool /*flag*/)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    return readers.count(name) != 0;
}

std::shared_ptr<TransformSample> LogReader::getTransformer(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    const auto found = readers.find(name);
    return found == readers.end() ? nullptr : found->second;
}

unsigned LogReader::GetProgress(const std::wstring& /*name*/) { return 0; }

std::map<unsigned, std::vector<Sample>> LogReader::getSamples(const std::wstring& /*name*/, unsigned /*count*/)
{
    return {};
}

LogWriterSourceInfo LogReader::GetSourceInfo(const std::wstring& /*name*/) { return LogWriterSourceInfo(); }

void LogReader::AddListener(const std::wstring& name, const std::shared_ptr<StreamListener>& listener)
{
    if (!listener) {
        return;
    }
    std::lock_guard<std::mutex> lock(listenersMutex);
    if (name.empty()) {
        defaultListeners.insert(listener);
    } else {
        waitingListeners[name].insert(listener);
    }
}

void LogReader::RemoveListener(const std::wstring& name, const std::shared_ptr<StreamListener>& listener)
{
    std::lock_guard<std::mutex> lock(listenersMutex);
    if (name.empty()) {
        defaultListeners.erase(listener);
        for (auto& entry : waitingListeners) {
            entry.second.erase(listener);
        }
        return;
    }
    const auto found = waitingListeners.find(name);
    if (found != waitingListeners.end()) {
        found->second.erase(listener);
    }
}

bool LogReader::HasDefaultListener(const std::shared_ptr<StreamListener>& listener)
{
    std::lock_guard<std::mutex> lock(listenersMutex);
    return defaultListeners.count(listener) != 0;
}

}  // namespace tavorin
