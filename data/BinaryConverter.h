// The registry of log-file conversions by source file name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavorin {

class ConvertFileSettings;
class TransformSample;
enum LogFileType : std::uint32_t;

// The least form until log-file conversion exists: a converter is only the
// transformer it decodes with.
class BinaryConverter {
public:
    explicit BinaryConverter(std::shared_ptr<TransformSample> transformer);

    static void AddConverter(const std::wstring& name, const std::shared_ptr<BinaryConverter>& converter);
    static void RemoveConverter(const std::wstring& name);

    static bool hasConverter(const std::wstring& name);
    // Creates and registers one when none exists.
    static std::shared_ptr<BinaryConverter> getConverter(const std::wstring& name);
    std::shared_ptr<TransformSample> getTransformer() const;

    // No writer can be driven yet: no target types, and a started job
    // never runs; it stays registered until it is stopped with unregister.
    static std::vector<LogFileType> GetSupportedFileTypes();
    void StartConvertFile(const std::wstring& source, const ConvertFileSettings& settings, std::wstring& fileName);
    void StopConvertFile(bool join, bool unregister);
    bool IsConvertActive() const;
    // Stops and drops every job (library teardown).
    static void RemoveAll();

private:
    std::shared_ptr<TransformSample> transformer_;
    std::wstring sourceFile_;
};

}  // namespace tavorin
