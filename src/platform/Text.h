#pragma once
// Text helpers every room uses on file names: the split into name part and
// extension, and the ASCII letter-case changes.
//
// Names are UTF-8 and handled byte by byte: only the 26 ASCII letters ever
// change case, and every byte above 127 stays as it is, so a multi-byte
// character is never split or altered. None of these functions fails.
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct NameExt {
    std::string name; // everything before the extension
    std::string ext;  // from the last "." to the end, the dot included; may be empty
};

// The extension is the text from the last "." that stands after the last
// path separator ("/", and "\" and ":" of names written on Windows) to the
// end. "The.Matrix.avi" gives "The.Matrix" + ".avi"; "Mr. Smith" gives "Mr"
// + ". Smith"; "Titolo" has no extension.
NameExt SplitNameExt(std::string_view fileName);
// Where that extension begins: its dot's position, or the name's size when
// there is none.
std::size_t ExtensionStart(std::string_view fileName);

// Extension of a name or path with its dot ("film.avi" gives ".avi"),
// empty when the name has no dot after its last "/".
std::string FileExtOf(const std::string& name);

char UpperChar(char c);
char LowerChar(char c);
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
// Whether `a` with its ASCII letters lowered is `lower` (already lower-case),
// without building a lowered copy: for names compared once per file.
bool EqualsLowerAscii(std::string_view a, std::string_view lower);

// The fields of a tab-separated record line: "\\", "\t", "\n" and "\r"
// stand for a backslash, a tab, a line feed and a carriage return, so that
// any name fits in one field of one line and comes back byte for byte.
std::string EscapeRecordField(std::string_view field);
// The same escapes appended to `out` (also the text format of PostgreSQL's COPY).
void AppendEscapedRecordField(std::string& out, std::string_view field);
std::string JoinRecord(const std::vector<std::string>& fields); // escaped, tab-separated, no line end
std::vector<std::string> SplitRecord(std::string_view line);    // the fields, unescaped

// Text from outside (a file name above all) as a terminal, a message box
// or the progress line may show it: each character that would act rather
// than show (C0 and C1 controls, the format characters that reorder text,
// the line and paragraph separators) and each byte that is not part of
// valid UTF-8 becomes "?", so a name can never move the cursor, clear the
// screen or retitle the terminal. With `lines` the text is a message of
// several lines: LF and TAB stay, and a CR, alone or before an LF, becomes
// one LF (the windows' texts break lines with a lone CR). Without it the
// text stays on one line.
std::string PrintableText(std::string_view text, bool lines = false);

} // namespace vt
