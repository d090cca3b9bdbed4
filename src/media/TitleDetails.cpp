#include "media/TitleDetails.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "media/ContainerSizePool.h"
#include "platform/Text.h"

namespace vt {

std::size_t ReadTitleDetails(std::vector<TMediaTitle>& titles, UiServices& ui, unsigned workers)
{
    std::vector<std::size_t> rows;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (!titles[i].Details) {
            rows.push_back(i);
            files.push_back(MediaTitleFile(titles[i]));
        }
    std::vector<std::shared_ptr<const MediaDetails>> got(rows.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = 0;
    // Each worker takes the next file until none is left; the results go
    // to slots of their own, so the workers share only the counter.
    auto work = [&] {
        for (;;) {
            const std::size_t k = next.fetch_add(1);
            if (k >= files.size() || stop.load())
                break;
            got[k] = std::make_shared<const MediaDetails>(ReadMediaDetailsAt(AT_FDCWD, files[k].c_str()));
        }
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        ended.notify_all();
    };
    if (workers == 0)
        workers = ContainerSizePool::DefaultWorkers();
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, files.size()));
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
    // goes to the title of its file, wherever it is now.
    std::unordered_map<std::string, std::size_t> rowOf;
    for (std::size_t i = 0; i < titles.size(); ++i)
        rowOf.emplace(MediaTitleFile(titles[i]), i);
    std::size_t read = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto it = rowOf.find(files[k]);
        if (got[k] && it != rowOf.end() && !titles[it->second].Details) {
            titles[it->second].Details = std::move(got[k]);
            ++read;
        }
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
