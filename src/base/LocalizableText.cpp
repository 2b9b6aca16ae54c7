#include "base/LocalizableText.h"

namespace nearkit {

std::string LocalizableText::english() const
{
    std::string out;
    out.reserve(key.size());
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] == '%' && i + 1 < key.size() && key[i + 1] >= '1' && key[i + 1] <= '9') {
            size_t index = static_cast<size_t>(key[i + 1] - '1');
            if (index < arguments.size()) {
                out += arguments[index];
                ++i;
                continue;
            }
        }
        out += key[i];
    }
    return out;
}

}
