// The UPnP AV media server: a MediaServer:1 device with a content directory
// and a connection manager on every address of the home network, the HTTP
// server that streams the files, and a control point that watches the
// network for other media servers. Runs on the GLib main loop of the
// server program.
#pragma once

#include <glib.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/network_reports.h"
#include "server/upnp/http_streaming.h"
#include "server/upnp/server_content.h"

typedef struct _GUPnPContext GUPnPContext;
typedef struct _GUPnPRootDevice GUPnPRootDevice;
typedef struct _GUPnPControlPoint GUPnPControlPoint;
typedef struct _GUPnPServiceInfo GUPnPServiceInfo;
typedef struct _GUPnPDeviceProxy GUPnPDeviceProxy;

namespace velloran::server {

struct MediaServerOptions {
    std::string friendlyName;
    std::string udn;
    std::string interfaceName;  // "" for every home-network interface
    std::string catalogue = "./ares.dll";
    ContentOptions content;
};

class MediaServer {
  public:
    MediaServer(MediaServerOptions options, NetworkReports& reports);
    ~MediaServer();
    MediaServer(const MediaServer&) = delete;
    MediaServer& operator=(const MediaServer&) = delete;

    // Reads the catalogue and announces the device on each address; false
    // with `error` when it could serve on none.
    bool start(std::string& error);
    // The catalogue was published again: read it and tell subscribers.
    void reload();

    // "http://address:port" of each address served, for the log.
    std::vector<std::string> baseUrls() const;
    const ServerContent& content() const { return content_; }

    // Reached from the UPnP library's callbacks.
    void browse(GUPnPServiceInfo* service, void* action);
    void peerAvailable(GUPnPDeviceProxy* proxy);
    void peerUnavailable(GUPnPDeviceProxy* proxy);

  private:
    struct Endpoint {
        GUPnPContext* context = nullptr;
        GUPnPRootDevice* device = nullptr;
        GUPnPServiceInfo* contentDirectory = nullptr;
        GUPnPServiceInfo* connectionManager = nullptr;
        GUPnPControlPoint* peers = nullptr;
        std::string address;
    };
    bool startOn(const std::string& interfaceName, const std::string& address, std::string& error);
    std::string baseUrlOf(GUPnPServiceInfo* service) const;

    MediaServerOptions options_;
    NetworkReports& reports_;
    ServerContent content_;
    StreamingContext streaming_;
    std::string descriptionFolder_;
    std::vector<Endpoint> endpoints_;
    // Other servers reported to the panel, by UDN: address and name.
    std::map<std::string, std::pair<std::string, std::string>> peers_;
};

// The protocol infos of every type the server serves (GetProtocolInfo).
std::string sourceProtocolInfo();

}  // namespace velloran::server
