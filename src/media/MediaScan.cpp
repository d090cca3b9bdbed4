#include "media/MediaScan.h"

#include "platform/FolderWalk.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/TitleKey.h"
#include "media/AviHeader.h"
#include "media/ContainerSize.h"
#include "media/ContainerSizePool.h"
#include "media/HeaderBatch.h"
#include "media/TitleDetails.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace vt {

namespace {

// The "lost+found" at the top of a file system belongs to fsck and to root
// (mode 0700): a user who cannot read it has no titles there, and passing
// it over keeps the scan of a whole disk complete.
bool UnreadableLostAndFound(int dirFd, const char* name)
{
    if (std::strcmp(name, "lost+found") != 0)
        return false;
    struct stat here {}, up {};
    if (fstat(dirFd, &here) != 0 || fstatat(dirFd, "..", &up, 0) != 0)
        return false;
    const bool top = here.st_dev != up.st_dev || here.st_ino == up.st_ino;
    return top && faccessat(dirFd, name, R_OK | X_OK, AT_EACCESS) != 0 && errno == EACCES;
}

} // namespace

namespace {

bool HasAviName(const char* name, std::size_t len)
{
    if (len < 4)
        return false;
    const char* e = name + len - 4;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return e[0] == '.' && lower(e[1]) == 'a' && lower(e[2]) == 'v' && lower(e[3]) == 'i';
}

constexpr std::string_view kNotInArchive = "-";
constexpr std::string_view kNoResolution = "-";

bool NameLess(const std::string& a, const std::string& b) { return CompareNamesCaseBlind(a, b) < 0; }

// Flag set for the lifetime of the object, also when the work throws.
struct FlagOn {
    explicit FlagOn(bool& f) : flag(f) { flag = true; }
    ~FlagOn() { flag = false; }
    bool& flag;
};

class MediaWalker {
public:
    MediaWalker(MediaState& media, WalkFlags& walk, const FilmArchive& archive, UiServices& ui,
                const MediaScanOptions& options)
        : media_(media), walk_(walk), archive_(archive), ui_(ui), options_(options)
    {
        // With the details, an AVI title's 72 bytes come from their read,
        // which begins beside the walk.
        if (options.readResolution && !options.readDetails)
            headers_.emplace();
        if (options.readDetails)
            details_.emplace();
        onlyAvi_ = options.types.Extensions() == std::vector<std::string>{"avi"};
        // With the details the other containers' sizes come from them: one
        // open of each file, not two.
        if (options.readResolution && !onlyAvi_ && !options.readDetails)
            sizes_.emplace(ContainerSizePool::DefaultWorkers());
        if (options.anyFormat)
            bareNames_.emplace(archive);
    }

    bool Walk(const std::string& path)
    {
        FolderWalkSteps steps{options_.showPath,
                              [this](int dfd, const std::string& p, std::vector<std::string>& sub) {
                                  return ReadFolder(dfd, p, sub);
                              },
                              options_.skipped};
        const bool done = WalkFolders(path, ui_, walk_.StopRequested, steps);
        // The sizes of the other containers, read beside the walk; what a
        // slow disk still owes is waited for with an event turn between
        // the reads, as the walk gives them. Ctrl-C in the CLI ends the
        // wait; the titles not reached keep their "-".
        if (sizes_) {
            auto& table = media_.MediaTitles;
            const auto between = [this] {
                ui_.ProcessEvents();
                return ui_.CancelRequested();
            };
            for (auto& r : sizes_->Finish(between))
                if (r.row < table.size() && table[r.row].Titolo == r.name)
                    table[r.row].Ris = r.size ? ResolutionText(*r.size) : kUnreadableSizeText;
        }
        return done;
    }

    // Waits for the details read beside the walk, and gives them to the
    // titles (TitleDetailsReader::Finish).
    void FinishDetails(const std::function<bool()>& stop)
    {
        if (details_)
            details_->Finish(media_.MediaTitles, ui_, stop);
    }

private:
    struct Found {
        std::string name;
        std::int64_t size = 0;
        std::time_t mtime = 0;
        bool regular = false;
    };

