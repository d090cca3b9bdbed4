#include "selection/CopyList.h"

#include "platform/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DateTime.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "selection/Volumes.h"

namespace vt {

namespace {

// Calls the sink with "Path..." when it goes out of scope, so Label4 is
// reset also when the walk ends by an exception.
class IdlePathOnExit {
public:
    explicit IdlePathOnExit(const WalkPathSink& sink) : sink_(sink) {}
    ~IdlePathOnExit()
    {
        if (sink_)
            sink_(kIdlePathText);
    }
    IdlePathOnExit(const IdlePathOnExit&) = delete;
    IdlePathOnExit& operator=(const IdlePathOnExit&) = delete;

private:
    const WalkPathSink& sink_;
};

class FolderWalker {
public:
    FolderWalker(WalkFlags& walk, UiServices& ui, const WalkPathSink& show, const SkippedFolderSink& skipped)
        : walk_(walk), ui_(ui), show_(show), skipped_(skipped)
    {
    }

    // `path` ends in "/". The folder the user picked may be reached through
    // a link (the shell list shows a link to a folder as a folder); below
    // it, links to folders are never entered.
    bool Walk(const std::string& path)
    {
        FolderWalkSteps steps{show_,
                              [this](int dfd, const std::string&, std::vector<std::string>& sub) {
                                  return ReadFolder(dfd, sub);
                              },
                              skipped_};
        return WalkFolders(path, ui_, walk_.StopRequested, steps);
    }

    std::int64_t bytes = 0;

private:
    // Adds the bytes of the files of one folder and collects the subfolders
    // to enter. Returns the error of an entry that could not be looked at
    // (its bytes are missing from the total), 0 when all were.
    int ReadFolder(int dirFd, std::vector<std::string>& subfolders)
    {
        int failed = 0;
        const int listing = ForEachFolderEntry(dirFd, [&](int dfd, const char* n, unsigned char type) {
            const bool hidden = n[0] == '.';
            if (type == DT_DIR) {
                if (!hidden)
                    subfolders.emplace_back(n);
                return;
            }
            struct stat st {};
            if (fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) // not gone meanwhile: a file left uncounted
                    failed = errno;
                return;
            }
            if (S_ISDIR(st.st_mode)) {
                if (!hidden)
                    subfolders.emplace_back(n);
            } else if (S_ISREG(st.st_mode)) {
                bytes += static_cast<std::int64_t>(st.st_size);
            } else if (S_ISLNK(st.st_mode)) {
                // A link to a file counts as the file it shows; a link to a
                // folder counts 0 and is not entered; a broken link is 0.
                struct stat target {};
                if (fstatat(dfd, n, &target, 0) == 0 && S_ISREG(target.st_mode))
                    bytes += static_cast<std::int64_t>(target.st_size);
            }
        });
        std::sort(subfolders.begin(), subfolders.end(),
                  [](const std::string& a, const std::string& b) { return CompareNamesCaseBlind(a, b) < 0; });
        return listing != 0 ? listing : failed;
    }

    WalkFlags& walk_;
    UiServices& ui_;
    const WalkPathSink& show_;
    const SkippedFolderSink& skipped_;
};

// The entry as the shell list shows it: a link by what it points to, a
// broken link as itself. False when there is nothing of that name.
bool StatEntry(const std::string& path, struct stat& st)
{
    return stat(path.c_str(), &st) == 0 || lstat(path.c_str(), &st) == 0;
}

std::string FolderPathOf(const std::string& path)
{
    return !path.empty() && path.back() == PathDelim ? path : path + PathDelim;
}

} // namespace


int FindFileItem(const SelectionState& state, const std::string& name, int kind, bool verifyInFile)
{
    if (!verifyInFile)
        return -1;
    for (int i = 0; i < state.FileCount; ++i) {
        const auto& e = state.FileItems[static_cast<std::size_t>(i)];
        int k = e.IsFolder != 0 ? 1 : 0;
        if (e.Name == name && k == kind)
            return i;
    }
    return -1;
}

bool GetFolderSize(SelectionState& state, WalkFlags& walk, const std::string& path, UiServices& ui, const WalkPathSink& showPath,
                   const SkippedFolderSink& skipped)
{
    walk.StopRequested = false;
    state.FolderBytes = 0;
    BusyCursor busy(ui);
    IdlePathOnExit idle(showPath);
    FolderWalker walker(walk, ui, showPath, skipped);
    bool done = walker.Walk(FolderPathOf(path));
    state.FolderBytes = walker.bytes;
    return done;
}

MeasuredEntry MeasureEntry(SelectionState& state, WalkFlags& walk, const std::string& path, UiServices& ui, const WalkPathSink& showPath,
                           const SkippedFolderSink& skipped)
{
    MeasuredEntry m;
    struct stat st {};
    if (!StatEntry(path, st))
        return m;
    m.found = true;
    m.isFolder = S_ISDIR(st.st_mode);
    m.date = FromTimeT(st.st_mtime);
    if (m.isFolder) {
        m.walkCompleted = GetFolderSize(state, walk, FolderPathOf(path), ui, showPath, skipped);
        m.size = state.FolderBytes;
    } else {
        m.size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
    }
    return m;
}

