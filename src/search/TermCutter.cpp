#include "search/TermCutter.h"

#include <unordered_set>

namespace nearkit::search {

namespace {

struct TermHash {
    using is_transparent = void;
    size_t operator()(std::string_view term) const { return std::hash<std::string_view> {}(term); }
};

}

std::string distinctTerms(const sqlite::TermTokenizer& tokenizer, std::string_view text)
{
    // A term lives only for its call, so only the first of each is copied.
    std::string joined;
    std::unordered_set<std::string, TermHash, std::equal_to<>> seen;
    tokenizer.tokenize(text, [&](std::string_view term) {
        if (seen.contains(term))
            return;
        seen.emplace(term);
        joined += term;
        joined += ' ';
    });
    return joined;
}

Result<TermCutter> TermCutter::open()
{
    auto database = TRY(sqlite::Database::open(":memory:", sqlite::OpenMode::ReadOnly));
    auto tokenizer = TRY(sqlite::TermTokenizer::open(database));
    return TermCutter(std::move(database), std::move(tokenizer));
}

std::string TermCutter::cut(std::string_view text) const
{
    return distinctTerms(m_tokenizer, text);
}

}
