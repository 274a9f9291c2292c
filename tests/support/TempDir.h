// A fresh folder for a test, removed with everything in it afterwards;
// optionally the working directory while it lives.
#pragma once

#include <filesystem>

namespace tavorin::test {

class TempDir {
public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace tavorin::test