bool AddSelectedFiles(SelectionState& state, WalkFlags& walk, const ShellRows& rows, UiServices& ui, const AddFilesOptions& options)
{
    // The walk hands the event loop a turn per folder; a second press of
    // the button in one of those turns would add to the table while the
    // first one is still filling it.
    if (walk.FolderWalkRunning) {
        ui.Beep();
        return false;
    }
    walk.FolderWalkRunning = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{walk.FolderWalkRunning};

    // Read the rows once: during a walk the user may browse to another
    // folder, and the later rows must still come from this one.
    const std::string folder = rows.FolderPath();
    std::vector<std::string> captions;
    for (int i = 0; i < rows.RowCount(); ++i)
        if (rows.Selected(i))
            captions.push_back(rows.Caption(i));

    // The folder's sidecars, sorted out once when the first film needs
    // them; the names a film brought are not added again on their own.
    std::optional<FolderSidecars> sidecars;
    std::set<std::string> brought;
    for (const auto& caption : captions) {
        if (walk.Closing)
            break; // the window is gone: the rest is not walked
        if (brought.count(caption))
            continue;
        const std::string path = folder + PathDelim + caption;
        struct stat st {};
        if (!StatEntry(path, st))
            continue;
        const bool isFolder = S_ISDIR(st.st_mode);
        if (FindFileItem(state, caption, isFolder ? 1 : 0, options.verifyInFile) >= 0) {
            ui.Beep();
            continue;
        }
        FileItem item;
        item.Name = caption;
        item.Folder = folder;
        item.Ext = FileExtOf(caption);
        item.IsFolder = isFolder ? kFolderAttr : 0;
        MeasuredEntry m = MeasureEntry(state, walk, path, ui, options.showPath);
        if (walk.Closing)
            break;
        if (!m.found) // gone between the two looks
            continue;
        item.Date = m.date;
        item.Size = m.size;
        // The entry goes after whatever the table holds now: a removal or a
        // clear in one of the walk's event turns has changed FileCount.
        state.AddFileItem(std::move(item));
        if (!options.withSidecars || isFolder || !options.videoTypes.Matches(caption))
            continue;
        if (!sidecars) {
            std::vector<std::string> names;
            try {
                for (auto& e : ListFolder(folder, ListDetail::NamesAndKinds))
                    if (!e.isFolder)
                        names.push_back(std::move(e.name));
            } catch (const PlatformError&) {
                // An unreadable folder: the film goes alone.
            }
            sidecars = SortOutSidecars(names, options.videoTypes, options.sidecarTypes);
        }
        for (const auto& name : sidecars->Of(caption)) {
            brought.insert(name);
            struct stat sst {};
            if (FindFileItem(state, name, 0, options.verifyInFile) >= 0 ||
                !StatEntry(folder + PathDelim + name, sst) || S_ISDIR(sst.st_mode))
                continue;
            FileItem side;
            side.Name = name;
            side.Folder = folder;
            side.Ext = FileExtOf(name);
            side.Size = S_ISREG(sst.st_mode) ? static_cast<std::int64_t>(sst.st_size) : 0;
            side.Date = FromTimeT(sst.st_mtime);
            side.IsSidecar = true;
            state.AddFileItem(std::move(side));
        }
    }
    if (walk.Closing)
        return false;
    if (state.FileCount == 0) {
        ui.Beep();
        return false;
    }
    return true;
}

void RemoveSelected(SelectionState& state, const std::vector<int>& selectedRows)
{
    RemoveTableRows(state.FileItems, state.FileCount, selectedRows);
}

void ClearList(SelectionState& state)
{
    ClearTable(state.FileItems, state.FileCount);
    state.TotalBytes = 0;
}

FileListView BuildFileListView(SelectionState& state, const FormatSettings& fs)
{
    FileListView v;
    state.TotalBytes = 0;
    for (int i = 0; i < state.FileCount; ++i) {
        const auto& e = state.FileItems[static_cast<std::size_t>(i)];
        const int image = e.IsFolder != 0 ? kImageFolder : kImageFile;
        const std::string caption = e.IsSidecar ? kSidecarIndent + e.Name : e.Name;
        v.listaNomi.push_back({caption, {}, image, -1});
        v.listaSorg.push_back({caption, {FormatSize(e.Size, fs), DateToStr(e.Date, fs)}, image, kStateWaiting});
        state.TotalBytes += e.Size;
    }
    v.selectFirstRow = state.FileCount > 0;
    v.lbNum = v.nfdc = std::to_string(state.FileCount);
    v.lbDim = v.mbdc = FormatSize(state.TotalBytes, fs);
    return v;
}

std::string FreeSpaceText(const std::string& folder, const FormatSettings& fs)
{
    return FormatSize(FreeBytesOf(folder), fs);
}

} // namespace vt
