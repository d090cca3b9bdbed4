#pragma once
// The details of the media titles (MediaDetails.h): read for a whole table
// on a few threads, and the two parts of a film related so that its first
// part shows the whole film's duration.
#include <cstddef>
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

// Sets PartsDuration on the first part of each two-part film: a title
// whose upper-cased name holds "CD1" and a title of the same folder whose
// name is the same with that first "CD1" as "CD2", both with a known
// duration. Every other title gets -1.
void RelateTitleParts(std::vector<TMediaTitle>& titles);

} // namespace vt
