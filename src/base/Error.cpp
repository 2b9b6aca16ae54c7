#include "base/Error.h"

#include <cstring>

namespace nearkit {

Error Error::fromErrno(int code, std::string_view context)
{
    std::string text = context.empty() ? std::string() : std::string(context) + ": ";
    text += std::strerror(code);
    return Error { std::move(text), Kind::System, code };
}

}
