#pragma once
// The details of the media titles (MediaDetails.h): read for a whole table
// on a few threads, and the two parts of a film related so that its first
// part shows the whole film's duration.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/MediaTitles.h"
#include "platform/UiServices.h"

namespace vt {

// Reads the details of every title of `titles` that has none yet, each
// file by its full path (MediaTitleFile), on `workers` threads (0: the
// number the frame-size readers use), then relates the parts of two-part
// films (RelateTitleParts). The calling thread hands the event loop a turn
// every few tens of milliseconds meanwhile; when ui.CancelRequested() the
// reads not begun are dropped and those titles stay without details.
// Returns the number of titles read. Only the calling thread touches the
// table; a title an event turn moved gets its own file's details, one it
// removed gets none. With `aviFrameSizes`, an AVI title whose frame size
// is still "-" gets it too, from its first 72 bytes in the same open (as
// the scan's header reader takes it): the scan with details reads each
// file once.
std::size_t ReadTitleDetails(std::vector<TMediaTitle>& titles, UiServices& ui, unsigned workers = 0,
                             bool aviFrameSizes = false);

// The reads of ReadTitleDetails, which a caller may queue as it finds the
// titles: the media scan hands over each folder's as its walk goes on, so
// that the reads keep the other cores busy meanwhile. Only the caller
// touches the table, in Finish; the workers read files into the reader's
// own lists.
class TitleDetailsReader {
public:
    explicit TitleDetailsReader(unsigned workers = 0); // 0: the number the frame-size readers use
    ~TitleDetailsReader();                             // drops the reads not begun
    TitleDetailsReader(const TitleDetailsReader&) = delete;
    TitleDetailsReader& operator=(const TitleDetailsReader&) = delete;

    // Queues the titles of the folder `folder` (as TMediaTitle::Path has
    // it) named `names`, for the rows `rows` of the table; `wantsSize`:
    // the AVI frame size too, for each.
    void Add(const std::string& folder, const std::vector<std::string>& names, const std::vector<std::size_t>& rows,
             const std::vector<char>& wantsSize);
    // Waits for the queued reads with an event turn every few tens of
    // milliseconds (on ui.CancelRequested(), or `stop` answering true after
    // an event turn, the reads not begun are dropped), and gives each title
    // without details its own, and the frame size asked for where it is
    // still "-". Returns the number of titles given details.
    std::size_t Finish(std::vector<TMediaTitle>& titles, UiServices& ui, const std::function<bool()>& stop = {});

private:
    struct Chunk;
    void Work();
    void Read(Chunk& c);
    bool RunOne(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_; // a chunk was queued, or the reader closes
    std::condition_variable done_; // a chunk was read
    std::deque<Chunk> chunks_;
    std::size_t next_ = 0; // the first chunk not taken
    std::size_t running_ = 0;
    std::atomic<bool> stop_{false};
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// Sets PartsDuration on the first part of each two-part film: a title
// whose upper-cased name holds "CD1" and a title of the same folder whose
// name is the same with that first "CD1" as "CD2", both with a known
// duration. Every other title gets -1.
void RelateTitleParts(std::vector<TMediaTitle>& titles);

} // namespace vt
