#pragma once
// The records of the copy list and the destination list, and the state of
// the two lists (SelectionState); the operations on them are in CopyList.h
// and DestList.h.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace vt {

// Slots of the destination table. The copy list has no limit: it holds
// whatever the user selects (a season of 5,000 episodes included).
constexpr int kDestSlots = 11;

// Value of FileItem::IsFolder for a folder (the directory attribute bit).
constexpr std::int32_t kFolderAttr = 16;

// One entry of the copy list.
struct FileItem {
    std::string Name;        // the row caption of the shell list
    std::int64_t Size = 0;   // the file's size, or the folder walk's total
    DateTime Date = 0;       // last write, local time
    std::string Folder;      // folder the entry lives in (FolderPath when added)
    std::string Ext;         // extension of Name with its dot, empty when none
    std::int32_t IsFolder = 0; // kFolderAttr for a folder, 0 for a file
    bool IsSidecar = false;    // added with the film before it (shown indented under it)
};

// One destination.
struct DestItem {
    std::string Directory;       // FolderPath when added
    std::int64_t FreeBytes = -1; // free bytes of its mount when added, -1 unknown
    std::string Volume;          // label of its file system, empty when none
    std::string FsType = {};     // its file system as the user knows it ("exFAT", "NTFS", "ext4"), empty unknown
};

// The short names the program's documents use for the two records.
using nm = FileItem;
using de = DestItem;

// Both lists are fixed tables with a count, row i of their list view
// standing for entry i. Removal keeps the entries whose rows are not
// selected, in their order; freed slots are emptied.
template <class T, std::size_t N>
void RemoveTableRows(std::array<T, N>& table, std::int32_t& count, const std::vector<int>& selectedRows)
{
    std::vector<bool> drop(static_cast<std::size_t>(count), false);
    for (int r : selectedRows)
        if (r >= 0 && r < count)
            drop[static_cast<std::size_t>(r)] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        if (drop[i])
            continue;
        if (kept != i)
            table[kept] = std::move(table[i]);
        ++kept;
    }
    for (std::size_t i = kept; i < static_cast<std::size_t>(count); ++i)
        table[i] = T{};
    count = static_cast<std::int32_t>(kept);
}

template <class T, std::size_t N>
void ClearTable(std::array<T, N>& table, std::int32_t& count)
{
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
        table[i] = T{};
    count = 0;
}

// The same for a table that grows: it keeps exactly `count` entries.
template <class T>
void RemoveTableRows(std::vector<T>& table, std::int32_t& count, const std::vector<int>& selectedRows)
{
    std::vector<bool> drop(static_cast<std::size_t>(count), false);
    for (int r : selectedRows)
        if (r >= 0 && r < count)
            drop[static_cast<std::size_t>(r)] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count) && i < table.size(); ++i) {
        if (drop[i])
            continue;
        if (kept != i)
            table[kept] = std::move(table[i]);
        ++kept;
    }
    table.resize(kept);
    count = static_cast<std::int32_t>(kept);
}

template <class T>
void ClearTable(std::vector<T>& table, std::int32_t& count)
{
    table.clear();
    count = 0;
}

// The copy list with its totals, and the destination list.
struct SelectionState {
    std::vector<FileItem> FileItems; // entries 0..FileCount-1, FileCount of them
    std::int32_t FileCount = 0;
    // Puts an entry at the end of the copy list.
    void AddFileItem(FileItem item)
    {
        FileItems.resize(static_cast<std::size_t>(FileCount));
        FileItems.push_back(std::move(item));
        ++FileCount;
    }
    std::int64_t TotalBytes = 0;
    std::int64_t FolderBytes = 0; // the last folder walk's total
    std::array<DestItem, kDestSlots> DestItems{}; // entries 0..DestCount-1 in use
    std::int32_t DestCount = 0;
};

} // namespace vt
