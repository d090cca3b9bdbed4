#include "media/TitleDetails.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "media/ContainerSizePool.h"
#include "media/VideoTypes.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace vt {

namespace {

// Titles a worker reads in one go: a folder's, or a part of a large one,
// so that a disk of a few folders of hundreds of films keeps every worker
// busy too.
constexpr std::size_t kChunkTitles = 32;

} // namespace

struct TitleDetailsReader::Chunk {
    std::string folder;
    std::vector<std::string> names;
    std::vector<std::size_t> rows;
    std::vector<char> wantsSize;
    std::vector<std::shared_ptr<const MediaDetails>> got; // filled by the worker that takes it
    std::vector<std::string> sizes;                       // "" where none was read
};

TitleDetailsReader::TitleDetailsReader(unsigned workers)
{
    if (workers == 0)
        workers = ContainerSizePool::DefaultWorkers();
    for (unsigned w = 0; w < workers; ++w) {
        try {
            threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break; // the threads there are, or Finish on the calling thread, do the reads
        }
    }
}

TitleDetailsReader::~TitleDetailsReader()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        closing_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void TitleDetailsReader::Add(const std::string& folder, const std::vector<std::string>& names,
                             const std::vector<std::size_t>& rows, const std::vector<char>& wantsSize)
{
    for (std::size_t from = 0; from < names.size(); from += kChunkTitles) {
        const std::size_t to = std::min(names.size(), from + kChunkTitles);
        Chunk c;
        c.folder = folder;
        c.names.assign(names.begin() + static_cast<std::ptrdiff_t>(from), names.begin() + static_cast<std::ptrdiff_t>(to));
        c.rows.assign(rows.begin() + static_cast<std::ptrdiff_t>(from), rows.begin() + static_cast<std::ptrdiff_t>(to));
        c.wantsSize.assign(wantsSize.begin() + static_cast<std::ptrdiff_t>(from),
                           wantsSize.begin() + static_cast<std::ptrdiff_t>(to));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            chunks_.push_back(std::move(c)); // a deque: the chunks being read stay where they are
        }
        wake_.notify_one();
    }
}

void TitleDetailsReader::Read(Chunk& c)
{
    // Each file opened from its folder: the kernel looks up one name, not
    // the whole path (a good part of a title's cost once the header is
    // read in one small read).
    const int dir = open(c.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    c.got.resize(c.names.size());
    c.sizes.resize(c.names.size());
    for (std::size_t k = 0; k < c.names.size() && !stop_.load(); ++k) {
        AviHeaderRead header;
        AviHeaderRead* h = c.wantsSize[k] ? &header : nullptr;
        const MediaDetails d = dir >= 0 ? ReadMediaDetailsAt(dir, c.names[k].c_str(), h)
                                        : ReadMediaDetailsAt(AT_FDCWD, (c.folder + PathDelim + c.names[k]).c_str(), h);
        c.got[k] = std::make_shared<const MediaDetails>(d);
        if (h)
            c.sizes[k] = header.ok ? ResolutionText(header.header) : kUnreadableSizeText;
    }
    if (dir >= 0)
        close(dir);
}

bool TitleDetailsReader::RunOne(std::unique_lock<std::mutex>& lock)
{
    if (next_ >= chunks_.size() || stop_.load())
        return false;
    Chunk& c = chunks_[next_++];
    ++running_;
    lock.unlock();
    Read(c);
    lock.lock();
    --running_;
    done_.notify_all();
    return true;
}

void TitleDetailsReader::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return closing_ || (!stop_.load() && next_ < chunks_.size()); });
        if (!RunOne(lock) && closing_)
            return;
    }
}

