/*
 * Converts between numbers and text under a FormatSettings without touching the C locale. Parsing
 * rebuilds the input in the notation std::from_chars reads, and formatting starts from
 * std::to_chars output and then puts in the format's separators. The Str-to functions throw where
 * their Try twins return false. FormatFixed, FormatNumber and FormatInt share PadLeft for the
 * printf-like width, and FormatSize picks a unit and then calls FormatFixed.
 */
#include "platform/Regional.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "platform/Error.h"

namespace vt {

const FormatSettings& ItalianFormat()
{
    // A function-local static that is built once on the first call and shared by every caller.
    static const FormatSettings fs{};
    return fs;
}

FormatSettings PeriodFormat()
{
    FormatSettings fs;
    fs.decimalSeparator = '.';
    fs.thousandSeparator = ',';
    return fs;
}

namespace {

std::string_view TrimBlanks(std::string_view s)
{
    // Only spaces are trimmed, so a tab around the number makes the parse fail.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string PadLeft(std::string s, int width)
{
    // A width at or below the text's length leaves the text as it is, so a number is never cut to
    // fit.
    if (width > 0 && static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

} // namespace

bool TryStrToFloat(std::string_view text, const FormatSettings& fs, double& out)
{
    std::string_view s = TrimBlanks(text);
    // Rebuild the number in the notation from_chars reads, checking its
    // shape on the way: [sign] digits [sep digits] [E [sign] digits].
    std::string norm;
    std::size_t i = 0;
    // A "+" is read but dropped, because from_chars refuses a leading plus sign.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            norm += '-';
        ++i;
    }
    int mantDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        norm += s[i++];
        ++mantDigits;
    }
    // Only the format's own separator is read here. Under ItalianFormat, "1.5" stops at "." after
    // "1", and the end check below then refuses it.
    if (i < s.size() && s[i] == fs.decimalSeparator) {
        norm += '.';
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            norm += s[i++];
            ++mantDigits;
        }
    }
    // A lone separator, or an exponent with no digits before it such as "E5", is refused here.
    if (mantDigits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        norm += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            norm += s[i++];
        int expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            norm += s[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Any character left over fails the whole parse, whether a second separator, a thousands
    // separator or inner blanks. So "1.000,5" is refused under ItalianFormat.
    if (i != s.size())
        return false;
    double v = 0;
    auto [p, ec] = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    // A value too large for a double, such as "1E400", comes back as result_out_of_range and is
    // refused. `out` is written only on success.
    if (ec != std::errc() || p != norm.data() + norm.size())
        return false;
    out = v;
    return true;
}

double StrToFloat(std::string_view text, const FormatSettings& fs)
{
    double v = 0;
    if (!TryStrToFloat(text, fs, v))
        throw PlatformError("'" + std::string(text) + "' is not a valid floating point value");
    return v;
}

bool TryStrToInt(std::string_view text, std::int32_t& out)
{
    std::string_view s = text;
    // Leading blanks are skipped, but trailing blanks reach the digit loop and fail it.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    bool neg = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return false;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // The check runs after each digit against 2^31, the magnitude of INT32_MIN, so v cannot
        // overflow however long the text is. "2147483648" passes here and is refused below unless
        // it is negative.
        if (v > 2147483648LL)
            return false;
    }
    if (neg)
        v = -v;
    if (v > 2147483647LL || v < -2147483648LL)
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t StrToInt(std::string_view text)
{
    std::int32_t v = 0;
    if (!TryStrToInt(text, v))
        throw PlatformError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}

std::string FloatToStr(double value, const FormatSettings& fs)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    // The test is also true for -0.0, which therefore prints "0".
    if (value == 0)
        return "0";
    // 15 significant digits, correctly rounded: d.dddddddddddddde±x
    char buf[64];
    // Precision 14 gives one digit before the point and 14 after it. For example, 1234.5 becomes
    // "1.23450000000000e+03".
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string sci(buf, res.ptr);
    bool neg = sci[0] == '-';
    if (neg)
        sci.erase(0, 1);
    std::size_t ePos = sci.find('e');
    int exp10 = std::atoi(sci.c_str() + ePos + 1); // value = d.ddd × 10^exp10
    std::string digits;
    for (std::size_t k = 0; k < ePos; ++k)
        if (sci[k] != '.')
            digits += sci[k];
    // Trailing zeros are dropped, so 1234.5 leaves digits "12345" with exp10 3.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = neg ? "-" : "";
    // Scientific notation covers exp10 below -4 or at least 15. For example, 0.000005 has digits
    // "5" and exp10 -6, so it prints "5E-6", with no plus sign or leading zeros in the exponent.
    if (exp10 < -4 || exp10 >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += fs.decimalSeparator;
            out += digits.substr(1);
        }
        out += 'E';
        if (exp10 < 0)
            out += '-';
        out += std::to_string(std::abs(exp10));
        return out;
    }
    // For 0.05, exp10 is -2, which gives "0", the separator, one zero and then "5".
    if (exp10 < 0) {
        out += '0';
        out += fs.decimalSeparator;
        out += std::string(static_cast<std::size_t>(-exp10 - 1), '0');
        out += digits;
        return out;
    }
    // 1234.5 has intLen 4, so it splits into "1234", the separator and "5". 1500 has digits "15",
    // which are padded with zeros to "1500".
    auto intLen = static_cast<std::size_t>(exp10 + 1);
    if (digits.size() <= intLen) {
        out += digits + std::string(intLen - digits.size(), '0');
    } else {
        out += digits.substr(0, intLen);
        out += fs.decimalSeparator;
        out += digits.substr(intLen);
    }
    return out;
}

std::string FormatFixed(double value, int decimals, int width, const FormatSettings& fs)
{
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    for (char& c : s)
        if (c == '.')
            c = fs.decimalSeparator;
    return PadLeft(std::move(s), width);
}

std::string FormatNumber(double value, int decimals, int width, const FormatSettings& fs)
{
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    std::string sign;
    if (!s.empty() && s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    std::size_t dot = s.find('.');
    std::string intPart = s.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    std::string grouped;
    int n = 0;
    // A separator goes in before every third digit, counted from the units. The sign was taken off
    // first, so "-1234" gives "-1.234" under ItalianFormat.
    for (auto it = intPart.rbegin(); it != intPart.rend(); ++it) {
        if (n > 0 && n % 3 == 0)
            grouped.insert(grouped.begin(), fs.thousandSeparator);
        grouped.insert(grouped.begin(), *it);
        ++n;
    }
    std::string out = sign + grouped;
    if (!frac.empty())
        out += fs.decimalSeparator + frac;
    return PadLeft(std::move(out), width);
}

std::string FormatInt(long long value, int width)
{
    return PadLeft(std::to_string(value), width);
}

std::string FormatSize(std::int64_t bytes, const FormatSettings& fs)
{
    if (bytes <= 0)
        return {};
    // The unit goes by the count of decimal digits (counted exactly, not
    // through a floating logarithm that can land on the wrong side of a
    // power of ten), the divisor by powers of 1024.
    const double n = static_cast<double>(bytes);
    // The "  B" keeps the unit column in line with " KB". For example, 999 gives "999  B", 1000
    // gives 1000/1024 as "1,0 KB", and 1500000 gives "1,4 MB".
    if (bytes < 1000)
        return FormatFixed(n, 0, 3, fs) + "  B";
    if (bytes < 1000000)
        return FormatFixed(n / 1024, 1, 3, fs) + " KB";
    if (bytes < 1000000000)
        return FormatFixed(n / 1048576, 1, 3, fs) + " MB";
    return FormatFixed(n / 1048576 / 1024, 1, 3, fs) + " GB";
}

} // namespace vt
