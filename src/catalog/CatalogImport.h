#pragma once
// `catalog import`: every medium of one catalogue copied into another,
// whatever their stores (a local file into the shared server, or the
// server into a file for a backup).
#include <string>
#include <vector>

#include "catalog/Catalog.h"

namespace vt {

// Copies every medium of `from` into `to`. A medium whose disk `to`
// already holds, or one of no identity whose label `to` gives to a medium
// of no identity, is merged as a re-scan; any other is added. A label
// that `to` gives to another medium refuses the whole import before
// anything is written, naming each such label. Returns what each add
// did, in the source's label order.
std::vector<CatalogAddResult> ImportCatalog(Catalog& from, Catalog& to);

} // namespace vt
