// The registry of log-file conversions by source file name.
#pragma once

#include <memory>
#include <string>

namespace tavorin {

class TransformSample;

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

private:
    std::shared_ptr<TransformSample> transformer_;
};

}  // namespace tavorin
