#include "extract/PlainText.h"

#include "base/Text.h"

namespace nearkit {

void PlainText::append(std::string_view text)
{
    if (text.empty())
        return;
    if (m_pendingSpace) {
        m_text += ' ';
        m_pendingSpace = false;
    }
    m_text.append(text);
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
        m_pendingSpace = !m_text.empty() && m_text.back() != '\t' && m_text.back() != '\n';
    else
        append("\n");
}

void PlainText::cellEnd()
{
    m_pendingSpace = false;
    if (m_cellDepth > 0)
        --m_cellDepth;
    m_text += '\t';
}

void PlainText::rowEnd()
{
    m_pendingSpace = false;
    if (!m_text.empty() && m_text.back() == '\t')
        m_text.pop_back();
    m_text += '\n';
}

}