std::size_t TitleDetailsReader::Finish(std::vector<TMediaTitle>& titles, UiServices& ui,
                                      const std::function<bool()>& stop)
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (threads_.empty()) // no worker to be had: read here, with event turns
            while (RunOne(lock)) {
                lock.unlock();
                ui.ProcessEvents();
                if (ui.CancelRequested() || (stop && stop()))
                    stop_ = true;
                lock.lock();
            }
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (done_.wait_for(lock, std::chrono::milliseconds(40),
                               [&] { return running_ == 0 && (stop_.load() || next_ >= chunks_.size()); }))
                break;
        }
        ui.ProcessEvents();
        if (ui.CancelRequested() || (stop && stop()))
            stop_ = true;
    }
    // An event turn may have sorted the table or taken a row out (the list
    // window is open while its columns' details are read): each result
    // goes to the title of its file, wherever it is now. Most often the
    // table is as it was, and each goes to its own row.
    bool moved = false;
    for (std::size_t g = 0; g < chunks_.size() && !moved; ++g)
        for (std::size_t k = 0; k < chunks_[g].rows.size() && !moved; ++k)
            moved = chunks_[g].rows[k] >= titles.size() || titles[chunks_[g].rows[k]].Path != chunks_[g].folder ||
                    titles[chunks_[g].rows[k]].Titolo != chunks_[g].names[k];
    std::unordered_map<std::string, std::size_t> rowOf;
    if (moved)
        for (std::size_t i = 0; i < titles.size(); ++i)
            rowOf.emplace(MediaTitleFile(titles[i]), i);
    std::size_t read = 0;
    for (Chunk& c : chunks_)
        for (std::size_t k = 0; k < c.got.size(); ++k) {
            if (!c.got[k])
                continue;
            std::size_t row = c.rows[k];
            if (moved) {
                const auto it = rowOf.find(c.folder + PathDelim + c.names[k]);
                if (it == rowOf.end())
                    continue;
                row = it->second;
            }
            if (!titles[row].Details) {
                titles[row].Details = std::move(c.got[k]);
                ++read;
            }
            if (!c.sizes[k].empty() && titles[row].Ris == "-")
                titles[row].Ris = std::move(c.sizes[k]);
        }
    std::lock_guard<std::mutex> lock(mutex_);
    chunks_.clear();
    next_ = 0;
    return read;
}

std::size_t ReadTitleDetails(std::vector<TMediaTitle>& titles, UiServices& ui, unsigned workers, bool aviFrameSizes)
{
    // The titles without details, by folder: the scan lists a folder's
    // titles together.
    std::vector<std::string> names;
    std::vector<std::size_t> rows;
    std::vector<char> wantsSize;
    std::size_t toRead = 0;
    for (const auto& t : titles)
        toRead += !t.Details;
    if (toRead == 0) {
        RelateTitleParts(titles);
        return 0;
    }
    // No more threads than chunks to read.
    if (workers == 0)
        workers = ContainerSizePool::DefaultWorkers();
    TitleDetailsReader reader(static_cast<unsigned>(std::min<std::size_t>(workers, (toRead + kChunkTitles - 1) / kChunkTitles)));
    for (std::size_t i = 0; i <= titles.size(); ++i) {
        if (!names.empty() && (i == titles.size() || titles[i].Path != titles[rows.back()].Path)) {
            reader.Add(titles[rows.back()].Path, names, rows, wantsSize);
            names.clear();
            rows.clear();
            wantsSize.clear();
        }
        if (i < titles.size() && !titles[i].Details) {
            names.push_back(titles[i].Titolo);
            rows.push_back(i);
            wantsSize.push_back(aviFrameSizes && titles[i].Ris == "-" && IsAviName(titles[i].Titolo));
        }
    }
    const std::size_t read = reader.Finish(titles, ui);
    RelateTitleParts(titles);
    return read;
}

void RelateTitleParts(std::vector<TMediaTitle>& titles)
{
    // Second parts by folder and upper-cased name, the first of each kept.
    std::unordered_map<std::string, std::size_t> second;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        titles[i].PartsDuration = -1;
        std::string u = UpperAscii(titles[i].Titolo);
        if (u.find("CD2") != std::string::npos)
            second.emplace(titles[i].Path + '\0' + u, i);
    }
    if (second.empty())
        return;
    const auto known = [](const TMediaTitle& t) { return t.Details && t.Details->read && t.Details->duration >= 0; };
    for (auto& t : titles) {
        std::string u = UpperAscii(t.Titolo);
        const auto p = u.find("CD1");
        if (p == std::string::npos || !known(t))
            continue;
        u[p + 2] = '2';
        const auto it = second.find(t.Path + '\0' + u);
        if (it != second.end() && known(titles[it->second]))
            t.PartsDuration = t.Details->duration + titles[it->second].Details->duration;
    }
}

} // namespace vt
