#include "text/PlainText.h"

#include "base/Text.h"

namespace nearkit {

namespace {

// Two blank lines: the most a document's layout says with empty paragraphs.
constexpr int kMaxLineFeeds = 3;

}

void PlainText::append(std::string_view text)
{
    if (text.empty())
        return;
    flushTab();
    if (m_pendingSpace) {
        emit(" ");
        m_pendingSpace = false;
    }
    emit(text);
}

void PlainText::append(char32_t codePoint)
{
    std::string utf8;
    appendUtf8(utf8, codePoint);
    append(utf8);
}

void PlainText::paragraphEnd(bool insideCell)
{
    if (insideCell)   // an empty paragraph at the start of a cell adds nothing
        m_pendingSpace = !m_pendingTab && m_last != 0 && m_last != '\t' && m_last != '\n';
    else
        append("\n");
}

void PlainText::cellEnd()
{
    m_pendingSpace = false;
    if (m_cellDepth > 0)
        --m_cellDepth;
    flushTab();
    m_pendingTab = true;
}

void PlainText::rowEnd()
{
    m_pendingSpace = false;
    m_pendingTab = false;   // the last cell's tab would end the line
    emit("\n");
}

void PlainText::finish()
{
    flushTab();
}

void PlainText::flushTab()
{
    if (m_pendingTab) {
        m_pendingTab = false;
        emit("\t");
    }
}

void PlainText::emit(std::string_view text)
{
    if (text.empty())
        return;
    size_t start = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\n') {
            m_lineFeeds = 0;
            continue;
        }
        if (++m_lineFeeds > kMaxLineFeeds) {
            m_sink->append(text.substr(start, at - start));
            start = at + 1;
        }
    }
    m_sink->append(text.substr(start));
    m_last = text.back();
}

}
