/*
 * Collects the name and version of each core library for the about text: SQLite, utf8proc, xxHash
 * and libblkid are asked at run time, while liburing's and libavformat's versions are the values
 * fixed when the program was built.
 */
#include "app/AboutText.h"

extern "C" {
#include <libavformat/version.h>
}
#include <blkid/blkid.h>
#include <liburing.h>
#include <sqlite3.h>
#include <utf8proc.h>
#include <xxhash.h>

namespace vt {

std::vector<std::pair<std::string, std::string>> CoreLibraryVersions()
{
    // xxHash packs its version as major times 10000 plus minor times 100 plus release, so 802
    // splits into 0, 8 and 2 and shows as "0.8.2".
    const unsigned xxh = XXH_versionNumber();
    const char* blkid = nullptr;
    blkid_get_library_version(&blkid, nullptr);
    return {
        {"SQLite", sqlite3_libversion()},
        {"utf8proc", utf8proc_version()},
        {"xxHash", std::to_string(xxh / 10000) + "." + std::to_string(xxh / 100 % 100) + "." + std::to_string(xxh % 100)},
        {"liburing", VT_LIBURING_VERSION},
        {"libblkid", blkid ? blkid : "?"},
        {"libavformat", std::to_string(LIBAVFORMAT_VERSION_MAJOR) + "." + std::to_string(LIBAVFORMAT_VERSION_MINOR) +
                            "." + std::to_string(LIBAVFORMAT_VERSION_MICRO)},
    };
}

} // namespace vt
