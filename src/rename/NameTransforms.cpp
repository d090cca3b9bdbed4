/*
 * Text rules applied to names byte by byte on ASCII only: letter-case changes, character
 * substitution, trimming end blanks, and the reading of a CD number or the title before it.
 * CDNumber and CDTitlePart both go through FindCD, so both look at the same first "CD".
 */
#include "rename/NameTransforms.h"

namespace vt {

namespace {

// Offset of the first "CD" in any letter case, or npos.
std::size_t FindCD(std::string_view s)
{
    // Writing the bound as i + 1 < size keeps an empty text from wrapping around; a text shorter
    // than two bytes gives npos.
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (UpperChar(s[i]) == 'C' && UpperChar(s[i + 1]) == 'D')
            return i;
    return std::string_view::npos;
}

} // namespace

std::string FirstUpper(std::string_view s)
{
    std::string out = LowerAscii(s);
    if (!out.empty())
        out[0] = UpperChar(out[0]);
    return out;
}

Replaced ReplaceChar(std::string_view s, char find, char put)
{
    Replaced r{std::string(s), 0};
    for (char& c : r.text)
        if (c == find) {
            c = put;
            ++r.count;
        }
    return r;
}

std::string DotsToSpaces(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c == '.' || c == '_')
            c = ' ';
    return out;
}

int CDNumber(std::string_view s)
{
    std::size_t k = FindCD(s);
    if (k == std::string_view::npos)
        return 0;
    // The two places after "CD"; a place past the end holds no digit.
    char a = k + 2 < s.size() ? s[k + 2] : '\0';
    char b = k + 3 < s.size() ? s[k + 3] : '\0';
    // "Film cd 2" reads a=' ', b='2' and gives 2; "CD21" gives 1, because '1' is tested first.
    if (a == '1' || b == '1')
        return 1;
    if (a == '2' || b == '2')
        return 2;
    return 0;
}

std::string CDTitlePart(std::string_view s)
{
    std::size_t k = FindCD(s);
    if (k == std::string_view::npos)
        return {};
    std::string_view before = s.substr(0, k);
    // "Titolo - CD1" gives "Titolo".
    while (!before.empty() && (before.back() == ' ' || before.back() == '-'))
        before.remove_suffix(1);
    return std::string(before);
}

std::string DropTrailingBlanks(std::string_view s)
{
    // Only ' ' counts as a blank; a text made only of blanks gives an empty string.
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

} // namespace vt
