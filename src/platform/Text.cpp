#include "platform/Text.h"

namespace vt {

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

NameExt SplitNameExt(std::string_view fileName)
{
    for (std::size_t i = fileName.size(); i-- > 0;) {
        char c = fileName[i];
        if (c == '/' || c == '\\' || c == ':')
            break;
        if (c == '.')
            return {std::string(fileName.substr(0, i)), std::string(fileName.substr(i))};
    }
    return {std::string(fileName), {}};
}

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

std::string LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = LowerChar(c);
    return out;
}

} // namespace vt