    // Appends the titles of one folder, in name order, and collects its
    // subfolders to enter. Returns the error of an entry that could not be
    // looked at (a title or a folder left out), 0 when all were.
    int ReadFolder(int dirFd, const std::string& path, std::vector<std::string>& subfolders)
    {
        std::vector<Found> titles;
        // Files that may be sidecars, and the films of other types that may
        // own some: looked at only in a folder that has any.
        othersText_.clear();
        othersAt_.clear();
        int failed = 0;
        auto lookAt = [&](int dfd, const char* n, struct stat& st, int flags) {
            if (fstatat(dfd, n, &st, flags) == 0)
                return true;
            if (errno != ENOENT) // not gone meanwhile: something left out
                failed = errno;
            return false;
        };
        const int listing = ForEachFolderEntry(dirFd, [&](int dfd, const char* n, unsigned char type) {
            const bool hidden = n[0] == '.';
            const std::size_t len = std::char_traits<char>::length(n);
            const bool title = onlyAvi_ ? HasAviName(n, len) : options_.types.Matches(std::string_view(n, len));
            bool isDir = type == DT_DIR;
            if (type == DT_UNKNOWN && !hidden && !title) {
                struct stat st {};
                isDir = lookAt(dfd, n, st, AT_SYMLINK_NOFOLLOW) && S_ISDIR(st.st_mode);
            }
            // A folder is never a title, whatever its name: it is entered
            // like any other.
            if (title && type != DT_DIR) {
                // The entry as it is seen: a link by what it shows, a
                // broken link as itself.
                struct stat st {};
                if (fstatat(dfd, n, &st, 0) != 0 && !lookAt(dfd, n, st, AT_SYMLINK_NOFOLLOW))
                    return;
                if (type == DT_UNKNOWN) {
                    struct stat own {};
                    isDir = lookAt(dfd, n, own, AT_SYMLINK_NOFOLLOW) && S_ISDIR(own.st_mode);
                }
                if (!S_ISDIR(st.st_mode))
                    titles.push_back({std::string(n, len),
                                      S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0, st.st_mtime,
                                      S_ISREG(st.st_mode)});
            }
            if (isDir && !hidden && !UnreadableLostAndFound(dfd, n))
                subfolders.emplace_back(n, len);
            else if (!title && !isDir)
                if (const int kind = SidecarOrFilm(std::string_view(n, len)); kind != 0) {
                    othersAt_.push_back({othersText_.size(), len, kind == 2});
                    othersText_.append(n, len);
                }
        });

        std::sort(titles.begin(), titles.end(), [](const Found& a, const Found& b) { return NameLess(a.name, b.name); });
        std::sort(subfolders.begin(), subfolders.end(), NameLess);
        // The frame sizes, read while the folder is open, each file by its
        // name. Ctrl-C in the CLI ends the reads; the titles not reached
        // keep their "-".
        std::vector<HeaderResult> headers;
        // Titles in other containers: their sizes are read by the pool,
        // beside the walk, and filled in when it is over.
        std::vector<std::string> otherTypes;
        std::vector<std::size_t> otherRows;
        if (headers_ && !titles.empty()) {
            std::vector<const char*> names;
            std::vector<FileKind> kinds;
            std::vector<std::size_t> aviAt;
            names.reserve(titles.size());
            kinds.reserve(titles.size());
            for (std::size_t i = 0; i < titles.size(); ++i) {
                const auto& f = titles[i];
                if (!onlyAvi_ && !HasAviName(f.name.data(), f.name.size())) {
                    if (f.regular) {
                        otherTypes.push_back(f.name);
                        otherRows.push_back(media_.MediaTitles.size() + i);
                    }
                    continue;
                }
                aviAt.push_back(i);
                names.push_back(f.name.c_str());
                kinds.push_back(f.regular ? FileKind::Regular : FileKind::Other);
            }
            headers = headers_->Read(dirFd, names, kinds, [this] { return ui_.CancelRequested(); });
            if (aviAt.size() != titles.size()) {
                // Back in the titles' order. Another container that is no
                // regular file (a FIFO, a device) cannot be read: " a.d.".
                std::vector<HeaderResult> all(titles.size());
                for (std::size_t k = 0; k < aviAt.size(); ++k)
                    all[aviAt[k]] = std::move(headers[k]);
                for (std::size_t i = 0; i < titles.size(); ++i)
                    if (!titles[i].regular && !HasAviName(titles[i].name.data(), titles[i].name.size()))
                        all[i].read = true;
                headers = std::move(all);
            }
        }
        // The table grows eight-fold rather than two-fold: capacity never
        // written costs address space but no memory, while every move of
        // the titles into a larger table costs a copy of each and the
        // faults of fresh pages, the largest part of a scan's own work.
        auto& table = media_.MediaTitles;
        if (table.capacity() < table.size() + titles.size())
            table.reserve(std::max({table.size() + titles.size(), 8 * table.capacity(), std::size_t{1024}}));
        const FormatSettings& fs = ItalianFormat();
        for (std::size_t i = 0; i < titles.size(); ++i) {
            Found& f = titles[i];
            const std::int32_t record = bareNames_ ? bareNames_->Find(f.name) : FindFilmByName(archive_, f.name);
            const bool inArchive = record >= 1;
            std::string ris(kNoResolution);
            if (i < headers.size() && headers[i].read)
                ris = headers[i].ok ? ResolutionText(headers[i].header) : kUnreadableSizeText;
            table.push_back({std::move(f.name), MediaSizeText(f.size, fs),
                                          FormatDateTime("dd-mm-yyyy", FromTimeT(f.mtime), fs), path,
                                          inArchive ? std::to_string(record) : std::string(kNotInArchive),
                                          std::move(ris), inArchive, false});
        }
        // Without the details the pool reads the other containers' sizes;
        // with them, those come from the details (ScanMedium).
        if (!otherTypes.empty() && sizes_)
            sizes_->Add(dirFd, otherTypes, otherRows);
        if (details_ && !titles.empty()) {
            std::vector<std::string> names;
            std::vector<std::size_t> rows;
            std::vector<char> wantsSize;
            for (std::size_t row = table.size() - titles.size(); row < table.size(); ++row) {
                names.push_back(table[row].Titolo);
                rows.push_back(row);
                wantsSize.push_back(options_.readResolution && HasAviName(table[row].Titolo.data(), table[row].Titolo.size()));
            }
            details_->Add(path, names, rows, wantsSize);
        }
        if (!othersAt_.empty())
            NoteSidecars(path, table.size() - titles.size(), titles.size());
        if (options_.progress) {
            progress_.folders++;
            progress_.titles += titles.size();
            for (const auto& f : titles)
                progress_.bytes += f.size;
            progress_.folder = path;
            options_.progress(progress_);
        }
        return listing != 0 ? listing : failed;
    }

