#pragma once
// The folded form of a name that the catalogue searches: letter case and
// accents dropped, so that "ete" finds "L'ÉTÉ", "oe" finds "Œdipe" and "ss"
// finds "Straße".
#include <string>
#include <string_view>

namespace vt {

// The name as text to show: valid UTF-8 as it is; otherwise each byte that
// does not start a valid sequence is shown as U+FFFD.
std::string DisplayText(std::string_view name);

// Case fold, compatibility decomposition (NFKD), combining marks taken out,
// then the letters that have no decomposition spelt as their base letters
// (ø→o, œ→oe, ł→l, æ→ae, đ→d, þ→th). A name that is not valid UTF-8 is
// folded from its DisplayText.
std::string FoldForSearch(std::string_view name);

// Number of characters (code points) of valid UTF-8 text.
std::size_t CodePointCount(std::string_view text);

} // namespace vt
