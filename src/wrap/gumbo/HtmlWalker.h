#pragma once

#include "base/Result.h"

#include <cstddef>
#include <string_view>

namespace nearkit::html {

// One element met during a walk; valid only during the call it is passed to.
struct Element {
    // The lower-case name of a known element, or the name as written of another one.
    std::string_view tag;
    const void* node = nullptr;
    // The attribute's value, or empty when the element has none of that name (lower case).
    std::string_view attribute(const char* name) const;
};

// What a walk reports, in document order.
class Visitor {
public:
    virtual ~Visitor() = default;
    // Return false to skip the element's content; `leave` is then not called for it.
    virtual bool enter(const Element& element) = 0;
    virtual void leave(std::string_view tag) = 0;
    // Character data with entities resolved and white space as written. Comments are not text.
    virtual void text(std::string_view text) = 0;
};

// The deepest nesting of elements walkHtml takes. The parser's time grows with the square of the
// depth (20,000 nested elements took seven seconds), and real pages stay within a few dozen.
inline constexpr size_t kMaxHtmlDepth = 1000;

// Parses `html` as a browser would (missing tags implied, broken markup repaired) and walks the
// whole document. Fails, without parsing, when the markup nests deeper than kMaxHtmlDepth.
Status<> walkHtml(std::string_view html, Visitor& visitor);

// A quick upper bound of how deep the markup nests: start tags open, end tags close back to their
// element, and the elements that a browser never nests (void elements, and p, li, td and the like
// inside one of their own kind) are not counted twice.
size_t nestingBound(std::string_view html);

}
