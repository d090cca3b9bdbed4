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

std::size_t ReadTitleDetails(std::vector<TMediaTitle>& titles, UiServices& ui, unsigned workers, bool aviFrameSizes)
{
    // The titles without details, by folder: the scan lists a folder's
    // titles together, and a file opened from its folder costs the kernel
    // one name to look up, not the whole path (a good part of a title's
    // cost once the header is read in one small read).
    std::vector<std::size_t> rows;
    std::vector<std::string> names;        // of rows[k]
    std::vector<char> wantsSize;           // of rows[k]: the AVI frame size too
    std::vector<std::string> folders;      // Path of each group
    std::vector<std::size_t> groupStart{}; // first k of each group, and rows.size() at the end
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (!titles[i].Details) {
            if (folders.empty() || folders.back() != titles[i].Path) {
                folders.push_back(titles[i].Path);
                groupStart.push_back(rows.size());
            }
            rows.push_back(i);
            names.push_back(titles[i].Titolo);
            wantsSize.push_back(aviFrameSizes && titles[i].Ris == "-" && IsAviName(titles[i].Titolo));
        }
    groupStart.push_back(rows.size());
    std::vector<std::shared_ptr<const MediaDetails>> got(rows.size());
    std::vector<std::string> sizes(rows.size()); // the frame sizes read, "" where none was
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = 0;
    // Each worker takes the next folder until none is left; the results
    // go to slots of their own, so the workers share only the counter.
    auto work = [&] {
        for (;;) {
            const std::size_t g = next.fetch_add(1);
            if (g >= folders.size() || stop.load())
                break;
            const int dir = open(folders[g].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (std::size_t k = groupStart[g]; k < groupStart[g + 1] && !stop.load(); ++k) {
                AviHeaderRead header;
                AviHeaderRead* h = wantsSize[k] ? &header : nullptr;
                const MediaDetails d = dir >= 0 ? ReadMediaDetailsAt(dir, names[k].c_str(), h)
                                                : ReadMediaDetailsAt(AT_FDCWD, (folders[g] + PathDelim + names[k]).c_str(), h);
                got[k] = std::make_shared<const MediaDetails>(d);
                if (h)
                    sizes[k] = header.ok ? ResolutionText(header.header) : kUnreadableSizeText;
            }
            if (dir >= 0)
                close(dir);
        }
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        ended.notify_all();
    };
    if (workers == 0)
        workers = ContainerSizePool::DefaultWorkers();
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, folders.size()));
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        try {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++running;
            }
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            break; // the threads there are, or the calling thread, do the reads
        }
    }
    if (threads.empty()) {
        std::lock_guard<std::mutex> lock(mutex);
        ++running;
    }
    if (threads.empty())
        work();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (ended.wait_for(lock, std::chrono::milliseconds(40), [&] { return running == 0; }))
                break;
        }
        ui.ProcessEvents();
        if (ui.CancelRequested())
            stop = true;
    }
    for (auto& t : threads)
        t.join();
    // An event turn may have sorted the table or taken a row out (the list
    // window is open while its columns' details are read): each result
    // goes to the title of its file, wherever it is now. Most often the
    // table is as it was, and each goes to its own row.
    bool moved = false;
    for (std::size_t g = 0; g + 1 < groupStart.size() && !moved; ++g)
        for (std::size_t k = groupStart[g]; k < groupStart[g + 1] && !moved; ++k)
            moved = rows[k] >= titles.size() || titles[rows[k]].Path != folders[g] || titles[rows[k]].Titolo != names[k];
    std::unordered_map<std::string, std::size_t> rowOf;
    if (moved)
        for (std::size_t i = 0; i < titles.size(); ++i)
            rowOf.emplace(MediaTitleFile(titles[i]), i);
    std::size_t read = 0;
    for (std::size_t g = 0; g + 1 < groupStart.size(); ++g)
        for (std::size_t k = groupStart[g]; k < groupStart[g + 1]; ++k) {
            if (!got[k])
                continue;
            std::size_t row = rows[k];
            if (moved) {
                const auto it = rowOf.find(folders[g] + PathDelim + names[k]);
                if (it == rowOf.end())
                    continue;
                row = it->second;
            }
            if (!titles[row].Details) {
                titles[row].Details = std::move(got[k]);
                ++read;
            }
            if (!sizes[k].empty() && titles[row].Ris == "-")
                titles[row].Ris = std::move(sizes[k]);
        }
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
