// The registry of log replays by source name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavorin {

class LogReaderSettings;
class LogWriterSourceInfo;
class StreamListener;
class TransformSample;
struct Sample;

// The least form until log replay exists: a map of source names to the
// transformers of their replays, and the listeners for replays. No replay
// can be made from a file yet.
class LogReader {
public:
    static void AddLogReader(const std::wstring& name, const std::shared_ptr<TransformSample>& transformer);
    // True whether or not one was registered.
    static bool RemoveLogReader(const std::wstring& name);
    // Drops every replay (library teardown).
    static bool RemoveAll();
    // False: no replay can be made yet.
    static bool UpdateLogReader(const LogReaderSettings& settings);

    static bool HasLogReader(const std::wstring& name, bool flag);
    // Empty when there is none.
    static std::shared_ptr<TransformSample> getTransformer(const std::wstring& name);
    static unsigned GetProgress(const std::wstring& name);
    static std::map<unsigned, std::vector<Sample>> getSamples(const std::wstring& name, unsigned count);
    static LogWriterSourceInfo GetSourceInfo(const std::wstring& name);

    // An empty name: every replay, present and future.
    static void AddListener(const std::wstring& name, const std::shared_ptr<StreamListener>& listener);
    static void RemoveListener(const std::wstring& name, const std::shared_ptr<StreamListener>& listener);
    // Whether the listener is one for every replay.
    static bool HasDefaultListener(const std::shared_ptr<StreamListener>& listener);
};

}  // namespace tavorin
