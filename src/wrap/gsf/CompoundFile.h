#pragma once

#include "base/Result.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace nearkit::gsf {

// An OLE2 compound file (a Word 97–2003 .doc) read from memory. Move-only.
class CompoundFile {
public:
    // Fails when the bytes are no compound file or a damaged one.
    static Result<CompoundFile> open(std::string bytes);

    ~CompoundFile();
    CompoundFile(CompoundFile&&) noexcept;
    CompoundFile& operator=(CompoundFile&&) noexcept;

    bool hasStream(std::string_view name) const;
    // The whole stream of that name at the top level; fails when it is missing, shorter than its
    // directory entry claims, or longer than `maxBytes`.
    Result<std::string> stream(std::string_view name, size_t maxBytes) const;

private:
    struct State;
    explicit CompoundFile(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// Writes a compound file holding the given top-level streams: for tests and fuzz seeds, which
// need old Word files that no current office suite writes.
Status<> writeCompoundFile(const std::string& path, const std::map<std::string, std::string>& streams);

}
