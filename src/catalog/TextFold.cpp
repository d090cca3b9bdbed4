#include "catalog/TextFold.h"

#include <cstdlib>
#include <utf8proc.h>

namespace vt {

std::string DisplayText(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    auto p = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(name.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD for the byte that starts no valid sequence
            ++p;
            --left;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        p += n;
        left -= n;
    }
    return out;
}

namespace {
// Letters that Unicode does not decompose into a base letter and a mark.
// The map sees the text before the case fold, so both forms are given.
utf8proc_int32_t SpellOut(utf8proc_int32_t cp, void*)
{
    switch (cp) {
    case 0x00D8: case 0x00F8: return 'o'; // Ø ø
    case 0x0141: case 0x0142: return 'l'; // Ł ł
    case 0x0110: case 0x0111: return 'd'; // Đ đ
    default: return cp;
    }
}
} // namespace

std::string FoldForSearch(std::string_view name)
{
    const std::string text = DisplayText(name);
    utf8proc_uint8_t* mapped = nullptr;
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE |
                                                        UTF8PROC_STRIPMARK | UTF8PROC_STABLE);
    const utf8proc_ssize_t n =
        utf8proc_map_custom(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                            static_cast<utf8proc_ssize_t>(text.size()), &mapped, options, SpellOut, nullptr);
    if (n < 0)
        return text; // cannot happen on valid UTF-8; keep the text searchable
    std::string folded(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(n));
    std::free(mapped);
    // The ligatures and þ spell as two letters, which the one-for-one map
    // above cannot give.
    std::string out;
    out.reserve(folded.size());
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(folded[i]);
        if (i + 1 < folded.size()) {
            const unsigned char d = static_cast<unsigned char>(folded[i + 1]);
            if (c == 0xC5 && d == 0x93) { out += "oe"; ++i; continue; } // œ
            if (c == 0xC3 && d == 0xA6) { out += "ae"; ++i; continue; } // æ
            if (c == 0xC3 && d == 0xBE) { out += "th"; ++i; continue; } // þ
        }
        out += static_cast<char>(c);
    }
    return out;
}

std::size_t CodePointCount(std::string_view text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace vt
