#include <iconv.h>

#include <cerrno>

#include "platform/textconv.h"

namespace platform {

namespace {

// A converter between GBK and UTF-8, under either name the C library may give GBK.
class GbkConverter {
public:
    GbkConverter(const char* to, const char* from, const char* alternativeTo,
                 const char* alternativeFrom)
        : m_cd(iconv_open(to, from)) {
        if (!IsOpen()) {
            m_cd = iconv_open(alternativeTo, alternativeFrom);
        }
    }
    ~GbkConverter() {
        if (IsOpen()) {
            iconv_close(m_cd);
        }
    }
    GbkConverter(const GbkConverter&) = delete;
    GbkConverter& operator=(const GbkConverter&) = delete;

    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `text` into `out`. A byte sequence that is no character of the source is
    // replaced by U+FFFD and the conversion goes on with the next byte when `replace` is
    // set; otherwise the conversion stops there and false is returned.
    bool Convert(std::string_view text, bool replace, std::string& out) {
        char buffer[256];
        // iconv takes a non-const input pointer but does not write through it.
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
                if (!replace) {
                    return false;
                }
                // EILSEQ or EINVAL (a lead byte at the end): skip one byte and go on.
                out += "\xEF\xBF\xBD";
                ++in;
                --inLeft;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return true;
    }

private:
    iconv_t m_cd;
};

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view text) {
    GbkConverter converter("UTF-8", "GBK", "UTF-8", "CP936");
    if (!converter.IsOpen()) {
        return std::nullopt;
    }
    std::string out;
    converter.Convert(text, true, out);
    return out;
}

std::optional<std::string> Utf8ToGbk(std::string_view text) {
    GbkConverter converter("GBK", "UTF-8", "CP936", "UTF-8");
    if (!converter.IsOpen()) {
        return std::nullopt;
    }
    std::string out;
    if (!converter.Convert(text, false, out)) {
        return std::nullopt;
    }
    return out;
}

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