    // 1 for a name with a sidecar's extension, 2 for a film's of a type
    // not listed, 0 for any other.
    int SidecarOrFilm(std::string_view name) const
    {
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos)
            return 0;
        const std::string_view ext = name.substr(dot);
        return IsFilmExtension(ext, options_.types) ? 2 : options_.sidecars.IsSidecarExtension(ext) ? 1 : 0;
    }

    // The external subtitle languages of the folder's titles (rows `first`
    // and on of the table, `count` of them, in name order) and the
    // folder's orphans.
    void NoteSidecars(const std::string& path, std::size_t first, std::size_t count)
    {
        auto& table = media_.MediaTitles;
        // The films: the titles first, then the other video files.
        films_.clear();
        candidates_.clear();
        for (std::size_t i = first; i < first + count; ++i)
            films_.push_back(table[i].Titolo);
        for (const auto& o : othersAt_)
            (o.film ? films_ : candidates_).push_back(std::string_view(othersText_).substr(o.at, o.len));
        const std::vector<int> owner = MatchSidecars(films_, candidates_, options_.sidecars);
        // The subtitle files of each title, by title and in name order.
        subs_.clear();
        bool orphans = false;
        for (std::size_t c = 0; c < candidates_.size(); ++c) {
            if (owner[c] < 0)
                orphans = true;
            else if (static_cast<std::size_t>(owner[c]) < count &&
                     SidecarTypes::IsSubtitleExtension(candidates_[c].substr(ExtensionStart(candidates_[c]))))
                subs_.emplace_back(static_cast<std::size_t>(owner[c]), candidates_[c]);
        }
        std::sort(subs_.begin(), subs_.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : CompareNamesCaseBlind(a.second, b.second) < 0;
        });
        std::vector<std::string_view> one;
        for (std::size_t k = 0; k < subs_.size();) {
            one.clear();
            const std::size_t title = subs_[k].first;
            for (; k < subs_.size() && subs_[k].first == title; ++k)
                one.push_back(subs_[k].second);
            table[first + title].ExtSubs = ExternalSubtitleLanguages(table[first + title].Titolo, one);
        }
        // Rare: the sorting out of the whole folder, for its orphans.
        if (orphans) {
            std::vector<std::string> names(films_.begin(), films_.end());
            names.insert(names.end(), candidates_.begin(), candidates_.end());
            for (auto& o : OrphansOf(path, SortOutSidecars(names, options_.types, options_.sidecars)))
                media_.Orphans.push_back(std::move(o));
        }
    }

    // Kept from one folder to the next, so that a folder costs no new
    // allocations: the names that may be sidecars, end to end, and where
    // each one is; the films and candidates of NoteSidecars; the subtitle
    // files by title.
    std::string othersText_;
    struct Other {
        std::size_t at, len;
        bool film; // a video file of a type not listed
    };
    std::vector<Other> othersAt_;
    std::vector<std::string_view> films_, candidates_;
    std::vector<std::pair<std::size_t, std::string_view>> subs_;

    MediaState& media_;
    WalkFlags& walk_;
    const FilmArchive& archive_;
    UiServices& ui_;
    const MediaScanOptions& options_;
    std::optional<FolderHeaderReader> headers_; // when the frame sizes are read
    MediaScanProgress progress_;
    bool onlyAvi_ = true;                       // the default types: the walk as it always was
    std::optional<ContainerSizePool> sizes_;    // the other containers' frame sizes
    std::optional<TitleDetailsReader> details_; // every title's details, when they are read
    std::optional<ArchiveBareNameIndex> bareNames_; // "Stesso film in altro formato"
};

} // namespace

