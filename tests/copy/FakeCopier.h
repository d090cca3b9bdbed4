#pragma once
// A copier that copies nothing: it records each request and answers with
// the outcome prepared for it (a plain success when none is).
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "copy/ShellCopy.h"

namespace vt::copytest {

class FakeCopier : public FileCopier {
public:
    struct Call {
        std::vector<std::string> sources;
        std::string destFolder;
        bool showProgress;
        bool skipExisting;
        vt::JobPlace place; // as the request stood (its callback too)
    };
    std::vector<Call> calls;
    std::deque<CopyOutcome> outcomes;
    std::function<void()> onCopy; // e.g. lets a fake clock run
    // The bytes of a source, for the count of a success: one file of that
    // size written (what a real copier reports).
    std::function<std::int64_t(const std::string&)> bytesOf;

    CopyOutcome Copy(const std::vector<std::string>& sources, const std::string& destFolder,
                     const CopyRequest& request) override
    {
        calls.push_back({sources, destFolder, request.showProgress, request.skipExisting,
                         request.place ? *request.place : vt::JobPlace{}});
        if (onCopy)
            onCopy();
        CopyOutcome o;
        if (!outcomes.empty()) {
            o = outcomes.front();
            outcomes.pop_front();
        }
        if (!o.failed && (o.complete || !o.aborted) && o.copiedFiles == 0 && o.skipped.empty()) {
            o.copiedFiles = 1;
            o.copiedBytes = bytesOf ? bytesOf(sources.front()) : 0;
        }
        return o;
    }
};

} // namespace vt::copytest
