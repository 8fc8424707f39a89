/*
 * Serialises content objects into one DIDL-Lite XML document. Containers get their id, parent,
 * child count, title and class. Items also get audio tags and a res element, with the URL and
 * probed file details supplied per item by the caller's resourceOf callback; non-empty detail
 * texts take precedence over the catalogue row's. Every text and attribute value passes through
 * xmlEscape.
 */
#include "server/content/didl_lite.h"

#include <cmath>
#include <cstdio>

namespace velloran::server {

// Escapes the five XML special characters. Control bytes below 0x20 are dropped, except tab,
// newline and carriage return, because XML 1.0 does not allow them. Bytes from 0x80 up pass
// unchanged, so UTF-8 stays intact.
std::string xmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
                out += char(c);
        }
    }
    return out;
}

// Formats H:MM:SS.mmm rounded to the millisecond, without wrapping hours. NaN and negative input
// become 0, and 3725.5 gives "1:02:05.500".
std::string didlDuration(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    const auto millis = static_cast<unsigned long long>(std::llround(seconds * 1000.0));
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%03llu", millis / 3600000,
                  millis / 60000 % 60, millis / 1000 % 60, millis % 1000);
    return text;
}

namespace {

// An empty value writes no element at all, so missing tags are omitted instead of written empty.
void element(std::string& out, const char* name, const std::string& value) {
    if (value.empty()) return;
    out += '<';
    out += name;
    out += '>';
    out += xmlEscape(value);
    out += "</";
    out += name;
    out += '>';
}

void attribute(std::string& out, const char* name, const std::string& value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += xmlEscape(value);
    out += '"';
}

}  // namespace

std::string didlLite(const std::vector<ContentObject>& objects, const ResourceOf& resourceOf) {
    std::string out =
        "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
        "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\">";
    for (const ContentObject& o : objects) {
        out += o.container ? "<container" : "<item";
        attribute(out, "id", o.id);
        attribute(out, "parentID", o.parentId);
        // Every object is marked restricted, and containers are also marked not searchable.
        attribute(out, "restricted", "1");
        if (o.container) {
            attribute(out, "childCount", std::to_string(o.childCount));
            attribute(out, "searchable", "0");
        }
        out += '>';
        if (o.container) {
            element(out, "dc:title", o.title);
            element(out, "upnp:class", o.upnpClass);
            out += "</container>";
            continue;
        }
        // resourceOf is called once for each item and never for containers; a null details pointer
        // leaves only the shown title and the row's tags.
        const ItemResource res = resourceOf(o);
        const ItemDetails* d = res.details;
        std::string title = d && !d->title.empty() ? d->title : o.title;
        element(out, "dc:title", title);
        element(out, "upnp:class", o.upnpClass);
        // Only audio rows carry tags, and the artist is written both as upnp:artist and
        // dc:creator.
        if (o.row && o.row->kind == MediaKind::Audio) {
            const std::string artist = d && !d->artist.empty() ? d->artist : o.row->artist;
            element(out, "upnp:artist", artist);
            element(out, "dc:creator", artist);
            element(out, "upnp:album", d && !d->album.empty() ? d->album : o.row->album);
            element(out, "upnp:genre", d && !d->genre.empty() ? d->genre : o.row->genre);
        }
        // A radio station gets its stream URL with a fixed audio/mpeg protocolInfo. A catalogue
        // item gets a res only with readable details and a non-empty URL; otherwise it is written
        // without one.
        if (!o.streamUrl.empty()) {
            out += "<res";
            attribute(out, "protocolInfo", "http-get:*:audio/mpeg:*");
            out += '>';
            out += xmlEscape(o.streamUrl);
            out += "</res>";
        } else if (d && d->readable && !res.url.empty()) {
            out += "<res";
            attribute(out, "protocolInfo", protocolInfoOf(d->mime, d->dlnaProfile));
            attribute(out, "size", std::to_string(d->size));
            // Optional attributes appear only when positive; width 1920 and height 1080 give
            // resolution "1920x1080".
            if (d->seconds > 0) attribute(out, "duration", didlDuration(d->seconds));
            if (d->bytesPerSecond > 0) attribute(out, "bitrate", std::to_string(d->bytesPerSecond));
            if (d->width > 0 && d->height > 0)
                attribute(out, "resolution",
                          std::to_string(d->width) + "x" + std::to_string(d->height));
            if (d->sampleRate > 0) attribute(out, "sampleFrequency", std::to_string(d->sampleRate));
            if (d->channels > 0) attribute(out, "nrAudioChannels", std::to_string(d->channels));
            out += '>';
            out += xmlEscape(res.url);
            out += "</res>";
        }
        out += "</item>";
    }
    out += "</DIDL-Lite>";
    return out;
}

}  // namespace velloran::server
