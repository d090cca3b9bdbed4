/*
 * Builds the "Proprietà" text for one browser row. The entry is measured by the same walk the copy
 * list uses. Its size is shown both formatted and as an exact byte count. For a video, the frame
 * size is read from the AVI header or from the container, and the text says "non leggibile" when
 * neither can be read.
 */
#include "app/ItemProperties.h"

#include <fcntl.h>

#include "media/AviHeader.h"
#include "media/ContainerSize.h"
#include "platform/DateTime.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "selection/CopyList.h"

namespace vt {

std::string ItemPropertiesText(SelectionState& sel, WalkFlags& walk, const std::string& folder,
                               const std::string& name, const VideoTypes& types, UiServices& ui,
                               const FormatSettings& fs)
{
    // With folder "/" the path becomes "/name" rather than "//name".
    const std::string path = (folder == "/" ? std::string() : folder) + "/" + name;
    MeasuredEntry m = MeasureEntry(sel, walk, path, ui);
    if (!m.found)
        throw PlatformError("File not found: " + path);
    const bool video = !m.isFolder && types.Matches(name);
    std::string t = "Nome: " + name + "\nCartella: " + folder + "\nTipo: " +
                    (m.isFolder ? "Cartella" : video ? "File video" : "File") + "\nDimensione: ";
    std::string size = FormatSize(m.size, fs);
    // Leading blanks of the formatted size are dropped so that the value follows the caption
    // directly.
    size.erase(0, size.find_first_not_of(' '));
    t += (m.size > 0 ? size + " (" + FormatNumber(static_cast<double>(m.size), 0, 0, fs) + " byte)" : "0 byte");
    if (m.isFolder && !m.walkCompleted)
        t += " (conteggio interrotto)";
    t += "\nUltima modifica: " + FormatDateTime("dd/mm/yyyy hh:nn", m.date, fs);
    if (video) {
        std::string res;
        if (IsAviName(name)) {
            // An AVI header that cannot be read leaves the resolution empty instead of failing the
            // whole text.
            try {
                TAviHeader h;
                ReadAviHeader(path, h);
                res = ResolutionText(h);
            } catch (const PlatformError&) {
            }
        } else {
            FrameSize s;
            if (ReadContainerFrameSizeAt(AT_FDCWD, path.c_str(), s))
                res = ResolutionText(s);
        }
        t += "\nRisoluzione: " + (res.empty() ? std::string("non leggibile") : res);
    }
    return t;
}

} // namespace vt
