// The registry of log replays by source name.
#pragma once

#include <memory>
#include <string>

namespace tavorin {

class TransformSample;

// The least form until log replay exists: a map of source names to the
// transformers of their replays.
class LogReader {
public:
    static void AddLogReader(const std::wstring& name, const std::shared_ptr<TransformSample>& transformer);
    static void RemoveLogReader(const std::wstring& name);

    static bool HasLogReader(const std::wstring& name, bool flag);
    // Empty when there is none.
    static std::shared_ptr<TransformSample> getTransformer(const std::wstring& name);
};

}  // namespace tavorin
