#include "io/logger/LogReader.h"

#include <map>
#include <mutex>

namespace tavorin {
namespace {

std::mutex readersMutex;
std::map<std::wstring, std::shared_ptr<TransformSample>> readers;

}  // namespace

void LogReader::AddLogReader(const std::wstring& name, const std::shared_ptr<TransformSample>& transformer)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    readers[name] = transformer;
}

void LogReader::RemoveLogReader(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(readersMutex);
    readers.erase(name);
}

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

}  // namespace tavorin
