#pragma once
// The first step of a copy: what goes where. The sources of a request are
// walked once, before any byte moves, into the list of items to make at the
// destination (folders before their content), with the bytes and files of
// the whole request; the destination's part of the job's plan leaves out
// what the disk refuses and renames what it takes only under a look-alike
// name. Internal to the copier.
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vt {

struct DestPlan;

enum class Kind { Folder, File, Link };

struct Item {
    Kind kind = Kind::File;
    std::string src, dst;
    struct stat st {};
    std::string linkText; // Link only
    bool renamed = false; // under a look-alike name: it never replaces anything
};

// Everything the sources hold, folders before their content. Measuring the
// whole request first gives the progress window its total, and a copy into
// a folder below the source cannot chase its own new entries. What cannot
// be copied is noted and left out; the rest is planned as usual.
class Planner {
public:
    explicit Planner(const DestPlan* plan) : plan_(plan) {}

    std::vector<Item> items;
    std::vector<std::string> failures;
    std::int64_t totalBytes = 0;
    int fileCount = 0;
    int leftOut = 0;
    // Refuse a folder copied into itself; off for the walk that only lists
    // what a shared reader reads.
    bool checkDest = true;

    void AddSource(std::string src, const std::string& destFolder);

private:
    // Applies the plan to one source: false when it is left out; a
    // look-alike name replaces the last part of `dst`.
    bool Route(const std::string& src, std::string& dst);
    void Push(Item item);
    void AddFile(const std::string& src, const std::string& dst, const struct stat& st);
    void AddLink(const std::string& src, const std::string& dst, const struct stat& st);
    void AddTree(const std::string& src, const std::string& dst, const struct stat& st);

    const DestPlan* plan_;
    bool renamedNext_ = false;
};

} // namespace vt
