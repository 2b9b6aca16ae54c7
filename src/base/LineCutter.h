#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nearkit {

// Cuts a byte stream into lines: a line ends at LF, one CR right before the LF is dropped,
// an empty line is a line, the last line counts without LF, and there is no length limit.
// Invalid UTF-8 becomes U+FFFD. Feed bytes as they arrive; lines come out whole.
class LineCutter {
public:
    // Appends the lines completed by `bytes` to `lines`.
    void feed(std::string_view bytes, std::vector<std::string>& lines);
    // At end of input: the unterminated last line, if any bytes of it arrived.
    bool finish(std::string& lastLine);

private:
    std::string m_pending;
    size_t m_scanned = 0;   // bytes of m_pending already known to hold no LF
};

}
