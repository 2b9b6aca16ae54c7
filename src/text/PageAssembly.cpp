#include "text/PageAssembly.h"

#include "base/Text.h"
#include "text/PageRange.h"

namespace nearkit::TextExtractor {

nearkit::Result<std::vector<int64_t>> pageSelection(const std::optional<std::string>& pages, int64_t pageCount)
{
    if (!pages || isBlank(*pages, Blank::SpacesAndTabs)) {
        std::vector<int64_t> all;
        for (int64_t page = 1; page <= std::max<int64_t>(pageCount, 1); ++page)
            all.push_back(page);
        return all;
    }
    return PageRange::parse(*pages, pageCount).mapError([](PageRange::Failure failure) {
        return Failure::pageRange(std::move(failure.description)).error();
    });
}

PageAssembly::PageAssembly(std::vector<int64_t> selection, std::string method, int64_t pageCount)
    : m_selection(std::move(selection))
    , m_result { {}, std::move(method), pageCount, {}, {}, {} }
{
}

void PageAssembly::add(size_t position, std::string_view text)
{
    int64_t number = m_selection.at(position);
    std::string& out = m_result.text;
    if (!m_result.pages.empty())
        out += "\n\n";
    PageSpan span { out.size(), out.size() };
    if (m_selection.size() >= 2)
        out += "--- page " + std::to_string(number) + " ---\n";
    span.textStart = out.size();
    out += text;
    m_result.spans.push_back(span);
    m_result.pages.push_back(number);
}

void PageAssembly::stopAfter(size_t position)
{
    if (position + 1 < m_selection.size())
        m_result.unread.assign(m_selection.begin() + static_cast<std::ptrdiff_t>(position) + 1, m_selection.end());
}

}
