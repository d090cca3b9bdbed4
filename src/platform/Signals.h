#pragma once
// Signals that must not end the programs in the middle of their writes.
namespace vt {

// SIGPIPE (a closed pipe on stdout, `| head -1`) and SIGXFSZ (a file-size
// limit) are ignored, so the write fails with EPIPE or EFBIG instead: the
// copy of that file fails with its reason, its temporary file is removed,
// and the rest of the job goes on or stops as the program decides.
void IgnoreWriteSignals();

} // namespace vt
