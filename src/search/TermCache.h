#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace nearkit::search {

// The terms a writer knows to be in the index, so that it asks the index's terms table only
// about the others: a first index meets the same common words in every file. A lossy cache of
// fixed size: one slot per hash, the term kept inline, and a term that lost its slot (or is too
// long for one) is only asked about again. Never claims a term it was not given.
class TermCache {
public:
    // False when `term` was not cached, which it is from now on.
    bool insert(std::string_view term);
    void clear();

    static constexpr size_t kSlots = size_t(1) << 16;   // 2 MB, to stay in the processor's caches
    static constexpr size_t kLongestTerm = 31;

private:
    struct Slot {
        uint8_t length = 0;   // 0: empty
        char bytes[kLongestTerm];
    };
    std::vector<Slot> m_slots;   // allocated when first needed
};

}
