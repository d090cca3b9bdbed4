/*
 * Byte-wise helpers for UTF-8 file names and record lines: ASCII-only case changes, extension
 * splitting, tab-record escaping and unescaping, and cleaning of outside text for display.
 * SplitNameExt builds on ExtensionStart, EscapeRecordField and JoinRecord both go through
 * AppendEscapedRecordField, and SplitRecord reverses JoinRecord. Only PrintableText uses utf8proc,
 * to read code points and their categories.
 */
#include "platform/Text.h"

#include <utf8proc.h>

namespace vt {

// A byte above 127 is negative or above 'z' as a char, so it never falls in either range and stays
// unchanged.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t ExtensionStart(std::string_view fileName)
{
    // Scans backward so the last dot wins, and the first separator met ends the search, so a dot
    // in a folder name never counts. A leading dot counts too: ".bashrc" gives dot 0, an empty
    // name and the whole text as extension.
    for (std::size_t i = fileName.size(); i-- > 0;) {
        char c = fileName[i];
        if (c == '/' || c == '\\' || c == ':')
            break;
        if (c == '.')
            return i;
    }
    return fileName.size();
}

NameExt SplitNameExt(std::string_view fileName)
{
    const std::size_t dot = ExtensionStart(fileName);
    return {std::string(fileName.substr(0, dot)), std::string(fileName.substr(dot))};
}

// Unlike ExtensionStart, only "/" is a separator here, and a name without a dot gives an empty
// string rather than a position.
std::string FileExtOf(const std::string& name)
{
    auto dot = name.rfind('.');
    auto delim = name.rfind('/');
    if (dot == std::string::npos || (delim != std::string::npos && dot < delim))
        return {};
    return name.substr(dot);
}

std::string UpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = UpperChar(c);
    return out;
}

bool EqualsLowerAscii(std::string_view a, std::string_view lower)
{
    if (a.size() != lower.size())
        return false;
    // Only `a` is lowered, so "AVI" against "avi" matches while "AVI" against "AVI" does not.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != lower[i])
            return false;
    return true;
}

std::string LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = LowerChar(c);
    return out;
}

std::string EscapeRecordField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    AppendEscapedRecordField(out, field);
    return out;
}

void AppendEscapedRecordField(std::string& out, std::string_view field)
{
    // The runs between the characters to escape go in whole: a scan prints
    // tens of thousands of records, and few fields hold any.
    std::size_t from = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        const char* escaped = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        if (!escaped)
            continue;
        out.append(field, from, i - from);
        out += escaped;
        from = i + 1;
    }
    out.append(field, from);
}

std::string JoinRecord(const std::vector<std::string>& fields)
{
    // One byte per field covers the tabs between fields with one to spare; escapes that double a
    // byte may still make the string grow.
    std::size_t size = fields.size();
    for (const auto& f : fields)
        size += f.size();
    std::string line;
    line.reserve(size + 1); // the line end PrintRecord adds
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            line += '\t';
        AppendEscapedRecordField(line, fields[i]);
    }
    return line;
}

std::vector<std::string> SplitRecord(std::string_view line)
{
    // Starting with one field means an empty line gives one empty field, and each tab adds one:
    // "a", tab, "b", tab gives "a", "b" and "".
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char n = line[++i];
            fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

namespace {

// Characters that would act rather than show.
bool Acts(utf8proc_int32_t cp)
{
    switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string PrintableText(std::string_view text, bool lines)
{
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto n = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_ssize_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        // DEL (0x7F), and TAB and LF without `lines`, fall through to the category check below,
        // where they count as controls and become "?".
        if (c >= 0x20 && c < 0x7f) { // the common case: plain ASCII
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (lines && (c == '\n' || c == '\t')) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (lines && c == '\r') {
            out += '\n';
            // A CR followed by LF is taken as a pair, so CR LF gives one LF and not two line
            // breaks.
            i += (i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t len = utf8proc_iterate(s + i, n - i, &cp);
        if (len <= 0) { // not UTF-8: one "?" per byte
            out += '?';
            ++i;
            continue;
        }
        if (Acts(cp))
            out += '?';
        else
            out.append(text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(len)));
        i += len;
    }
    return out;
}

} // namespace vt
