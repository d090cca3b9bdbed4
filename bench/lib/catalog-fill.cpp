// Fills a catalogue for the catalogue benchmark straight through the core:
// MEDIA media of TITLES titles each, names made of two words of a small
// list (some with accents) and the title's number, as a collector's disks
// would hold them; one title in a hundred of each medium after the first
// is a film of the medium before it (same name), for the duplicate search
// across disks. Also writes every name, one a line, to NAMES_FILE, for
// the run of grep that the benchmark sets beside the search.
//   catalog-fill CATALOGUE NAMES_FILE MEDIA TITLES
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalog/Catalog.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: catalog-fill CATALOGUE NAMES_FILE MEDIA TITLES\n");
        return 2;
    }
    const int media = std::atoi(argv[3]), titles = std::atoi(argv[4]);
    const std::vector<std::string> words = {
        "Il", "La", "Gladiatore", "Notte", "Città", "Été", "Straße", "Œdipe", "Amore", "Guerra", "Ritorno",
        "Mondo", "Ombra", "Fuga", "Søren", "Viaggio", "Segreto", "Fiume", "Mare", "Deserto", "Cielo", "Lupo",
        "Strada", "Ultimo", "Primo", "Nero", "Bianco", "Rosso", "Tempo", "Sogno", "Porta", "Isola"};
    std::mt19937 rng(16);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::ofstream names(argv[2], std::ios::binary);
    try {
        vt::Catalog catalog(argv[1], vt::CatalogOpen::CreateIfMissing);
        long n = 0;
        std::vector<std::string> before; // the names of the medium before
        for (int m = 0; m < media; ++m) {
            std::vector<std::string> these;
            vt::CatalogMedium medium;
            medium.label = "Disco " + std::to_string(m + 1);
            medium.volume = "uuid:bench-" + std::to_string(m + 1);
            medium.volumePath = "/";
            medium.path = "/media/disco" + std::to_string(m + 1) + "/";
            medium.scanTime = 1700000000 + m;
            std::vector<vt::CatalogTitleInput> in;
            in.reserve(static_cast<std::size_t>(titles));
            for (int i = 0; i < titles; ++i, ++n) {
                vt::CatalogTitleInput t;
                t.title.Titolo = words[pick(rng)] + " " + words[pick(rng)] + " " + std::to_string(n) + ".avi";
                if (m > 0 && i % 100 == 0)
                    t.title.Titolo = before[static_cast<std::size_t>(i)];
                these.push_back(t.title.Titolo);
                t.title.DimMB = "700";
                t.title.Data = "14-09-2009";
                t.title.Path = medium.path + "Film " + std::to_string(i / 100) + "/";
                t.title.DB = "-";
                t.title.Ris = "720 x 576";
                t.bytes = 700000000;
                names << t.title.Titolo << '\n';
                in.push_back(std::move(t));
            }
            catalog.AddMedium(medium, in);
            before = std::move(these);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catalog-fill: %s\n", e.what());
        return 1;
    }
    return names.good() ? 0 : 1;
}
