#include "base/LineCutter.h"

#include "base/Text.h"

namespace nearkit {

namespace {

std::string finishedLine(std::string_view raw)
{
    if (!raw.empty() && raw.back() == '\r')
        raw.remove_suffix(1);
    return repairedUtf8(raw);
}

}

void LineCutter::feed(std::string_view bytes, std::vector<std::string>& lines)
{
    m_pending.append(bytes);
    size_t start = 0;
    size_t searchFrom = m_scanned;
    for (size_t end; (end = m_pending.find('\n', searchFrom)) != std::string::npos;) {
        lines.push_back(finishedLine(std::string_view(m_pending).substr(start, end - start)));
        start = end + 1;
        searchFrom = start;
    }
    m_pending.erase(0, start);
    m_scanned = m_pending.size();
}

bool LineCutter::finish(std::string& lastLine)
{
    if (m_pending.empty())
        return false;
    lastLine = finishedLine(m_pending);
    m_pending.clear();
    m_scanned = 0;
    return true;
}

}
