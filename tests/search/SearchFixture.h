#pragma once

#include "search/FileSearch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace nearkit::test {

// A temporary HOME (and cache folder) for the test process, with files whose contents and
// modification times the test chooses. The index lives in the temporary cache folder.
class SearchFixture : public ::testing::Test {
protected:
    SearchFixture();
    ~SearchFixture() override;

    const std::string& home() const { return m_home.path(); }
    // Writes `relative` under HOME with `bytes`, modified `secondsSinceEpoch` (now when nothing).
    std::string put(const std::string& relative, std::string_view bytes, std::optional<int64_t> secondsSinceEpoch = 1700000000);
    static void setModified(const std::string& path, int64_t secondsSinceEpoch);

    // The paths found, in order, then the answer's note when it has one; or the failure sentence
    // as the only element.
    std::vector<std::string> find(std::string_view query, std::optional<std::string> folder = std::nullopt,
        std::optional<std::string> kind = std::nullopt, int64_t limit = 20);

private:
    TempFolder m_home;
    std::optional<std::string> m_savedHome;
    std::optional<std::string> m_savedCache;
};

}
