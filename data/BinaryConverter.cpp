#include "data/BinaryConverter.h"

#include <map>
#include <mutex>
#include <utility>

#include "data/TransformSample.h"

namespace tavorin {
namespace {

std::mutex convertersMutex;
std::map<std::wstring, std::shared_ptr<BinaryConverter>> converters;

}  // namespace

BinaryConverter::BinaryConverter(std::shared_ptr<TransformSample> transformer) : transformer_(std::move(transformer))
{
}

void BinaryConverter::AddConverter(const std::wstring& name, const std::shared_ptr<BinaryConverter>& converter)
{
    std::lock_guard<std::mutex> lock(convertersMutex);
    converters[name] = converter;
}

void BinaryConverter::RemoveConverter(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(convertersMutex);
    converters.erase(name);
}

bool BinaryConverter::hasConverter(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(convertersMutex);
    return converters.count(name) != 0;
}

std::shared_ptr<BinaryConverter> BinaryConverter::getConverter(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(convertersMutex);
    auto& converter = converters[name];
    if (!converter) {
        converter = std::make_shared<BinaryConverter>(std::make_shared<TransformSample>(name, CONNECTION_UNKNOWN));
    }
    return converter;
}

std::shared_ptr<TransformSample> BinaryConverter::getTransformer() const { return transformer_; }

std::vector<LogFileType> BinaryConverter::GetSupportedFileTypes() { return {}; }

void BinaryConverter::StartConvertFile(const std::wstring& source, const ConvertFileSettings& /*settings*/,
                                       std::wstring& /*fileName*/)
{
    sourceFile_ = source;
}

void BinaryConverter::StopConvertFile(bool /*join*/, bool unregister)
{
    if (unregister && !sourceFile_.empty()) {
        RemoveConverter(sourceFile_);
    }
}

bool BinaryConverter::IsConvertActive() const { return false; }

void BinaryConverter::RemoveAll()
{
    std::map<std::wstring, std::shared_ptr<BinaryConverter>> dropped;
    {
        std::lock_guard<std::mutex> lock(convertersMutex);
        dropped.swap(converters);
    }
    for (const auto& entry : dropped) {
        entry.second->StopConvertFile(true, false);
    }
}

}  // namespace tavorin
