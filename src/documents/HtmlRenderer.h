#pragma once

#include "base/Result.h"
#include "text/TableGrid.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit {

// The text a browser shows for an HTML or XHTML document, from its elements as a parser reports
// them: white space collapsed (kept in pre), blocks and <br> as line feeds, the cells of a table
// row separated by tabs and each row on a line of its own, merged cells (colspan, rowspan) keeping
// the grid; the head, scripts, styles, templates
// and ruby annotations left out. One renderer serves every HTML the documents hold (EPUB chapters,
// chunks a .docx imports), so that they read alike whatever parser found their elements.
class HtmlRenderer {
public:
    // `tag` is the element's lower-case local name; `attribute` gives one of its attributes by
    // name (empty when it has none). Returns false when its content is not shown.
    using Attribute = std::function<std::string_view(const char* name)>;
    bool enter(std::string_view tag, const Attribute& attribute);
    void leave(std::string_view tag);
    // Character data with entities resolved and white space as written.
    void text(std::string_view text);
    // The text, its last line ended; valid UTF-8 even when the input was not.
    std::string take();

private:
    enum class Break { Always, IfText };

    void raw(std::string_view text);
    void newLine(Break kind);

    std::string& out()
    {
        if (m_tables.empty())
            return m_text;
        return m_tables.back().cellOpen ? m_tables.back().cell : m_tables.back().before;
    }
    bool inTable() const { return !m_tables.empty(); }

    // A table being read: laid out on its grid once it ends. Text inside it but outside its
    // cells (a caption) comes before its rows.
    struct Table {
        TableGrid grid;
        std::string before;
        std::string cell;
        CellPlace place;
        bool cellOpen = false;
    };
    void endCell();

    std::string m_text;
    bool m_pendingSpace = false;
    int m_preDepth = 0;
    std::vector<Table> m_tables;   // open tables, innermost last
};

// An HTML document parsed as a browser would, then rendered. Fails when the markup nests too
// deeply to parse.
Result<std::string> htmlText(std::string_view html);

}
