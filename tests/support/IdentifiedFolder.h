#pragma once
// A folder whose disk the catalogue can identify, for the tests of media
// found again wherever they are mounted. The test's temporary folder will
// do where its disk can be read (its UUID); elsewhere (a container whose
// root disk cannot be opened, or has no UUID) a small real disk is
// mounted at the folder for the test.
#include <filesystem>
#include <memory>
#include <string>

#include "catalog/MediumIdentity.h"
#include "support/RealDisks.h"

namespace vt::test {

// Makes `folder` (created when missing) a folder on an identified disk:
// as it is, or with an ext4 disk mounted there for as long as `disk`
// lives (declare it after the folder's owner, so it goes first). False,
// with `why`, when neither can be done here.
inline bool MakeIdentifiable(const std::string& folder, std::unique_ptr<RealDisk>& disk, std::string& why)
{
    std::filesystem::create_directories(folder);
    if (IdentifyMedium(folder).Known())
        return true;
    // No label: the medium is named by its folder, as the test's folder is.
    disk = RealDisk::Make(DiskKind::Ext4, "", 16, why);
    if (!disk) {
        why = "the test folder's disk cannot be identified, and " + why;
        return false;
    }
    if (!disk->MountAt(folder) || !IdentifyMedium(folder).Known()) {
        why = "cannot mount an identified disk at " + folder;
        disk.reset();
        return false;
    }
    return true;
}

} // namespace vt::test

// Declares `var` (the disk mounted, if one was needed) or skips the test.
#define VT_IDENTIFIABLE_OR_SKIP(var, folder)                                   \
    std::unique_ptr<::vt::test::RealDisk> var;                                 \
    if (std::string var##_why; !::vt::test::MakeIdentifiable((folder), var, var##_why)) \
    GTEST_SKIP() << var##_why
