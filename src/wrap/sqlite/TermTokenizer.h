#pragma once

#include "base/Result.h"

#include <functional>
#include <string_view>

struct Fts5Tokenizer;

namespace nearkit::sqlite {

class Database;

// The terms into which an FTS5 table with `tokenize='unicode61 remove_diacritics 2'` cuts a
// text: case-folded, Latin diacritics removed, split at everything that is not a letter, digit
// or mark. Using SQLite's own tokenizer keeps query words and indexed terms in one form.
// Bound to the database it was made from; one thread at a time.
class TermTokenizer {
public:
    static Result<TermTokenizer> open(Database& database);
    TermTokenizer(TermTokenizer&& other) noexcept;
    TermTokenizer& operator=(TermTokenizer&&) = delete;
    ~TermTokenizer();

    void tokenize(std::string_view text, const std::function<void(std::string_view term)>& visit) const;
    // The same, with where each term stands in `text`: its bytes from `start` up to `end`.
    void tokenizeWithPlaces(std::string_view text, const std::function<void(std::string_view term, size_t start, size_t end)>& visit) const;

private:
    TermTokenizer() = default;
    struct Api;
    const Api* m_api = nullptr;
    Fts5Tokenizer* m_tokenizer = nullptr;
};

}
