#pragma once

#include "base/Result.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nearkit::zip {

// A zip archive read from memory (a .docx or .odt file). Move-only.
class ZipArchive {
public:
    // Fails when the bytes are no zip archive, or a truncated one (no central directory).
    static Result<ZipArchive> open(std::string bytes);

    ~ZipArchive();
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;

    bool contains(std::string_view name) const;

    // The member's bytes, decompressed. Fails when the member is missing, encrypted, damaged
    // (its checksum does not match), or would decompress to more than `maxBytes` — the last
    // whatever the archive's directory claims, so a zip bomb stops at the cap.
    Result<std::string> read(std::string_view name, size_t maxBytes) const;

private:
    struct State;
    explicit ZipArchive(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// Writes a zip archive of the members in the given order: for tests and benchmarks, which make
// their office documents and e-books themselves. A member named "mimetype" is stored
// uncompressed, as OpenDocument and EPUB readers expect of their first member.
Status<> writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members);

}
