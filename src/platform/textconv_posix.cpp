#include "platform/textconv.h"

namespace platform {

std::string NativeToUtf8(std::string_view text) {
    return std::string(text);
}

std::string ThroughProfileText(std::string_view text) {
    return std::string(text);
}

std::optional<std::string> ArgumentNotInCodePage() {
    return std::nullopt;
}

}  // namespace platform
