#pragma once

#include "base/Result.h"
#include "text/ExtractionValues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::TextExtractor {

// The pages a call asks for: those its page text selects, in its order, or every page when it
// has none (a 0-page document still gets page 1). Fails with the page-range failure.
nearkit::Result<std::vector<int64_t>> pageSelection(const std::optional<std::string>& pages, int64_t pageCount);

// Lays the read pages of a selection out as one result, the same way for PDFs and for paged
// documents: pages in the order read, a blank line between two, each marked "--- page N ---"
// when the selection holds more than one, and the selection's remaining pages named as unread
// where the reader stops. Spans record where each page lies, so that later code never looks
// for marker text.
class PageAssembly {
public:
    PageAssembly(std::vector<int64_t> selection, std::string method, int64_t pageCount);

    // Adds the page at `position` of the selection (positions increase; a page that does not exist is skipped by the caller).
    void add(size_t position, std::string_view text);
    // The reader stops after the page at `position`: the pages after it are unread.
    void stopAfter(size_t position);

    const std::vector<int64_t>& selection() const { return m_selection; }
    Result& result() { return m_result; }
    Result take() { return std::move(m_result); }

private:
    std::vector<int64_t> m_selection;
    Result m_result;
};

}
