/*
 * Converts between the day-count date-time and calendar parts with std::chrono's civil calendar,
 * all day arithmetic going through kEpoch. Encoding checks the day first, then adds the time of
 * day as a fraction of 86,400,000 ms; decoding rounds that fraction back to milliseconds.
 * FormatDateTime walks a pattern by runs of letters, and TryStrToDate parses day, month and year,
 * expanding two-digit years around the current one. FromTimeT and Now go through localtime_r, so
 * results follow the machine's time zone.
 */
#include "platform/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/Error.h"

namespace vt {

namespace {

using namespace std::chrono;

// Day 0 of the date-time; encoding is the day count from it, so the day after it encodes as 1.
constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};

std::string Two(int v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

} // namespace

bool IsValidDate(int y, int m, int d)
{
    // year_month_day::ok() accepts years far beyond this range; it also rejects month 13 and 29
    // February of a non-leap year.
    if (y < 1 || y > 9999)
        return false;
    return year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}.ok();
}

DateTime EncodeDate(int y, int m, int d)
{
    if (!IsValidDate(y, m, d))
        throw PlatformError("Invalid argument to date encode");
    auto days = sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}} - kEpoch;
    return static_cast<double>(days.count());
}

DateTime EncodeDateTime(const DateParts& p)
{
    double date = EncodeDate(p.year, p.month, p.day);
    // Example: 12:00:00.000 gives 43,200,000 / 86,400,000 = 0.5.
    double frac = (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.msec) / 86400000.0;
    // Dates before the epoch count the fraction away from zero, as the
    // original runtime does.
    return date >= 0 ? date + frac : date - frac;
}

DateParts DecodeDateTime(DateTime dt)
{
    // Truncation toward zero plus the absolute fraction undoes the encoding: -1.25 gives day -1
    // and a fraction of 0.25, that is 06:00 on the day before the epoch.
    double whole = std::trunc(dt);
    double frac = std::fabs(dt - whole);
    long long ms = std::llround(frac * 86400000.0);
    // A fraction just under 1 can round to a whole day; it is held at 23:59:59.999 so the day
    // never rolls over.
    if (ms >= 86400000LL)
        ms = 86400000LL - 1;
    sys_days sd = kEpoch + days{static_cast<long long>(whole)};
    year_month_day ymd{sd};
    DateParts p;
    p.year = static_cast<int>(ymd.year());
    p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return p;
}

DateTime FromTimeT(std::time_t t)
{
    // Some file systems (tmpfs, btrfs, NTFS) keep dates far outside the
    // years the date-time holds; such a date is clamped to the first or the
    // last moment it can show, so one odd file never makes a whole folder
    // unreadable.
    static const DateParts kFirst{1, 1, 1, 0, 0, 0, 0};
    static const DateParts kLast{9999, 12, 31, 23, 59, 59, 0};
    std::tm tm{};
    if (!localtime_r(&t, &tm)) // the year does not fit the broken-down time
        return EncodeDateTime(t < 0 ? kFirst : kLast);
    const long long year = static_cast<long long>(tm.tm_year) + 1900;
    if (year < 1)
        return EncodeDateTime(kFirst);
    if (year > 9999)
        return EncodeDateTime(kLast);
    // A time_t holds whole seconds, so milliseconds are 0.
    DateParts p{static_cast<int>(year), tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
    return EncodeDateTime(p);
}

DateTime Now()
{
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    DateParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ts.tv_nsec / 1000000)};
    return EncodeDateTime(p);
}

std::string FormatDateTime(std::string_view pat, DateTime dt, const FormatSettings& fs)
{
    DateParts p = DecodeDateTime(dt);
    std::string out;
    std::size_t i = 0;
    auto run = [&](char c) {
        std::size_t n = 0;
        // OR with 0x20 lowers ASCII letters, so "DD" and "dd" form the same run; the loop counts
        // how long the run of one letter is.
        while (i + n < pat.size() && (pat[i + n] | 0x20) == c)
            ++n;
        return n;
    };
    while (i < pat.size()) {
        char c = static_cast<char>(pat[i] | 0x20);
        std::size_t n = (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's') ? run(c) : 0;
        // A character outside the six letters has n of 0 and reaches default, which copies it and
        // moves on by one.
        switch (n ? c : '\0') {
        case 'd': out += n >= 2 ? Two(p.day) : std::to_string(p.day); break;
        case 'm':
            if (n >= 3)
                out += fs.shortMonthNames[static_cast<std::size_t>(p.month - 1)];
            else
                out += n == 2 ? Two(p.month) : std::to_string(p.month);
            break;
        case 'y':
            // Three or more y give four digits; one or two give the last two, so 2024 gives "24".
            if (n >= 3) {
                char b[16];
                std::snprintf(b, sizeof b, "%04d", p.year);
                out += b;
            } else {
                out += Two(p.year % 100);
            }
            break;
        case 'h': out += n >= 2 ? Two(p.hour) : std::to_string(p.hour); break;
        case 'n': out += n >= 2 ? Two(p.minute) : std::to_string(p.minute); break;
        case 's': out += n >= 2 ? Two(p.second) : std::to_string(p.second); break;
        default:
            out += pat[i];
            n = 1;
            break;
        }
        i += n;
    }
    return out;
}

std::string DateToStr(DateTime dt, const FormatSettings& fs)
{
    return FormatDateTime(fs.shortDateFormat, dt, fs);
}

bool TryStrToDate(std::string_view text, const FormatSettings& fs, DateTime& out)
{
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    int parts[3] = {0, 0, 0};
    int lens[3] = {0, 0, 0};
    int k = 0;
    // k is the field being read and counts separators; lens counts digits per field, and the cap
    // of four keeps parts small enough for an int.
    for (char c : s) {
        if (c == fs.dateSeparator) {
            if (++k > 2)
                return false;
        } else if (c >= '0' && c <= '9') {
            if (++lens[k] > 4)
                return false;
            parts[k] = parts[k] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    // Example: "5/3/24" with "/" passes, with digit counts 1, 1 and 2; "5/3" fails because k is 1.
    if (k != 2 || lens[0] == 0 || lens[0] > 2 || lens[1] == 0 || lens[1] > 2 || (lens[2] != 2 && lens[2] != 4))
        return false;
    int y = parts[2];
    if (lens[2] == 2) {
        // Two-digit years: the century that puts the year within 50 years
        // of the current one.
        int thisYear = DecodeDateTime(Now()).year;
        // Example with thisYear 2025: "80" gives 2080, which is over 2075, so 1980; "10" gives
        // 2010 and stays.
        int century = thisYear - thisYear % 100;
        y += century;
        if (y > thisYear + 50)
            y -= 100;
        else if (y <= thisYear - 50)
            y += 100;
    }
    // The fields are day, month, year, so they are passed in reverse order as year, month, day.
    if (!IsValidDate(y, parts[1], parts[0]))
        return false;
    out = EncodeDate(y, parts[1], parts[0]);
    return true;
}

DateTime StrToDate(std::string_view text, const FormatSettings& fs)
{
    DateTime dt = 0;
    if (!TryStrToDate(text, fs, dt))
        throw PlatformError("'" + std::string(text) + "' is not a valid date");
    return dt;
}

std::string LocalTimeText(const char* strftimeFormat)
{
    const std::time_t t = std::time(nullptr);
    struct tm lt {};
    localtime_r(&t, &lt);
    char buf[64];
    // strftime returns 0 when the text does not fit 64 bytes, and the result is then empty.
    return std::string(buf, std::strftime(buf, sizeof buf, strftimeFormat, &lt));
}

} // namespace vt
