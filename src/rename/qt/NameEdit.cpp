/*
 * A line edit for a file name held as raw bytes. bytes_ keeps the name as given and shown_ its
 * decoded text, in which undecodable parts can appear as replacement characters. Name and BytesOf
 * rebuild bytes from the current text, reusing the original bytes for each replacement character
 * still present and for the unchanged head and tail of the name. The selection helpers convert
 * between character positions and byte offsets through these functions, and the focus handlers
 * decide when the selection is set or kept.
 */
#include "rename/qt/NameEdit.h"

#include <QFocusEvent>
#include <algorithm>

#include "platform/qt/QtUiServices.h"

namespace vt {

NameEdit::NameEdit(QWidget* parent) : QLineEdit(parent) {}

void NameEdit::SetName(const std::string& name)
{
    bytes_ = name;
    shown_ = PathToQ(name);
    setText(shown_);
}

NameEdit::Edit NameEdit::EditOf(const QString& now) const
{
    // This counts the common head, then the common tail limited to what the head left. For shown
    // "abcd" and now "abXcd", same is 2 and tail is 2, since the tail may not exceed m - same = 2.
    Edit e;
    const int n = static_cast<int>(now.size()), m = static_cast<int>(shown_.size());
    while (e.same < n && e.same < m && now[e.same] == shown_[e.same])
        ++e.same;
    if (e.same > 0 && e.same < n && now[e.same - 1].isHighSurrogate())
        --e.same; // never split a character made of two halves
    while (e.tail < n - e.same && e.tail < m - e.same && now[n - 1 - e.tail] == shown_[m - 1 - e.tail])
        ++e.tail;
    // This backs off one character so the tail never starts on the second half of a surrogate
    // pair.
    if (e.tail > 0 && now[n - e.tail].isLowSurrogate())
        --e.tail;
    return e;
}

int NameEdit::OriginalBytesBefore(int chars) const
{
    // The shortest byte prefix that shows as the first `chars` characters.
    const QString want = shown_.left(chars);
    // Every byte prefix is tried in turn, so the result lands on a whole displayed character even
    // when one character came from several bytes.
    for (std::size_t b = 0; b <= bytes_.size(); ++b)
        if (PathToQ(bytes_.substr(0, b)) == want)
            return static_cast<int>(b);
    return static_cast<int>(std::min(PathFromQ(want).size(), bytes_.size()));
}

std::vector<std::string> NameEdit::OriginalReplacements() const
{
    std::vector<std::string> out;
    for (int c = 0; c < static_cast<int>(shown_.size()); ++c)
        if (shown_[c] == QChar::ReplacementCharacter) {
            const auto from = static_cast<std::size_t>(OriginalBytesBefore(c));
            const auto to = static_cast<std::size_t>(OriginalBytesBefore(c + 1));
            out.push_back(bytes_.substr(from, to > from ? to - from : 0));
        }
    return out;
}

std::string NameEdit::BytesOf(const QString& now, int chars) const
{
    chars = std::clamp(chars, 0, static_cast<int>(now.size()));
    // Each replacement character still in the text stands for the bytes it
    // replaced in the original name, in order, wherever the user typed.
    const std::vector<std::string> lost = OriginalReplacements();
    // When the count of replacement characters is unchanged, they map to the lost byte runs in
    // order. With lost {X}, text "ab" + replacement + "c" and chars 4, the result is "ab" + X +
    // "c".
    if (static_cast<std::size_t>(now.count(QChar::ReplacementCharacter)) == lost.size()) {
        std::string out;
        std::size_t k = 0;
        int start = 0;
        for (int i = 0; i < chars; ++i)
            if (now[i] == QChar::ReplacementCharacter) {
                out += PathFromQ(now.mid(start, i - start)) + lost[k++];
                start = i + 1;
            }
        return out + PathFromQ(now.mid(start, chars - start));
    }
    // Some were typed over: the untouched head and tail keep the
    // original's bytes, the typed middle is UTF-8.
    const Edit e = EditOf(now);
    const int n = static_cast<int>(now.size());
    const int m = static_cast<int>(shown_.size());
    // A cut inside the untouched head takes the original bytes directly.
    if (chars <= e.same)
        return bytes_.substr(0, static_cast<std::size_t>(OriginalBytesBefore(chars)));
    std::string out = bytes_.substr(0, static_cast<std::size_t>(OriginalBytesBefore(e.same)));
    const int middleChars = n - e.same - e.tail;
    out += PathFromQ(now.mid(e.same, std::min(chars, e.same + middleChars) - e.same));
    if (chars > e.same + middleChars) {
        const auto tailFrom = static_cast<std::size_t>(OriginalBytesBefore(m - e.tail));
        // The tail characters taken are those past the typed middle, counted from the tail's start
        // in shown_.
        const auto tailTo = static_cast<std::size_t>(OriginalBytesBefore(m - e.tail + (chars - e.same - middleChars)));
        out += bytes_.substr(tailFrom, tailTo - tailFrom);
    }
    return out;
}

// A pristine editor returns its bytes as given; otherwise the whole current text is mapped back to
// bytes.
std::string NameEdit::Name() const { return Pristine() ? bytes_ : BytesOf(text(), static_cast<int>(text().size())); }

bool NameEdit::LostBytes() const
{
    if (Pristine())
        return false;
    const QString now = text();
    const std::vector<std::string> lost = OriginalReplacements();
    // When there are no replacement characters, or as many as at the start, every lost byte run is
    // still accounted for.
    if (lost.empty() || static_cast<std::size_t>(now.count(QChar::ReplacementCharacter)) == lost.size())
        return false;
    const Edit e = EditOf(now);
    // True when the typed middle holds a replacement character whose original bytes cannot be
    // placed.
    return now.mid(e.same, now.size() - e.same - e.tail).contains(QChar::ReplacementCharacter);
}

int NameEdit::BytesBefore(int chars) const
{
    chars = std::clamp(chars, 0, static_cast<int>(text().size()));
    if (Pristine())
        return OriginalBytesBefore(chars);
    // The byte prefix is rebuilt and measured, so each call costs a full mapping of the text up to
    // that point.
    return static_cast<int>(BytesOf(text(), chars).size());
}

int NameEdit::CharsBefore(int bytes) const
{
    std::string name = Name();
    bytes = std::clamp(bytes, 0, static_cast<int>(name.size()));
    // The byte prefix of the current name is decoded and its characters counted.
    return static_cast<int>(PathToQ(name.substr(0, static_cast<std::size_t>(bytes))).size());
}

int NameEdit::SelStartBytes() const
{
    // Without a selection, the cursor position serves as the start and the length is 0.
    int start = hasSelectedText() ? selectionStart() : cursorPosition();
    return BytesBefore(start);
}

int NameEdit::SelLengthBytes() const
{
    if (!hasSelectedText())
        return 0;
    // The length is the difference of two byte offsets, so a selected character made of several
    // bytes counts all of them.
    return BytesBefore(selectionStart() + selectionLength()) - BytesBefore(selectionStart());
}

std::string NameEdit::SelectedBytes() const
{
    std::string name = Name();
    return name.substr(static_cast<std::size_t>(SelStartBytes()), static_cast<std::size_t>(SelLengthBytes()));
}

void NameEdit::SetSelectionBytes(int start, int length)
{
    int from = CharsBefore(start);
    // A zero or negative length only places the cursor at the start.
    if (length <= 0) {
        deselect();
        setCursorPosition(from);
        return;
    }
    setSelection(from, CharsBefore(start + length) - from);
}

void NameEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    Qt::FocusReason r = e->reason();
    // Only keyboard or program focus selects everything; a mouse click keeps the cursor where the
    // user clicked.
    if (autoSelect_ && r != Qt::MouseFocusReason && r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
        selectAll();
}

void NameEdit::focusOutEvent(QFocusEvent* e)
{
    // The base handler may drop the selection on focus loss. The selection is saved first and set
    // again afterwards, so it stays in place for later reads.
    if (!keepSelection_ || !hasSelectedText()) {
        QLineEdit::focusOutEvent(e);
        return;
    }
    int start = selectionStart();
    int length = selectionLength();
    QLineEdit::focusOutEvent(e);
    setSelection(start, length);
}

} // namespace vt
