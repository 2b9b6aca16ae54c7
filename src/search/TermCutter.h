#pragma once

#include "base/Result.h"
#include "wrap/sqlite/Sqlite.h"
#include "wrap/sqlite/TermTokenizer.h"

#include <string>
#include <string_view>

namespace nearkit::search {

// The distinct terms of `text` in order of first appearance, each followed by a space: all the
// index keeps of a text.
std::string distinctTerms(const sqlite::TermTokenizer& tokenizer, std::string_view text);

// Cuts texts into the terms the index stores, so that the thread that reads files can spare the
// thread that writes them that work. One thread at a time: the tokenizer keeps state as it works.
class TermCutter {
public:
    static Result<TermCutter> open();
    // distinctTerms() of `text`.
    std::string cut(std::string_view text) const;

private:
    TermCutter(sqlite::Database database, sqlite::TermTokenizer tokenizer) : m_database(std::move(database)), m_tokenizer(std::move(tokenizer)) { }
    sqlite::Database m_database;   // in memory, only for its tokenizer
    sqlite::TermTokenizer m_tokenizer;
};

}
