#pragma once
// "Controlla su Catalogo" and `check --catalog`: the media check of the
// files of a folder against every title of the catalogue.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/TitleCheck.h"
#include "catalog/Catalog.h"

namespace vt {

// The catalogued titles a check can match: for each title key of the
// folder's files, the first title with it (by medium label, then in the
// order stored, as the media check's own index would choose among all of
// them), with its medium's label and its number in the catalogue.
struct CatalogMatches {
    std::vector<TMediaTitle> titles;
    std::vector<std::string> labels;
    std::vector<std::int64_t> ids;
};

// Looks up the keys of the rows' names only, so the check costs a look-up
// per file and not a read of the whole catalogue. With `anyFormat` a key
// is looked up without its extension, so "FILM.MKV" finds "FILM.AVI".
CatalogMatches CatalogMatchesFor(Catalog& catalog, const ShellRows& rows, bool anyFormat = false);
// The same for the rows' names.
CatalogMatches CatalogMatchesFor(Catalog& catalog, const std::vector<std::string>& names, bool anyFormat = false);

// Runs the media check of `rows` against the catalogue. The sink's
// `examined` gets positions in `matches.titles`; each row of the
// comparison list carries the label of its disk in `medium`. Returns what
// RunTitleCheck returns; errors as RunTitleCheck's.
bool RunCatalogTitleCheck(Catalog& catalog, const TitleCheckOptions& opt, ShellRows& rows, UiServices& ui,
                          const ComparisonSink& sink, CatalogMatches& matches, std::int32_t& mediaPixels);

} // namespace vt
