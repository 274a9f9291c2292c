// The check a custom body model passes before the preferences store its
// path, on the largest file it reads: 1,310,720 vertex lines of 8 bytes,
// 10,485,760 bytes in all. Beside the anchor of the same run: the same
// file read with fread into a buffer of its size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "wx/layouts/CustomObjectCheck.h"

namespace {

constexpr std::size_t kCheckBenchLines = 1310720;

// The file, written once in a folder of its own and removed at the end.
class LargestModel {
public:
    LargestModel()
    {
        std::string folder = "/tmp/tavorin-model-bench-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) {
            std::abort();
        }
        m_folder = folder;
        m_path = folder + "/vertices.obj";
        std::string text;
        text.reserve(kCheckBenchLines * 8);
        for (std::size_t line = 0; line < kCheckBenchLines; ++line) {
            text += "v 0 0 0\n";
        }
        std::ofstream(m_path, std::ios::binary) << text;
        m_size = text.size();
    }
    ~LargestModel()
    {
        std::remove(m_path.c_str());
        ::rmdir(m_folder.c_str());
    }
    const std::string& Path() const { return m_path; }
    std::size_t Size() const { return m_size; }

private:
    std::string m_folder;
    std::string m_path;
    std::size_t m_size = 0;
};

const LargestModel& Model()
{
    static const LargestModel model;
    return model;
}

void BM_CustomObjectCheckOf10MiBOfVertices(benchmark::State& state)
{
    const wxString path = wxString::FromUTF8(Model().Path());
    for (auto _ : state) {
        const CustomObjectVerdict verdict = CheckCustomObjectFile(path);
        if (verdict.outcome != CustomObjectOutcome::Accepted) {
            state.SkipWithError("the file was not accepted");
            break;
        }
        benchmark::DoNotOptimize(verdict);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Model().Size()));
}
BENCHMARK(BM_CustomObjectCheckOf10MiBOfVertices)->Unit(benchmark::kMillisecond);

// Anchor: the same bytes read with fread into a buffer of the file's size.
void BM_CustomObjectAnchorFreadOfTheSameFile(benchmark::State& state)
{
    std::vector<char> buffer(Model().Size());
    for (auto _ : state) {
        std::FILE* file = std::fopen(Model().Path().c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("the file did not open");
            break;
        }
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Model().Size()));
}
BENCHMARK(BM_CustomObjectAnchorFreadOfTheSameFile)->Unit(benchmark::kMillisecond);

}  // namespace
