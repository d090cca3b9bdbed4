#pragma once
// "Proprietà" of a row of the browser: name, folder, kind, size (a
// folder's by the same walk as the copy list's), last change and, for a
// video, its frame size.
#include <string>

#include "media/VideoTypes.h"
#include "platform/FolderWalk.h"
#include "platform/Regional.h"
#include "platform/UiServices.h"
#include "selection/SelectionTypes.h"

namespace vt {

// One "Caption: value" line each. Throws PlatformError when the item is
// not there.
std::string ItemPropertiesText(SelectionState& sel, WalkFlags& walk, const std::string& folder,
                               const std::string& name, const VideoTypes& types, UiServices& ui,
                               const FormatSettings& fs);

} // namespace vt
