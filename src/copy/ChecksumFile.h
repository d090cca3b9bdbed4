#pragma once
// Checksum files in the format of `xxhsum -H2`: one line per file,
// "<32 hex digits>  <path relative to the file's folder>", so that
// `xxhsum -c NAME` run in a destination checks its copies again, and
// CheckFolder does the same reading every file from the disk.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "copy/ReadBack.h"
#include "platform/Regional.h"

namespace vt {

// The name the desktop program gives the checksum file of each destination.
inline constexpr const char* kChecksumFileName = "vantaro.xxh128";

struct ChecksumLine {
    std::string path; // relative to the folder of the checksum file (as written)
    Hash128 hash;
};

struct ParsedChecksums {
    std::vector<ChecksumLine> lines;
    std::vector<int> badLines; // 1-based numbers of lines that are not a hash and a path
};

// Reads the text of a checksum file. Lines end at LF: a CR before it stays
// in the path, as xxhsum reads it (a name may end in CR). Empty lines are
// passed over; a line that starts with "\" holds an escaped path ("\\" and
// "\n"), as newer xxhsum versions write names with a backslash or a line
// break.
ParsedChecksums ParseChecksums(std::string_view text);

// "<hash>  <path>\n". A path with a line break has no such line (the
// xxhsum of Debian 12 cannot read one back): ChecksumPathFits says so.
std::string ChecksumLineText(const ChecksumLine& line);
bool ChecksumPathFits(std::string_view path);

// A name the checksum file can have: one file name, no folder.
bool ValidChecksumFileName(std::string_view name);

// Updates the checksum file `name` in `folder`: each line of `updates`
// replaces the line of the same path (later duplicates of it go), new paths
// are added at the end, every other line stays byte for byte. The new file
// is written under a temporary name, flushed and renamed into place.
// Only a regular file that reads as a checksum file (every line that is not
// blank a checksum line) is rewritten; a symbolic link under the name is
// never followed. Returns an error text naming the file, empty on success;
// on failure the old file is as it was.
std::string UpdateChecksumFile(const std::string& folder, const std::string& name,
                               const std::vector<ChecksumLine>& updates);

// ---- Checking a folder against its checksum file ----

// NoChecksum: a video file of the folder that no line names.
enum class SumState { Ok, Differs, Missing, Unreadable, NoChecksum };

// "ok", "differs", "missing", "unreadable", "nochecksum": the CLI's record
// words.
const char* SumStateWord(SumState s);

struct SummedFile {
    std::string path; // as the checksum file names it
    SumState state = SumState::Ok;
    std::string reason; // Unreadable: why (the system's text, or what the name is)
    ReadPath readPath = ReadPath::Direct;
};

class CheckMonitor {
public:
    virtual ~CheckMonitor() = default;
    virtual void FileStarted(const std::string& /*path*/, std::int64_t /*size*/) {}
    virtual void Read(std::int64_t /*bytes*/, std::int64_t /*nanos*/) {}
    virtual void FileChecked(const SummedFile& /*file*/) {}
    // Asked before each file and between chunks.
    virtual bool CancelRequested() { return false; }
};

// A monitor that keeps what a progress display shows: the file being read
// and the bytes and time of the reads so far. Its `Progressed` is told of
// each step, `newFile` when a file begins.
class CountingCheckMonitor : public CheckMonitor {
public:
    void FileStarted(const std::string& path, std::int64_t) override
    {
        file_ = path;
        Progressed(true);
    }
    void Read(std::int64_t bytes, std::int64_t nanos) override
    {
        bytes_ += bytes;
        nanos_ += nanos;
        Progressed(false);
    }
    const std::string& File() const { return file_; }
    // "X MB/s" once a twentieth of a second has been read; else empty.
    std::string SpeedText(const FormatSettings& fs) const;

protected:
    virtual void Progressed(bool newFile) = 0;

private:
    std::string file_;
    std::int64_t bytes_ = 0, nanos_ = 0;
};

struct FolderCheck {
    std::string error;          // the checksum file could not be read: nothing was checked
    std::vector<SummedFile> files;
    std::vector<int> badLines;  // of the checksum file: the first kKeptBadLines of them
    int badLineCount = 0;       // all of them
    int ok = 0, differs = 0, missing = 0, unreadable = 0;
    int noChecksum = 0;         // video files that no line names (they are in `files` too)
    int throughCache = 0;       // files read through the cache (FUSE, pages that would not go)
    std::int64_t bytes = 0;     // read back
    std::int64_t nanos = 0;     // spent reading
    bool cancelled = false;
    // All named files are there and equal, every line could be read, and
    // every video file of the folder has its line.
    bool AllOk() const
    {
        return error.empty() && !cancelled && differs + missing + unreadable + noChecksum == 0 && badLineCount == 0;
    }
    static constexpr std::size_t kKeptBadLines = 1000;
};

// Which names are video files (the chosen video types).
using VideoNamePredicate = std::function<bool(std::string_view name)>;

// Reads every file named in `folder`/`name` back from the disk (as a
// verified copy is read back) and compares it with its line. The checksum
// file is read a line at a time, so its size costs no memory. A line that
// names anything but a regular file (a FIFO, a device, a symbolic link, a
// folder) gets Unreadable with the reason, and nothing is opened under it.
// With `isVideo`, the video files of the folder and its subfolders (hidden
// ones and symbolic links left out) that no line names come last, as
// NoChecksum, in the order of their paths.
FolderCheck CheckFolder(const std::string& folder, const std::string& name, CheckMonitor& monitor,
                        const VideoNamePredicate& isVideo = {});

// What CheckFolder found, for a person: the count of each outcome, how the
// files were read, and the files that are not ok (at most `listMax`; none
// with 0, where each file had its own line already).
std::string FolderCheckText(const std::string& folder, const std::string& name, const FolderCheck& c,
                            std::size_t listMax = 20);

} // namespace vt
