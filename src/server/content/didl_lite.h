// DIDL-Lite, the XML that answers Browse: one element per container or item,
// with the item's resource (its address on our HTTP server and what a player
// needs to choose and seek it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server/content/content_directory.h"
#include "server/content/item_details.h"

namespace velloran::server {

// What the writer needs of an item of the catalogue: its details and the
// address it is served at.
struct ItemResource {
    const ItemDetails* details = nullptr;  // null: no resource is written
    std::string url;
};
using ResourceOf = std::function<ItemResource(const ContentObject&)>;

std::string didlLite(const std::vector<ContentObject>& objects, const ResourceOf& resourceOf);

// Text as XML character data or attribute value: markup characters escaped,
// characters XML cannot carry dropped.
std::string xmlEscape(const std::string& text);
// "H:MM:SS.mmm"
std::string didlDuration(double seconds);

}  // namespace velloran::server