std::string MediaPathFor(const std::string& selectedFolder) { return selectedFolder + PathDelim; }

std::string MediaSizeText(std::int64_t bytes, const FormatSettings& fs)
{
    return FloatToStr(static_cast<double>(bytes) / 1000000.0, fs);
}

bool ScanFolder(MediaState& media, WalkFlags& walk, const FilmArchive& archive, const std::string& path,
                UiServices& ui, const MediaScanOptions& options)
{
    MediaWalker walker(media, walk, archive, ui, options);
    return walker.Walk(path);
}

bool ScanMedium(MediaState& media, WalkFlags& walk, const FilmArchive& archive, const std::string& path,
                UiServices& ui, const MediaScanOptions& options)
{
    walk.StopRequested = false;
    media.MediaScanComplete = false;
    // The busy cursor stays on through the resolution pass, which can
    // take a while on a large medium and serves no events.
    BusyCursor busy(ui);
    FlagOn walking(walk.FolderWalkRunning);
    // Every folder left unread is counted, so that the scan is known whole
    // or not (the catalogue stores only a whole one).
    int unread = 0;
    MediaScanOptions counted = options;
    counted.skipped = [&](const std::string& folder, int err) {
        ++unread;
        if (options.skipped)
            options.skipped(folder, err);
    };
    MediaWalker walker(media, walk, archive, ui, counted);
    bool done = walker.Walk(path);
    if (options.readDetails) {
        // A stop (Ctrl-C, or the window's stop through the walk's flag)
        // also ends the reads of the details: the titles not reached are
        // left without them or their frame size, and the scan is not whole.
        const auto stopped = [&] { return ui.CancelRequested() || walk.StopRequested; };
        if (!stopped())
            walker.FinishDetails(stopped);
        if (!stopped()) // any title left, and the two-part films
            ReadTitleDetails(media.MediaTitles, ui, 0, options.readResolution);
        else
            RelateTitleParts(media.MediaTitles);
        if (stopped())
            done = false;
        if (options.readResolution)
            for (auto& t : media.MediaTitles) {
                // Only the titles the AVI sizes left: the others.
                if (t.Ris != "-" || !t.Details)
                    continue;
                FrameSize size;
                if (t.Details->width > 0 && t.Details->height > 0)
                    t.Ris = ResolutionText(FrameSize{t.Details->width, t.Details->height});
                else // a size the headers do not say (MPEG-4 in MOV, a broadcast)
                    t.Ris = ReadContainerFrameSizeAt(AT_FDCWD, MediaTitleFile(t).c_str(), size) ? ResolutionText(size)
                                                                                                : kUnreadableSizeText;
            }
    }
    media.MediaScanComplete = done && unread == 0;
    return done;
}

bool StartMediaScan(MediaState& state, WalkFlags& walk, const FilmArchive& archive, UiServices& ui,
                    const MediaScanOptions& options)
{
    if (state.MediaPath.empty()) {
        ui.ShowError(kNoMediumText);
        return false;
    }
    // A second walk started from an event turn of a running one would
    // empty the table the first is still filling.
    if (state.MediaScanRunning || walk.FolderWalkRunning) {
        ui.Beep();
        return false;
    }
    state.MediaTitles.clear();
    state.Orphans.clear();
    state.FromCatalog = {};
    state.MediaScanRunning = true;
    try {
        ScanMedium(state, walk, archive, state.MediaPath, ui, options);
    } catch (...) {
        state.MediaScanRunning = false;
        throw;
    }
    return true;
}

void FinishMediaScan(MediaState& state) { state.MediaScanRunning = false; }

void RequestMediaScanStop(const MediaState& state, WalkFlags& walk)
{
    if (state.MediaScanRunning)
        walk.StopRequested = true;
}

std::string ScanEndText(std::size_t titles, int unreadFolders, bool stopped)
{
    std::string text = (stopped ? "Scansione fermata: " : "Scansione finita: ") + std::to_string(titles) +
                       (titles == 1 ? " titolo" : " titoli");
    if (unreadFolders > 0)
        text += ", " + std::to_string(unreadFolders) + (unreadFolders == 1 ? " cartella non letta" : " cartelle non lette");
    return text;
}

} // namespace vt
