#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nearkit {

// A note's mark as it stands in the text where the note is referred to: "[1]".
inline std::string noteMark(std::string_view mark)
{
    return "[" + std::string(mark) + "]";
}

// A note as it follows the page that holds its mark: "[1] text", on a line of its own.
inline std::string noteLine(std::string_view mark, std::string_view text)
{
    return text.empty() ? noteMark(mark) : noteMark(mark) + " " + std::string(text);
}

// Where a reader puts the text it produces, in order, as valid UTF-8 pieces. A sink decides what
// to keep, so that a reader's memory follows what the answer can use, not the size of the file.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void append(std::string_view utf8) = 0;
    // The same for a piece whose writer vouches that every code point in it stands alone as a
    // character (icu::standsAlone), as a decoder that knows the characters it writes can: a sink
    // that counts characters may then count them without a break iterator.
    virtual void appendStandingAlone(std::string_view utf8) { append(utf8); }
    // A footnote or endnote whose mark (noteMark) is the text just appended; `text` is one line.
    // A sink with pages writes it after the page that holds the mark; one without pages writes it
    // on a line of its own right away, where its words still count.
    virtual void note(std::string_view mark, std::string_view text) { append("\n" + noteLine(mark, text) + "\n"); }
    // True once nothing more would be kept or counted: a reader may stop early.
    virtual bool isFull() const { return false; }
    // Forgets all text so far: a decoder starts again in another encoding.
    virtual void restart() = 0;
};

// Keeps the first `limit` bytes, cut at a character boundary; the rest is dropped.
class KeptText final : public TextSink {
public:
    explicit KeptText(size_t limit = std::string::npos) : m_limit(limit) { }

    void append(std::string_view utf8) override
    {
        if (m_full)
            return;
        if (m_text.size() + utf8.size() <= m_limit) {
            m_text.append(utf8);
            return;
        }
        size_t room = m_limit - m_text.size();
        while (room > 0 && (static_cast<unsigned char>(utf8[room]) & 0xC0) == 0x80)
            --room;
        m_text.append(utf8.substr(0, room));
        m_full = true;
    }
    bool isFull() const override { return m_full; }
    void restart() override
    {
        m_text.clear();
        m_full = false;
    }

    std::string& text() { return m_text; }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    size_t m_limit;
    bool m_full = false;
};

}
