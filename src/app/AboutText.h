#pragma once
// What "Informazioni su Vantaro" tells: the version, the licence and the
// libraries the program is built on, each with the version in use.
#include <string>
#include <utility>
#include <vector>

namespace vt {

// The licence line of the about box.
inline constexpr const char* kLicenceText =
    "Licenza: programma personale, distribuito senza una licenza pubblica dichiarata.";

// Name and version of each library of the core, as this run has them
// (libavformat: the version it was built against; it is loaded on demand).
std::vector<std::pair<std::string, std::string>> CoreLibraryVersions();

} // namespace vt
