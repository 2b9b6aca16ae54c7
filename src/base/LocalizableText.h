#pragma once

#include <string>
#include <string_view>
#include <vector>

// Marks an English text for extraction into the translation tables and leaves it as it is.
// Layers below ui/ never translate: they hand out the English text (with %1, %2 … where values
// go) and ui/ translates it under the same context. For lupdate:
//   -tr-function-alias QT_TRANSLATE_NOOP+=NEARKIT_TRANSLATE_NOOP
#define NEARKIT_TRANSLATE_NOOP(context, text) text

namespace nearkit {

// A text shown to the user: an English key marked with NEARKIT_TRANSLATE_NOOP under `context`,
// and the values for its %1, %2 … placeholders (inserted unchanged, never translated).
struct LocalizableText {
    std::string_view context;
    std::string_view key;
    std::vector<std::string> arguments;

    // The key with the arguments inserted, the way the translation layer inserts them:
    // in one pass, so a "%2" inside an argument stays as it is.
    std::string english() const;

    friend bool operator==(const LocalizableText&, const LocalizableText&) = default;
};

// `pattern` (a key or its translation) with arguments[0] for %1, arguments[1] for %2 …, in one pass.
std::string withArguments(std::string_view pattern, const std::vector<std::string>& arguments);

}
