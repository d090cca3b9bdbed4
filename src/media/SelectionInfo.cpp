#include "media/SelectionInfo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "archive/TitleKey.h"
#include "media/AviHeader.h"
#include "media/ContainerSize.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/FolderWalk.h"
#include "platform/Text.h"
#include "platform/ListRow.h"
#include "platform/Regional.h"
#include "platform/Text.h"

namespace vt {

std::string AviInfoText(MediaState& state, const std::string& folder, const std::string& caption,
                        const VideoTypes& types)
{
    const std::string path = folder + PathDelim + caption;
    const std::string ext = FileExtOf(path);
    if (!types.MatchesExtension(ext))
        return kNotAviText;
    const std::string key = SmartTitleKey(caption);
    if (UpperAscii(ext) == ".AVI") {
        ReadAviHeader(path, state.AviHeader);
        return key + " : W = " + std::to_string(state.AviHeader.Width()) +
               "  H = " + std::to_string(state.AviHeader.Height());
    }
    const int fd = OpenAnyLength(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        ThrowSystemError(errno, path);
    Fd closer(fd);
    FrameSize size;
    if (!ReadContainerFrameSize(fd, caption, size))
        return key + " :" + kUnreadableSizeText;
    return key + " : W = " + std::to_string(size.width) + "  H = " + std::to_string(size.height);
}

SelectionInfo ComputeSelectionInfo(MediaState& state, const ShellRows& rows, const std::string& itemCaption,
                                   bool selected, const FormatSettings& fs, const VideoTypes& types)
{
    SelectionInfo info;
    if (!selected) {
        info.sbRenEnabled = false;
        info.previewEnabled = false;
        return info;
    }
    // A list that shows no folder of the file system has no files to find:
    // its rows are counted with no size (and "/" + caption must not reach
    // the root folder by chance).
    const std::string folder = rows.FolderPath();
    int n = 0;
    int last = -1;
    std::int64_t total = 0;
    // Each selected row is looked up from the folder's descriptor: a
    // select-all of 200,000 files then resolves one name per row, not a
    // whole path.
    const int dirfd = folder.empty() ? -1 : open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    Fd closeFolder(dirfd);
    for (int i = 0; i < rows.RowCount(); ++i) {
        if (!rows.Selected(i))
            continue;
        ++n;
        last = i;
        if (folder.empty())
            continue;
        const std::string caption = rows.Caption(i);
        const std::string path = dirfd >= 0 ? caption : folder + PathDelim + caption;
        const int at = dirfd >= 0 ? dirfd : AT_FDCWD;
        struct stat st {};
        if ((fstatat(at, path.c_str(), &st, 0) == 0 || fstatat(at, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) &&
            S_ISREG(st.st_mode))
            total += static_cast<std::int64_t>(st.st_size);
    }
    // Label4 shows the last selected row in list order: only its header is
    // read. Reading every selected row's header on every change made a
    // select-all of a large folder cost minutes.
    if (last >= 0) {
        const std::string caption = rows.Caption(last);
        try {
            if (folder.empty() && types.MatchesExtension(FileExtOf(caption)))
                throw PlatformError("File not found: " + caption);
            info.label4 = AviInfoText(state, folder, caption, types);
        } catch (const PlatformError& e) {
            info.error = e.what();
            return info;
        }
    }
    info.lbNumSel = std::to_string(n);
    info.lbDimSel = FormatSize(total, fs);
    info.sbRenEnabled = n == 1;
    const std::string ext = LowerAscii(FileExtOf(itemCaption));
    if (ext == ".avi" || ext == ".wmv" || ext == ".mpg" || types.MatchesExtension(ext))
        info.previewEnabled = n == 1;
    return info;
}

SelectionInfo NoSelectionInfo()
{
    SelectionInfo s;
    s.label4 = "Path...";
    s.lbNumSel = "0";
    s.lbDimSel = "0  B"; // as at start: the bar never goes blank
    s.sbRenEnabled = false;
    s.previewEnabled = false;
    return s;
}

} // namespace vt
