/*
 * Turns a title's MediaDetails into flat texts that other programs read. DetailFields gives one
 * string per column named by DetailFieldNames, and MediaTitlesCsv appends those strings after the
 * list's own columns, so the fixed indexes in DetailFields must follow that name list's order.
 * DetailsJsonMembers writes the same details as JSON members, with null for unknown values, and
 * MediaTitleJson wraps them with the list's texts into one object. Every string placed in JSON
 * passes through JsonString, and every CSV line passes through CsvRecord.
 */
#include "media/MediaExport.h"

#include <cmath>
#include <cstdio>

#include "platform/Regional.h"
#include "platform/TextCodec.h"

namespace vt {

namespace {

// Puts "," between the texts that `field` gives for each track, with none before the first. No
// tracks give an empty string.
template <class Tracks, class F>
std::string Joined(const Tracks& tracks, F field)
{
    std::string out;
    bool first = true;
    for (const auto& t : tracks) {
        if (!first)
            out += ',';
        out += field(t);
        first = false;
    }
    return out;
}

// Prints three decimals, then trims trailing zeros and a bare dot. For example, 23.976023 gives
// "23.976", and 25 gives "25.000", then "25.", then "25". The dot stops the trimming, so 100 stays
// "100".
std::string Number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

} // namespace

const std::vector<std::string>& DetailFieldNames()
{
    static const std::vector<std::string> names = {
        "Durata",          "Contenitore",       "Video",               "Fps",
        "kb/s",            "HDR",               "Audio",               "Canali audio",
        "Lingue audio",    "Sottotitoli",       "Lingue sottotitoli",  "Sottotitoli forzati",
        "Sottotitoli esterni", "Motivo"};
    return names;
}

std::vector<std::string> DetailFields(const MediaDetails* d, const std::string& extSubs, const std::string& fileName)
{
    // One slot per name, fourteen in all. Slot 12 holds the external subtitles and is filled even
    // without details. Slot 13 holds the reason.
    std::vector<std::string> f(DetailFieldNames().size());
    f[12] = extSubs;
    if (!d)
        return f;
    if (!d->read) {
        f[13] = d->reason;
        return f;
    }
    f[0] = DurationText(d->duration);
    f[1] = ContainerText(*d, fileName);
    f[2] = d->videoCodec;
    // Rounded to thousandths before formatting, so 23.976023 becomes 23.976.
    if (d->frameRate > 0)
        f[3] = FloatToStr(std::round(d->frameRate * 1000) / 1000, ItalianFormat());
    // Rounds to the nearest kb/s. For example, 4,512,500 b/s gives (4,513,000)/1000 = 4513.
    if (d->bitRate > 0)
        f[4] = std::to_string((d->bitRate + 500) / 1000);
    f[5] = HdrText(d->hdr);
    f[6] = Joined(d->audio, [](const AudioTrack& a) { return a.codec; });
    // A channel count the headers leave unsaid shows as "0".
    f[7] = Joined(d->audio, [](const AudioTrack& a) { return std::to_string(a.channels); });
    f[8] = AudioLanguages(*d);
    f[9] = Joined(d->subtitles, [](const SubtitleTrack& s) { return s.codec; });
    f[10] = SubtitleLanguages(*d);
    std::string forced;
    for (const auto& s : d->subtitles)
        if (s.forced)
            forced += (forced.empty() ? "" : ",") + LanguageText(s.language);
    f[11] = forced;
    return f;
}

std::string JsonString(const std::string& s)
{
    const bool utf8 = IsValidUtf8(s);
    std::string out = "\"";
    for (unsigned char c : s) {
        char buf[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F || (!utf8 && c >= 0x80)) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string DetailsJsonMembers(const MediaDetails* d, const std::string& extSubs, const std::string& fileName)
{
    std::string o;
    // Every detail member needs details that were read. The reason appears only when details exist
    // but could not be read, so missing details give false with a null reason.
    const bool ok = d && d->read;
    o += "\"details_read\":" + std::string(ok ? "true" : "false");
    o += ",\"reason\":" + (d && !d->read ? JsonString(d->reason) : std::string("null"));
    o += ",\"duration\":" + (ok && d->duration >= 0 ? Number(d->duration) : std::string("null"));
    o += ",\"container\":" + (ok ? JsonString(d->container) : std::string("null"));
    o += ",\"container_short\":" + (ok ? JsonString(ContainerText(*d, fileName)) : std::string("null"));
    o += ",\"video_codec\":" + (ok && !d->videoCodec.empty() ? JsonString(d->videoCodec) : std::string("null"));
    o += ",\"width\":" + (ok && d->width > 0 ? std::to_string(d->width) : std::string("null"));
    o += ",\"height\":" + (ok && d->height > 0 ? std::to_string(d->height) : std::string("null"));
    o += ",\"frame_rate\":" + (ok && d->frameRate > 0 ? Number(d->frameRate) : std::string("null"));
    o += ",\"bit_rate\":" + (ok && d->bitRate > 0 ? std::to_string(d->bitRate) : std::string("null"));
    o += ",\"hdr\":" + (ok && d->hdr != HdrKind::None ? JsonString(HdrText(d->hdr)) : std::string("null"));
    o += ",\"audio\":[";
    if (ok)
        o += Joined(d->audio, [](const AudioTrack& a) {
            return "{\"codec\":" + JsonString(a.codec) + ",\"channels\":" + std::to_string(a.channels) +
                   ",\"language\":" + JsonString(LanguageText(a.language)) + "}";
        });
    o += "],\"subtitles\":[";
    if (ok)
        o += Joined(d->subtitles, [](const SubtitleTrack& s) {
            return "{\"codec\":" + JsonString(s.codec) + ",\"language\":" + JsonString(LanguageText(s.language)) +
                   ",\"forced\":" + (s.forced ? "true" : "false") + ",\"default\":" + (s.isDefault ? "true" : "false") +
                   "}";
        });
    // Splits the comma list into string elements. "ita,eng" gives ["ita","eng"], and an empty list
    // gives []. A trailing comma adds no element, while an empty piece between commas is kept as
    // "".
    o += "],\"external_subtitles\":[";
    std::string langs;
    std::size_t from = 0;
    while (from < extSubs.size()) {
        std::size_t comma = extSubs.find(',', from);
        if (comma == std::string::npos)
            comma = extSubs.size();
        langs += (langs.empty() ? "" : ",") + JsonString(extSubs.substr(from, comma - from));
        from = comma + 1;
    }
    return o + langs + "]";
}

std::string MediaTitleJson(const TMediaTitle& t)
{
    std::string o = "{\"title\":" + JsonString(t.Titolo) + ",\"size_mb\":" + JsonString(t.DimMB) +
                    ",\"date\":" + JsonString(t.Data) + ",\"path\":" + JsonString(t.Path) + ",\"db\":" +
                    JsonString(t.DB) + ",\"resolution\":" + JsonString(t.Ris);
    if (t.PartsDuration >= 0)
        o += ",\"parts_duration\":" + Number(t.PartsDuration);
    // The title text stands in as the file name, so its extension picks the short container name.
    return o + "," + DetailsJsonMembers(t.Details.get(), t.ExtSubs, t.Titolo) + "}";
}

std::string CsvRecord(const std::vector<std::string>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        if (i)
            out += ',';
        // Left bare only with none of comma, quote, CR, LF or semicolon, and no leading space.
        // Otherwise the field is quoted and inner quotes are doubled, so a"b becomes "a""b".
        if (f.find_first_of(",\"\r\n;") == std::string::npos && (f.empty() || f[0] != ' ')) {
            out += f;
            continue;
        }
        out += '"';
        for (char c : f) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return out + "\r\n";
}

std::string MediaTitlesCsv(const std::vector<TMediaTitle>& titles, const std::vector<std::string>* labels)
{
    std::vector<std::string> head = {"Titolo", "Dim MB", "Data", "Path", "DB", "Ris. W x H"};
    if (labels)
        head.insert(head.begin(), "Media");
    for (const auto& n : DetailFieldNames())
        head.push_back(n);
    // The byte-order mark comes first, before the header line.
    std::string out = "\xEF\xBB\xBF" + CsvRecord(head);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const TMediaTitle& t = titles[i];
        std::vector<std::string> f = {t.Titolo, t.DimMB, t.Data, t.Path, t.DB, t.Ris};
        if (labels)
            f.insert(f.begin(), i < labels->size() ? (*labels)[i] : std::string());
        // The whole film's length on its first part, as the list shows it.
        std::vector<std::string> d = DetailFields(t.Details.get(), t.ExtSubs, t.Titolo);
        if (t.PartsDuration >= 0)
            d[0] = MediaDetailText(t, kColDurata);
        f.insert(f.end(), d.begin(), d.end());
        out += CsvRecord(f);
    }
    return out;
}

} // namespace vt
