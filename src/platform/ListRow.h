#pragma once
// One row of a report list, as the core builds it and a window copies it
// into its list view.
#include <string>
#include <vector>

namespace vt {

struct ListRow {
    std::string caption;
    std::vector<std::string> subItems;
    int imageIndex = -1; // small image
    int stateIndex = -1; // state image, -1 for none
};

} // namespace vt
