/*
 * Keeps the window layout between runs as "key=value" lines. FormatWindowState writes only the
 * values that are set. ParseWindowState reads them back, skips unknown keys and ignores any value
 * that fails its checks, so that field keeps its default. Reading returns defaults on any failure,
 * and writing first makes the missing parent folders and then replaces the file atomically.
 */
#include "app/WindowState.h"

#include <cstdlib>
#include <sys/stat.h>

#include "platform/Error.h"
#include "platform/Files.h"

namespace vt {

namespace {

// Joins with commas, so {10, 20, 800, 600} becomes "10,20,800,600".
std::string Ints(const std::vector<int>& v)
{
    std::string out;
    for (int n : v)
        out += (out.empty() ? "" : ",") + std::to_string(n);
    return out;
}

// The whole text must be a decimal number within plus or minus one million; "12px" fails because
// strtol stops before the end, and empty text fails before strtol is called.
bool ToInt(const std::string& s, int& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || n < -1000000 || n > 1000000)
        return false;
    out = static_cast<int>(n);
    return true;
}

// Any empty, malformed or negative piece discards the whole list: "3,,5" and "1,2," both give an
// empty list, because the loop also reads the empty piece after a trailing comma.
std::vector<int> ToInts(const std::string& s)
{
    std::vector<int> out;
    std::size_t from = 0;
    while (from <= s.size()) {
        const std::size_t comma = s.find(',', from);
        int n = 0;
        if (!ToInt(s.substr(from, comma == std::string::npos ? std::string::npos : comma - from), n) || n < 0)
            return {};
        out.push_back(n);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return out;
}

} // namespace

// XDG_STATE_HOME is used only when it is absolute; without HOME the result is
// "/.local/state/vantaro/finestra.txt".
std::string DefaultWindowStatePath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/vantaro/finestra.txt";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/.local/state/vantaro/finestra.txt";
}

std::string FormatWindowState(const WindowStateValues& v)
{
    std::string out;
    if (v.hasGeometry)
        out += "geometria=" + Ints({v.left, v.top, v.width, v.height}) + "\n";
    out += std::string("massimizzata=") + (v.maximized ? "1" : "0") + "\n";
    if (!v.splitter1.empty())
        out += "divisore1=" + Ints(v.splitter1) + "\n";
    if (!v.splitter2.empty())
        out += "divisore2=" + Ints(v.splitter2) + "\n";
    // A folder name holds no line break that the browser could show.
    if (!v.folder.empty() && v.folder.find('\n') == std::string::npos)
        out += "cartella=" + v.folder + "\n";
    // A column of -1 means no sort was saved; column 2 with flags {true, false} is written as
    // "ordineMedia=2,10".
    if (v.mediaSortColumn >= 0) {
        std::string asc;
        for (bool a : v.mediaSortAscending)
            asc += a ? '1' : '0';
        out += "ordineMedia=" + std::to_string(v.mediaSortColumn) + "," + asc + "\n";
    }
    if (v.mediaDetailColumns != 0)
        out += "colonneMedia=" + std::to_string(v.mediaDetailColumns) + "\n";
    return out;
}

WindowStateValues ParseWindowState(const std::string& text)
{
    WindowStateValues v;
    std::size_t from = 0;
    // Lines without '=' are skipped, and a later valid line for the same key replaces an earlier
    // one.
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "geometria") {
            // The place may be negative (a frame left of a second screen),
            // the size may not.
            std::vector<int> g;
            std::size_t p = 0;
            // At most four numbers are read: "10,20,800" is rejected for lacking the height,
            // "1,2,3,4,5" keeps the first four, and "-5,0,800,600" is accepted.
            for (int i = 0; i < 4; ++i) {
                const std::size_t c = value.find(',', p);
                int n = 0;
                if (!ToInt(value.substr(p, c == std::string::npos ? std::string::npos : c - p), n))
                    break;
                g.push_back(n);
                if (c == std::string::npos)
                    break;
                p = c + 1;
            }
            if (g.size() == 4 && g[2] > 0 && g[3] > 0) {
                v.hasGeometry = true;
                v.left = g[0];
                v.top = g[1];
                v.width = g[2];
                v.height = g[3];
            }
        } else if (key == "massimizzata") {
            v.maximized = value == "1";
        } else if (key == "divisore1") {
            v.splitter1 = ToInts(value);
        } else if (key == "divisore2") {
            v.splitter2 = ToInts(value);
        } else if (key == "cartella") {
            v.folder = value;
        } else if (key == "colonneMedia") {
            int bits = 0;
            // Values outside 0 to 255 are ignored, leaving the default column bits.
            if (ToInt(value, bits) && bits >= 0 && bits < 256)
                v.mediaDetailColumns = static_cast<unsigned>(bits);
        } else if (key == "ordineMedia") {
            const std::size_t c = value.find(',');
            int column = -1;
            // "2,10" gives column 2 with flags {true, false}; "2," gives column 2 with no flags;
            // any character other than 0 or 1 rejects the line.
            if (c != std::string::npos && ToInt(value.substr(0, c), column) && column >= 0 &&
                value.find_first_not_of("01", c + 1) == std::string::npos) {
                v.mediaSortColumn = column;
                v.mediaSortAscending.clear();
                for (std::size_t i = c + 1; i < value.size(); ++i)
                    v.mediaSortAscending.push_back(value[i] == '1');
            }
        }
    }
    return v;
}

WindowStateValues ReadWindowState(const std::string& path)
{
    // A missing file or any PlatformError yields defaults, so a broken state file only loses the
    // saved layout.
    try {
        if (!FileExists(path))
            return {};
        return ParseWindowState(ReadRegularFile(path));
    } catch (const PlatformError&) {
        return {};
    }
}

void WriteWindowState(const std::string& path, const WindowStateValues& v)
{
    // The folder and its parents, as the state folder may not exist yet.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    // Each mkdir above ignores its error, for example a folder that already exists; a real failure
    // surfaces here from the atomic write.
    WriteFileAtomic(path, FormatWindowState(v));
}

} // namespace vt
