/*
 * Plans a copy: each source becomes Items (folders, files, links) in a depth-first walk with
 * entries sorted by name, while unreadable or unsupported entries become failure texts. Route asks
 * the optional plan whether to leave a path out (counting leftOut) or give it a new name, and Push
 * stamps that rename on the next item, so Route has to precede each Push.
 */
#include "copy/CopyItems.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

#include "copy/CopyErrors.h"
#include "copy/CopyPlan.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace vt {

namespace {

// The real path of a folder, or empty.
std::string RealPath(const std::string& path)
{
    // With a null buffer realpath allocates its result, which is freed after copying; a path it
    // cannot resolve gives an empty string.
    char* p = realpath(path.c_str(), nullptr);
    if (!p)
        return {};
    std::string s(p);
    std::free(p);
    return s;
}

} // namespace

void Planner::AddSource(std::string src, const std::string& destFolder)
{
    // Trailing delimiters are stripped so NameOf finds the last component: "/a/b//" becomes
    // "/a/b". A lone "/" stays and gives an empty name, which is refused below.
    while (src.size() > 1 && src.back() == PathDelim)
        src.pop_back();
    const std::string name = NameOf(src);
    std::string dst = (destFolder == "/" ? std::string() : destFolder) + PathDelim + name;
    if (name.empty() || name == "." || name == "..") {
        failures.push_back("Impossibile copiare " + src + ": indicare il file o la cartella per nome");
        return;
    }
    if (!Route(src, dst))
        return;
    struct stat st {};
    // stat follows links. If it fails but lstat finds a link, the source is a dangling link and is
    // copied as a link.
    if (stat(src.c_str(), &st) != 0) {
        int err = errno;
        if (lstat(src.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            AddLink(src, dst, st);
            return;
        }
        failures.push_back(CopyText(src, dst, SystemErrorText(err)));
        return;
    }
    if (S_ISDIR(st.st_mode) && !checkDest) {
        AddTree(src, dst, st);
    } else if (S_ISDIR(st.st_mode)) {
        // A folder copied into itself or below itself would hold a new
        // copy of itself at every run (and chase its own entries).
        const std::string real = RealPath(src), dest = RealPath(destFolder);
        // The resolved source gets a trailing delimiter, so "/a/bc" is not taken as inside "/a/b";
        // a root source contains every destination.
        if (!real.empty() && !dest.empty() &&
            (dest == real || dest.starts_with(real == "/" ? real : real + PathDelim))) {
            failures.push_back("Impossibile copiare " + src + " in " + destFolder +
                               ": la destinazione è dentro la cartella da copiare");
            return;
        }
        if (!real.empty() && RealPath(dst) == real) {
            failures.push_back(CopyText(src, dst, "origine e destinazione sono la stessa cartella"));
            return;
        }
        AddTree(src, dst, st);
    } else if (S_ISREG(st.st_mode)) {
        AddFile(src, dst, st);
    } else {
        failures.push_back(CopyText(src, dst, "non è un file né una cartella"));
    }
}

bool Planner::Route(const std::string& src, std::string& dst)
{
    // Cleared first, so a refused path leaves no rename for the next Push.
    renamedNext_ = false;
    if (!plan_)
        return true;
    if (plan_->Refused(src)) {
        ++leftOut;
        return false;
    }
    if (const std::string* n = plan_->NewName(src)) {
        dst = FolderOf(dst) + PathDelim + *n;
        renamedNext_ = true;
    }
    return true;
}

void Planner::Push(Item item)
{
    item.renamed = renamedNext_;
    renamedNext_ = false;
    items.push_back(std::move(item));
}

void Planner::AddFile(const std::string& src, const std::string& dst, const struct stat& st)
{
    Push({Kind::File, src, dst, st, {}});
    totalBytes += static_cast<std::int64_t>(st.st_size);
    ++fileCount;
}

void Planner::AddLink(const std::string& src, const std::string& dst, const struct stat& st)
{
    // The buffer is the size lstat reported plus 256 bytes; readlink writes no terminator, so the
    // text is cut to the n bytes it read.
    std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    ssize_t n = readlink(src.c_str(), text.data(), text.size());
    if (n < 0) {
        failures.push_back(ReadText(errno, src));
        return;
    }
    text.resize(static_cast<std::size_t>(n));
    Push({Kind::Link, src, dst, st, std::move(text)});
}

void Planner::AddTree(const std::string& src, const std::string& dst, const struct stat& st)
{
    // A folder is pushed before its entries. One that cannot be opened stays planned, and its
    // failure is recorded.
    Push({Kind::Folder, src, dst, st, {}});
    DIR* dir = opendir(src.c_str());
    if (!dir) {
        failures.push_back(ReadText(errno, src));
        return;
    }
    std::vector<std::string> names;
    // errno is reset before each readdir so that a null return can tell the end (errno 0) from a
    // read error.
    errno = 0;
    while (dirent* de = readdir(dir)) {
        const char* n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        names.emplace_back(n);
        errno = 0;
    }
    int readErr = errno;
    closedir(dir);
    if (readErr != 0)
        failures.push_back(ReadText(readErr, src));
    // Sorting makes the item order independent of the order in which the directory lists its
    // entries.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        const std::string s = src + PathDelim + n;
        std::string d = dst + PathDelim + n;
        if (!Route(s, d))
            continue;
        struct stat cst {};
        if (lstat(s.c_str(), &cst) != 0) {
            failures.push_back(CopyText(s, d, SystemErrorText(errno)));
        } else if (S_ISDIR(cst.st_mode)) {
            AddTree(s, d, cst);
        } else if (S_ISREG(cst.st_mode)) {
            AddFile(s, d, cst);
        } else if (S_ISLNK(cst.st_mode)) {
            // A link to a file is copied as the file it shows (the size
            // of the folder counts it so); a link to a folder is never
            // followed, so it is copied as a link, as is a broken one.
            struct stat target {};
            if (stat(s.c_str(), &target) == 0 && S_ISREG(target.st_mode))
                AddFile(s, d, target);
            else
                AddLink(s, d, cst);
        } else {
            failures.push_back(CopyText(s, d, "non è un file né una cartella"));
        }
    }
}

} // namespace vt
