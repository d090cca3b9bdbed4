#pragma once
// What the main window's bottom bar says about the selection of the shell
// list SLV1: how many rows, their total size, the title key and frame size
// of a selected video file, and whether rename (SBREN) and preview (PREVIEW)
// are available.
//
// Window handler, a few lines:
//   SLV1SelectItem(row, selected):
//     SelectionInfo s = ComputeSelectionInfo(state, *SLV1, SLV1->Caption(row), selected, ItalianFormat());
//     write each field that is set into its control; if (!s.error.empty()) ui.ShowError(s.error);
#include <optional>
#include <string>

#include "media/MediaTitles.h"
#include "media/VideoTypes.h"
#include "platform/Regional.h"
#include "platform/ShellRows.h"

namespace vt {

// Label4 for a row that is no AVI file.
inline constexpr const char* kNotAviText = "n.a.";

// Only the fields that are set change their control; the others keep
// their text or state.
struct SelectionInfo {
    std::optional<std::string> label4;   // Label4
    std::optional<std::string> lbNumSel; // LBNUMSEL
    std::optional<std::string> lbDimSel; // LBDIMSEL
    std::optional<bool> sbRenEnabled;    // SBREN
    std::optional<bool> previewEnabled;  // PREVIEW
    // Set when a header read failed: the handling of the event ended there.
    // The window shows it in the standard error box; label4 holds what the
    // rows before the failing one wrote, the other fields are not set.
    std::string error;
};

// Label4's text for one file named `caption` in `folder`: the title key of
// the caption, " : W = ", the width, "  H = " and the height when the name
// ends in "." and one of `types` in any letter case, "n.a." otherwise. An
// ".avi" file's own header is read (into state.AviHeader); any other
// container's size comes from the library (ContainerSize.h), and the key
// and " : a.d." stand for a file it cannot read. Throws PlatformError when
// the file cannot be opened, or an AVI header cannot be read.
std::string AviInfoText(MediaState& state, const std::string& folder, const std::string& caption,
                        const VideoTypes& types = {});

// SLV1SelectItem: `itemCaption` is the caption of the row whose selection
// changed, `selected` its new state. The shell list calls it once per
// change of its selection, however many rows the change touched. When
// selected, walks every row of the list: counts the selected ones, adds up
// the sizes of those found on disk (a folder counts 0) and writes Label4
// for the last selected one (only its header is read); then LBNUMSEL, LBDIMSEL,
// SBREN (exactly one row selected) and, when the changed row is a video
// (".avi", ".wmv", ".mpg" or one of `types`, in any case), PREVIEW (exactly
// one row). When
// deselected, only SBREN and PREVIEW change, both disabled.
SelectionInfo ComputeSelectionInfo(MediaState& state, const ShellRows& rows, const std::string& itemCaption,
                                   bool selected, const FormatSettings& fs, const VideoTypes& types = {});

// What the bar says when nothing is selected (a folder just opened): no
// rows, no bytes, "Path...", rename and preview off.
SelectionInfo NoSelectionInfo();

} // namespace vt
