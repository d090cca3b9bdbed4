/*
 * Keeps the fixed table of destinations and builds the rows shown for it. AddDestination reads the
 * folder's label and refuses a duplicate through FindDestItem, or any folder once all kDestSlots
 * slots are used. It then records the free bytes and file system type, measured once.
 * BuildDestListView marks each entry by HasEnoughSpace against TotalBytes, so BuildFileListView
 * must have set that first. It fills both views and an Italian tooltip, with every size going
 * through FreeMBText.
 */
#include "selection/DestList.h"

#include <cmath>

#include "selection/DiskType.h"

namespace vt {

namespace {
std::string Trim(std::string s)
{
    // Drops leading spaces only: the right-alignment padding FormatNumber adds. A text of spaces
    // alone becomes empty, since find_first_not_of gives npos and erase(0, npos) removes
    // everything.
    s.erase(0, s.find_first_not_of(' '));
    return s;
}
} // namespace

int FindDestItem(const SelectionState& state, const std::string& path, const std::string& label, bool verifyInDest,
                 UiServices& ui)
{
    if (!verifyInDest)
        return -1;
    for (int i = 0; i < state.DestCount; ++i) {
        const auto& d = state.DestItems[static_cast<std::size_t>(i)];
        if (d.Volume == label && d.Directory == path) {
            ui.Beep();
            return i;
        }
    }
    return -1;
}

bool AddDestination(SelectionState& state, const std::string& folder, UiServices& ui, const AddDestOptions& options)
{
    const std::string label = GetVolumeLabel(folder, options.volumes);
    // The label is read first because a duplicate must match both label and folder. FindDestItem
    // beeps by itself, so there is no second beep here.
    if (FindDestItem(state, folder, label, options.verifyInDest, ui) >= 0)
        return false;
    // Tested after the duplicate, so a duplicate offered to a full table only beeps, without the
    // warning box.
    if (state.DestCount >= kDestSlots) {
        ui.Beep();
        ui.ShowWarning("La lista delle destinazioni è piena (" + std::to_string(kDestSlots) +
                       " destinazioni): la cartella non è stata aggiunta.");
        return false;
    }
    DestItem d;
    d.Directory = folder;
    d.FreeBytes = FreeBytesOf(folder);
    d.Volume = label;
    d.FsType = DiskFactsOf(folder, options.volumes).type;
    state.DestItems[static_cast<std::size_t>(state.DestCount)] = std::move(d);
    ++state.DestCount;
    return true;
}

void RemoveSelectedDests(SelectionState& state, const std::vector<int>& selectedRows)
{
    RemoveTableRows(state.DestItems, state.DestCount, selectedRows);
}

void ClearDests(SelectionState& state) { ClearTable(state.DestItems, state.DestCount); }

bool HasEnoughSpace(const DestItem& dest, double minMB, std::int64_t totalBytes)
{
    // Example: minMB 10 and a list of 5,000,000 bytes need 10,485,760 + 5,000,000 = 15,485,760
    // bytes. A FreeBytes of -1 (unreadable) is not above that, so it gets the sad face.
    const double need = minMB * 1048576.0 + static_cast<double>(totalBytes);
    return static_cast<double>(dest.FreeBytes) > need;
}

std::string FreeMBText(std::int64_t freeBytes, const FormatSettings& fs)
{
    double mb = static_cast<double>(freeBytes) / 1048576.0;
    // An unreadable drive (-1 bytes) would round to "-0".
    if (std::round(mb) == 0)
        mb = 0;
    return FormatNumber(mb, 0, 6, fs);
}

DestListView BuildDestListView(const SelectionState& state, double minMB, const FormatSettings& fs)
{
    DestListView v;
    for (int i = 0; i < state.DestCount; ++i) {
        const auto& d = state.DestItems[static_cast<std::size_t>(i)];
        const int mark = HasEnoughSpace(d, minMB, state.TotalBytes) ? kMarkEnoughSpace : kMarkShortOfSpace;
        const std::string caption = VolumeCaption(d);
        v.ldest2.push_back({caption, {d.Directory, FreeMBText(d.FreeBytes, fs)}, mark, -1});
        v.ldest.push_back({caption, {d.Directory, "???", "???"}, mark, kStateWaiting});
        // The reserve shows one decimal only when it has a fraction: 10 gives "10 MB di riserva",
        // 12.5 gives it with one decimal.
        const std::string need = Trim(FormatNumber(minMB, minMB == std::floor(minMB) ? 0 : 1, 0, fs)) + " MB di riserva";
        const std::string list = FreeMBText(state.TotalBytes, fs);
        v.tooltips.push_back(
            (mark == kMarkEnoughSpace ? "Spazio sufficiente: " : "Spazio insufficiente: ") +
            (d.FreeBytes < 0 ? std::string("spazio libero non leggibile")
                             : Trim(FreeMBText(d.FreeBytes, fs)) + " MB liberi") +
            " per " + Trim(list) + " MB della lista più " + need);
    }
    return v;
}

std::string VolumeCaption(const DestItem& d)
{
    if (d.FsType.empty())
        return d.Volume;
    return d.Volume.empty() ? d.FsType : d.Volume + " (" + d.FsType + ")";
}

} // namespace vt
