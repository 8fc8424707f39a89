// The catalogue as the network sees it at this moment: the content directory
// over the latest snapshot, the details read from the files, and the update
// id that tells players the catalogue changed. Lives on the server's main
// loop thread; a reload replaces the directory whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/content/content_directory.h"
#include "server/content/item_details.h"

namespace velloran::server {

struct ServerContent {
    std::shared_ptr<ContentDirectory> directory;
    DetailsCache details;
    uint32_t systemUpdateId = 1;
    std::string catalogue = "./ares.dll";
    ContentOptions options;

    // Reads the published catalogue again; false (the old directory kept,
    // `error` set) when it cannot be read.
    bool reload(std::string& error) {
        auto snapshot = CatalogueSnapshot::load(catalogue, error);
        if (!snapshot) {
            if (!directory)
                directory = std::make_shared<ContentDirectory>(CatalogueSnapshot::empty(), options);
            return false;
        }
        directory = std::make_shared<ContentDirectory>(std::move(snapshot), options);
        ++systemUpdateId;
        return true;
    }
};

}  // namespace velloran::server
