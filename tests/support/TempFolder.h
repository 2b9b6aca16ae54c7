#pragma once

#include <string>
#include <string_view>

namespace nearkit::test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when destroyed.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(std::string_view name) const { return m_path + "/" + std::string(name); }
    // Writes `bytes` to `name` (folders created as needed) and returns the full path.
    std::string write(std::string_view name, std::string_view bytes) const;

private:
    std::string m_path;
};

std::string readFile(const std::string& path);
// The folder of the test fixtures: tests/data.
std::string dataPath(std::string_view relative);
// The build folder, where the nearkit executable is.
std::string binaryPath(std::string_view relative);

}
