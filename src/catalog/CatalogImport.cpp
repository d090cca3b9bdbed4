#include "catalog/CatalogImport.h"

#include "catalog/CatalogStore.h"
#include "platform/Error.h"

namespace vt {

namespace {

// The medium of `to` that `m` is merged into (id 0: none).
CatalogMedium MergedInto(Catalog& to, const CatalogMedium& m)
{
    if (IsDiskIdentity(m.volume))
        return to.FindMedium(m.volume, m.volumePath);
    const CatalogMedium named = to.MediumByLabel(m.label);
    return named.id != 0 && !IsDiskIdentity(named.volume) ? named : CatalogMedium{};
}

} // namespace

std::vector<CatalogAddResult> ImportCatalog(Catalog& from, Catalog& to)
{
    if (to.ReadOnly())
        throw PlatformError("Il catalogo è in sola lettura: " + to.Store().Name());
    const std::vector<CatalogMedium> media = from.ListMedia();
    // Every refusal is found before the first medium is written.
    std::string clashes;
    for (const auto& m : media) {
        const CatalogMedium into = MergedInto(to, m);
        if (const CatalogMedium holder = to.MediumByLabel(m.label); holder.id != 0 && holder.id != into.id)
            clashes += "\n\"" + m.label + "\"";
    }
    if (!clashes.empty())
        throw PlatformError("Importazione rifiutata, nessun media copiato: queste etichette sono già di altri media "
                            "del catalogo " + to.Store().Name() + ":" + clashes);
    std::vector<CatalogAddResult> out;
    for (const auto& m : media) {
        CatalogMedium medium = m;
        try {
            medium.id = MergedInto(to, m).id;
            // A medium of no identity gets one of its own in `to`.
            if (!IsDiskIdentity(medium.volume) && medium.id == 0)
                medium.volume.clear();
            out.push_back(to.AddMedium(medium, from.Store().MediumTitleInputs(m.label)));
        } catch (const PlatformError& e) {
            // Each medium is copied whole or not at all; those before it stay.
            throw PlatformError("Importazione interrotta a \"" + m.label + "\" (copiati " + std::to_string(out.size()) +
                                " media su " + std::to_string(media.size()) + "): " + e.what());
        }
    }
    return out;
}

} // namespace vt
