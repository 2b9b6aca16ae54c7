#include "search/TermCache.h"

#include <cstring>
#include <functional>

namespace nearkit::search {

bool TermCache::insert(std::string_view term)
{
    if (term.empty() || term.size() > kLongestTerm)
        return false;
    if (m_slots.empty())
        m_slots.resize(kSlots);
    Slot& slot = m_slots[std::hash<std::string_view> {}(term) & (kSlots - 1)];
    if (slot.length == term.size() && std::memcmp(slot.bytes, term.data(), term.size()) == 0)
        return true;
    slot.length = static_cast<uint8_t>(term.size());
    std::memcpy(slot.bytes, term.data(), term.size());
    return false;
}

void TermCache::clear()
{
    m_slots.clear();
}

}
