#pragma once

#include "base/Result.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace nearkit::gsf {

// An OLE2 compound file (a Word 97–2003 .doc, an HWP 5 document) read from memory. Move-only.
// Streams inside storages are named by path: "BodyText/Section0".
class CompoundFile {
public:
    // Fails when the bytes are no compound file or a damaged one.
    static Result<CompoundFile> open(std::string bytes);

    ~CompoundFile();
    CompoundFile(CompoundFile&&) noexcept;
    CompoundFile& operator=(CompoundFile&&) noexcept;

    bool hasStream(std::string_view path) const;
    // The whole stream at that path; fails when it is missing, shorter than its directory entry
    // claims, or longer than `maxBytes`.
    Result<std::string> stream(std::string_view name, size_t maxBytes) const;

private:
    struct State;
    explicit CompoundFile(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// Writes a compound file holding the given streams, named by path (storages are made for the
// folders of the paths): for tests, fuzz seeds and benchmarks, which need old Word files and
// HWP files that no program on this machine writes.
Status<> writeCompoundFile(const std::string& path, const std::map<std::string, std::string>& streams);

}
