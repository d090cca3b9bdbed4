#pragma once
// The source read once for several destinations at once. One reader walks
// the files of the job in their order and reads each one chunk by chunk
// into a bounded set of buffers; each destination's writer takes the
// chunks it needs from there. The buffers hold at most `budgetBytes`: when
// they are full and a writer waits for the next chunk while another still
// holds the oldest one, the one behind is let go. It reads what it needs
// from the source on its own (the page cache often still has it) and
// rejoins the shared chunks once it catches up with the oldest of them, so
// a slow disk never holds the fast ones back and the memory stays bounded
// whatever the file sizes.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vt {

// `len` bytes of stream file `file` from `off`; `last` when the file ends
// with it (a short read); `err` when the read failed (then `last` too).
struct SourceChunk {
    int file = 0;
    std::int64_t off = 0;
    std::size_t len = 0;
    bool last = false;
    int err = 0;
    char* data = nullptr;
    ~SourceChunk();
};

class SharedSource {
public:
    // `files`: the source paths in the order every writer takes them; a
    // file no writer needs any more when the reader gets to it is not read.
    SharedSource(std::vector<std::string> files, int writers, std::size_t chunkBytes, std::size_t budgetBytes);
    ~SharedSource();

    std::size_t chunkBytes() const { return chunkBytes_; }
    // The first stream file at or after `from` with this path, or -1.
    int FileIndex(const std::string& path, int from) const;

    // The reader's loop (on a thread of its own); returns at the end of the
    // files or after Stop.
    void Run();
    void Stop();

    // The chunk of file `file` at `off` for writer `w`, waiting for the
    // reader where the writer keeps up; null when the writer is to read it
    // from the source itself.
    std::shared_ptr<const SourceChunk> Get(int w, int file, std::int64_t off);
    // Writer `w` needs nothing of file `file` any more (done or not wanted).
    void Passed(int w, int file);
    // Writer `w` needs nothing more at all.
    void Leave(int w);

    // How many chunks writer `w` read on its own, and whether it reads on
    // its own now (for the progress and the tests).
    bool Detached(int w) const;
    std::int64_t OwnReads(int w) const;
    void CountOwnRead(int w);
    // The most bytes the buffers held at once.
    std::size_t PeakBytes() const;

private:
    struct Pos {
        int file = 0;
        std::int64_t off = 0;
        bool operator<(const Pos& o) const { return file != o.file ? file < o.file : off < o.off; }
        bool operator<=(const Pos& o) const { return !(o < *this); }
    };
    struct Writer {
        Pos pos;
        bool attached = false; // joins at its first chunk
        bool left = false;
        std::int64_t ownReads = 0;
    };
    void Trim();
    bool AnyWaiting() const;
    Pos Tail() const;
    bool Needed(int file) const;

    const std::vector<std::string> files_;
    const std::size_t chunkBytes_, budgetBytes_;
    mutable std::mutex mutex_;
    std::condition_variable readerWake_, writersWake_;
    std::unordered_map<std::string, std::vector<int>> indexOf_;
    std::deque<std::shared_ptr<SourceChunk>> ring_; // in stream order, oldest first
    std::size_t heldBytes_ = 0, peakBytes_ = 0;
    Pos head_;          // what the reader reads next
    bool ended_ = false; // the reader is done (or stopped)
    bool stop_ = false;
    std::vector<Writer> writers_;
};

} // namespace vt
