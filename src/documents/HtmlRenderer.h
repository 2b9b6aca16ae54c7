#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace nearkit {

// The text a browser shows for an HTML or XHTML document, from its elements as a parser reports
// them: white space collapsed (kept in pre), blocks and <br> as line feeds, the cells of a table
// row separated by tabs and each row on a line of its own; the head, scripts, styles, templates
// and ruby annotations left out. One renderer serves every HTML the documents hold (EPUB chapters,
// chunks a .docx imports), so that they read alike whatever parser found their elements.
class HtmlRenderer {
public:
    // `tag` is the element's lower-case local name. Returns false when its content is not shown.
    bool enter(std::string_view tag);
    void leave(std::string_view tag);
    // Character data with entities resolved and white space as written.
    void text(std::string_view text);
    // The text, its last line ended; valid UTF-8 even when the input was not.
    std::string take();

private:
    enum class Break { Always, IfText };

    void raw(std::string_view text);
    void newLine(Break kind);

    std::string m_text;
    bool m_pendingSpace = false;
    int m_preDepth = 0;
    std::vector<int> m_cells;   // per open table row: the cells begun in it
};

// An HTML document parsed as a browser would, then rendered. Fails when the markup nests too
// deeply to parse.
Result<std::string> htmlText(std::string_view html);

}
