/*
 * Runs the UPnP media server. On each chosen network interface, a GUPnP context serves the device
 * description, the content directory and connection manager actions, and the /media file handler.
 * A control point on the same context watches for other media servers and reports them. start
 * loads the catalogue, writes the descriptions to a temporary folder and calls startOn for each
 * address. Browse answers come from one directory snapshot and carry file URLs built from the
 * endpoint the request came in on. reload swaps the catalogue and notifies SystemUpdateID. A
 * process-wide set caps open HTTP connections, and an idle timeout frees silent ones.
 */
#include "server/upnp/media_server.h"

#include <libgupnp/gupnp.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "server/content/didl_lite.h"
#include "server/content/object_id.h"
#include "server/server_log.h"
#include "server/upnp/descriptions.h"
#include "server/upnp/network_interfaces.h"

namespace velloran::server {

namespace {

// Error codes sent with the messages "Invalid Args" and "Invalid connection reference".
constexpr int kInvalidArgs = 402;
constexpr int kInvalidConnection = 706;
// The longest answer a Browse gives at once; a player pages through the rest.
constexpr uint32_t kMaxReturned = 5000;

// Takes ownership of a GLib-allocated string: it is copied into the result and freed, and null
// gives "".
std::string take(char* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// The signal handlers below receive the MediaServer as user data and forward to it; this is why
// startOn connects them with this.
void onBrowse(GUPnPService* service, GUPnPServiceAction* action, gpointer server) {
    static_cast<MediaServer*>(server)->browse(GUPNP_SERVICE_INFO(service), action);
}

void onSearchCapabilities(GUPnPService*, GUPnPServiceAction* action, gpointer) {
    // An empty SearchCaps says that no search is supported.
    gupnp_service_action_set(action, "SearchCaps", G_TYPE_STRING, "", nullptr);
    gupnp_service_action_return_success(action);
}

void onSortCapabilities(GUPnPService*, GUPnPServiceAction* action, gpointer) {
    gupnp_service_action_set(action, "SortCaps", G_TYPE_STRING,
                             ContentDirectory::sortCapabilities(), nullptr);
    gupnp_service_action_return_success(action);
}

void onSystemUpdateId(GUPnPService*, GUPnPServiceAction* action, gpointer server) {
    gupnp_service_action_set(action, "Id", G_TYPE_UINT,
                             static_cast<MediaServer*>(server)->content().systemUpdateId, nullptr);
    gupnp_service_action_return_success(action);
}

void onQueryUpdateId(GUPnPService*, char* variable, GValue* value, gpointer server) {
    // Only SystemUpdateID is answered; for any other variable, value is left untouched.
    if (g_strcmp0(variable, "SystemUpdateID") != 0) return;
    g_value_init(value, G_TYPE_UINT);
    g_value_set_uint(value, static_cast<MediaServer*>(server)->content().systemUpdateId);
}

void onProtocolInfo(GUPnPService*, GUPnPServiceAction* action, gpointer) {
    gupnp_service_action_set(action, "Source", G_TYPE_STRING, sourceProtocolInfo().c_str(), "Sink",
                             G_TYPE_STRING, "", nullptr);
    gupnp_service_action_return_success(action);
}

void onConnectionIds(GUPnPService*, GUPnPServiceAction* action, gpointer) {
    // Only connection 0 is ever listed, and onConnectionInfo refuses every other id.
    gupnp_service_action_set(action, "ConnectionIDs", G_TYPE_STRING, "0", nullptr);
    gupnp_service_action_return_success(action);
}

void onConnectionInfo(GUPnPService*, GUPnPServiceAction* action, gpointer) {
    int id = -1;
    gupnp_service_action_get(action, "ConnectionID", G_TYPE_INT, &id, nullptr);
    if (id != 0) {
        gupnp_service_action_return_error(action, kInvalidConnection,
                                          "Invalid connection reference");
        return;
    }
    // -1 marks the ids that do not exist here, and Direction Output marks a source.
    gupnp_service_action_set(action, "RcsID", G_TYPE_INT, -1, "AVTransportID", G_TYPE_INT, -1,
                             "ProtocolInfo", G_TYPE_STRING, "", "PeerConnectionManager",
                             G_TYPE_STRING, "", "PeerConnectionID", G_TYPE_INT, -1, "Direction",
                             G_TYPE_STRING, "Output", "Status", G_TYPE_STRING, "OK", nullptr);
    gupnp_service_action_return_success(action);
}

void onPeerAvailable(GUPnPControlPoint*, GUPnPDeviceProxy* proxy, gpointer server) {
    static_cast<MediaServer*>(server)->peerAvailable(proxy);
}

void onPeerUnavailable(GUPnPControlPoint*, GUPnPDeviceProxy* proxy, gpointer server) {
    static_cast<MediaServer*>(server)->peerUnavailable(proxy);
}

// A connection that stays silent this long is closed: a player that went away
// without a word (or a client that only opens connections) does not keep it.
guint idleSeconds() {
    // VELLORAN_SERVER_IDLE_SECONDS=15 gives 15 seconds. Unset, zero, negative or non-numeric
    // values give 60, since atoi yields 0 for text without digits.
    const char* setting = std::getenv("VELLORAN_SERVER_IDLE_SECONDS");
    const int value = setting ? std::atoi(setting) : 0;
    return value > 0 ? guint(value) : 60;
}

// Connections open at once; one beyond is closed at its first request (the
// idle ones free their places after idleSeconds).
constexpr size_t kMaxConnections = 128;
// One set is shared by every endpoint's HTTP server, so the limit counts connections across all
// interfaces.
std::set<GSocket*> openConnections;

void forgetConnection(SoupServerMessage*, gpointer socket) {
    // Erasing a socket that is not in the set does nothing, so several messages of one connection
    // may each call this.
    openConnections.erase(static_cast<GSocket*>(socket));
}

// The idle time-out holds while a connection waits for a request; once the
// request is read it is lifted, since a socket with a time-out writes as if
// blocking and a slow player would hold up every other one.
void onRequestRead(SoupServerMessage* msg, gpointer) {
    if (GSocket* socket = soup_server_message_get_socket(msg)) g_socket_set_timeout(socket, 0);
}

void onRequestStarted(SoupServer*, SoupServerMessage* msg, gpointer) {
    GSocket* socket = soup_server_message_get_socket(msg);
    if (!socket) return;
    // got-body fires once the whole request has been read, which is when onRequestRead lifts the
    // timeout.
    g_signal_connect(msg, "got-body", G_CALLBACK(onRequestRead), nullptr);
    // Each request of a kept-alive connection is a message of its own; the
    // one waiting when the connection closes says so.
    g_signal_connect(msg, "disconnected", G_CALLBACK(forgetConnection), socket);
    // A socket already in the set is a kept-alive connection and is not counted again. Only a new
    // connection beyond kMaxConnections is shut down, before its request is handled.
    if (!openConnections.count(socket)) {
        if (openConnections.size() >= kMaxConnections) {
            g_socket_shutdown(socket, TRUE, TRUE, nullptr);
            return;
        }
        openConnections.insert(socket);
    }
    // Re-armed for each request, so a kept-alive connection again has idleSeconds to send its next
    // one.
    g_socket_set_timeout(socket, idleSeconds());
}

std::string hostOf(GUPnPDeviceInfo* info) {
    const char* location = gupnp_device_info_get_location(info);
    if (!location) return "";
    GUri* uri = g_uri_parse(location, G_URI_FLAGS_NONE, nullptr);
    if (!uri) return "";
    std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    g_uri_unref(uri);
    return host;
}

}  // namespace

// Builds one comma-separated protocolInfo entry per pair, in table order. image/jpeg appears three
// times, once per size profile, and an empty second element means no DLNA profile.
std::string sourceProtocolInfo() {
    const char* mimes[][2] = {
        {"audio/mpeg", "MP3"},      {"audio/x-ms-wma", "WMABASE"},
        {"audio/wav", ""},          {"audio/aiff", ""},
        {"audio/ogg", ""},          {"audio/L16", "LPCM"},
        {"video/mpeg", ""},         {"video/mp2t", ""},
        {"video/x-msvideo", ""},    {"video/quicktime", ""},
        {"video/mp4", ""},          {"video/x-ms-wmv", ""},
        {"image/jpeg", "JPEG_SM"},  {"image/jpeg", "JPEG_MED"},
        {"image/jpeg", "JPEG_LRG"}, {"image/png", "PNG_LRG"},
        {"image/gif", "GIF_LRG"},   {"image/bmp", ""},
        {"image/tiff", ""},
    };
    std::string out;
    for (const auto& m : mimes) {
        if (!out.empty()) out += ',';
        out += protocolInfoOf(m[0], m[1]);
    }
    return out;
}

MediaServer::MediaServer(MediaServerOptions options, NetworkReports& reports)
    : options_(std::move(options)), reports_(reports) {
    content_.catalogue = options_.catalogue;
    content_.options = options_.content;
    // streaming_ points into this object's own members and is later handed to every HTTP server,
    // so the object must stay where it is while the endpoints live.
    streaming_.content = &content_;
    streaming_.reports = &reports_;
}

MediaServer::~MediaServer() {
    // Each endpoint's control point and services are released before its device, and the device
    // before its context.
    for (Endpoint& e : endpoints_) {
        if (e.peers) g_object_unref(e.peers);
        if (e.contentDirectory) g_object_unref(e.contentDirectory);
        if (e.connectionManager) g_object_unref(e.connectionManager);
        if (e.device) {
            gupnp_root_device_set_available(e.device, FALSE);  // says byebye
            g_object_unref(e.device);
        }
        if (e.context) g_object_unref(e.context);
    }
    if (!descriptionFolder_.empty()) {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(descriptionFolder_, ec);
    }
}

bool MediaServer::start(std::string& error) {
    std::string loadError;
    // A failed load does not stop the start: the server comes up with whatever the directory
    // holds, possibly nothing.
    if (!content_.reload(loadError)) logLine("nothing to serve yet: " + loadError);
    logLine("files to serve: " + std::to_string(content_.directory->snapshot().rowCount()));

    GError* gerror = nullptr;
    char* folder = g_dir_make_tmp("velloran-upnp-XXXXXX", &gerror);
    if (!folder) {
        error = std::string("no folder for the device description: ") + gerror->message;
        g_clear_error(&gerror);
        return false;
    }
    // Stored before anything else can fail, so the destructor removes the folder even when start
    // gives up later.
    descriptionFolder_ = take(folder);
    if (!writeDescriptions(descriptionFolder_, options_.friendlyName, options_.udn)) {
        error = "cannot write the device description into " + descriptionFolder_;
        return false;
    }

    const auto addresses = chooseServeAddresses(listInterfaceAddresses(), options_.interfaceName);
    if (addresses.empty()) {
        error = options_.interfaceName.empty() ? "no network interface of the home network is up"
                                               : "the interface " + options_.interfaceName +
                                                     " has no address of the home network";
        return false;
    }
    std::string failures;
    // Each address is tried, and every failure is collected into one message; start fails only
    // when endpoints_ is still empty afterwards.
    for (const ServeAddress& a : addresses) {
        std::string why;
        if (!startOn(a.interfaceName, a.address, why))
            failures += (failures.empty() ? "" : "; ") + a.interfaceName + ": " + why;
    }
    if (endpoints_.empty()) {
        error = "cannot serve on any interface (" + failures + ")";
        return false;
    }
    if (!failures.empty()) logLine("not serving on " + failures);
    return true;
}

bool MediaServer::startOn(const std::string& interfaceName, const std::string& address,
                          std::string& error) {
    Endpoint e;
    e.address = address;
    GError* gerror = nullptr;
    GInetAddress* inet = g_inet_address_new_from_string(address.c_str());
    // Port 0 lets the library pick a free port; the real one is read back with
    // gupnp_context_get_port.
    e.context =
        gupnp_context_new_full(interfaceName.c_str(), inet, 0, GSSDP_UDA_VERSION_1_0, &gerror);
    g_object_unref(inet);
    if (!e.context) {
        error = gerror ? gerror->message : "cannot open the network";
        g_clear_error(&gerror);
        return false;
    }
    // Every endpoint's handler gets the same &streaming_, so all interfaces serve the one
    // catalogue.
    gupnp_context_add_server_handler(e.context, FALSE, kMediaPath, serveMedia, &streaming_,
                                     nullptr);
    // Hooked on each endpoint's server, so the connection cap and the idle timeout apply to every
    // interface.
    g_signal_connect(gupnp_context_get_server(e.context), "request-started",
                     G_CALLBACK(onRequestStarted), nullptr);
    e.device =
        gupnp_root_device_new(e.context, kDescriptionFile, descriptionFolder_.c_str(), &gerror);
    if (!e.device) {
        error = gerror ? gerror->message : "cannot make the device";
        g_clear_error(&gerror);
        g_object_unref(e.context);
        return false;
    }
    e.contentDirectory =
        gupnp_device_info_get_service(GUPNP_DEVICE_INFO(e.device), kContentDirectoryType);
    e.connectionManager =
        gupnp_device_info_get_service(GUPNP_DEVICE_INFO(e.device), kConnectionManagerType);
    if (!e.contentDirectory || !e.connectionManager) {
        error = "the device description lacks a service";
        endpoints_.push_back(e);  // freed with the others
        return false;
    }
    g_signal_connect(e.contentDirectory, "action-invoked::Browse", G_CALLBACK(onBrowse), this);
    g_signal_connect(e.contentDirectory, "action-invoked::GetSearchCapabilities",
                     G_CALLBACK(onSearchCapabilities), this);
    g_signal_connect(e.contentDirectory, "action-invoked::GetSortCapabilities",
                     G_CALLBACK(onSortCapabilities), this);
    g_signal_connect(e.contentDirectory, "action-invoked::GetSystemUpdateID",
                     G_CALLBACK(onSystemUpdateId), this);
    g_signal_connect(e.contentDirectory, "query-variable", G_CALLBACK(onQueryUpdateId), this);
    g_signal_connect(e.connectionManager, "action-invoked::GetProtocolInfo",
                     G_CALLBACK(onProtocolInfo), this);
    g_signal_connect(e.connectionManager, "action-invoked::GetCurrentConnectionIDs",
                     G_CALLBACK(onConnectionIds), this);
    g_signal_connect(e.connectionManager, "action-invoked::GetCurrentConnectionInfo",
                     G_CALLBACK(onConnectionInfo), this);
    // Announced only after every handler is connected, so no action can arrive before its handler
    // exists.
    gupnp_root_device_set_available(e.device, TRUE);

    // Searches the network for MediaServer devices. It also sees this server's own device, which
    // peerAvailable drops by its UDN.
    e.peers = gupnp_control_point_new(e.context, kMediaServerType);
    g_signal_connect(e.peers, "device-proxy-available", G_CALLBACK(onPeerAvailable), this);
    g_signal_connect(e.peers, "device-proxy-unavailable", G_CALLBACK(onPeerUnavailable), this);
    gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(e.peers), TRUE);

    endpoints_.push_back(e);
    logLine("serving on " + interfaceName + " at http://" + address + ":" +
            std::to_string(gupnp_context_get_port(e.context)));
    return true;
}

// One base URL per endpoint that started, in start order.
std::vector<std::string> MediaServer::baseUrls() const {
    std::vector<std::string> out;
    for (const Endpoint& e : endpoints_)
        out.push_back("http://" + e.address + ":" +
                      std::to_string(gupnp_context_get_port(e.context)));
    return out;
}

// Matches the service's context against the endpoints to find the interface a request came in on,
// so URLs carry an address the player reached. With no match, only the path remains.
std::string MediaServer::baseUrlOf(GUPnPServiceInfo* service) const {
    GUPnPContext* context = gupnp_service_info_get_context(service);
    for (const Endpoint& e : endpoints_)
        if (e.context == context)
            return "http://" + e.address + ":" + std::to_string(gupnp_context_get_port(context));
    return "";
}

void MediaServer::browse(GUPnPServiceInfo* service, void* actionPointer) {
    auto* action = static_cast<GUPnPServiceAction*>(actionPointer);
    char* objectId = nullptr;
    char* flag = nullptr;
    char* sort = nullptr;
    guint start = 0, count = 0;
    gupnp_service_action_get(action, "ObjectID", G_TYPE_STRING, &objectId, "BrowseFlag",
                             G_TYPE_STRING, &flag, "StartingIndex", G_TYPE_UINT, &start,
                             "RequestedCount", G_TYPE_UINT, &count, "SortCriteria", G_TYPE_STRING,
                             &sort, nullptr);
    const std::string id = take(objectId), browseFlag = take(flag), criteria = take(sort);
    // An empty object id or an unknown browse flag is refused with 402 before the catalogue is
    // touched.
    if (id.empty() || (browseFlag != "BrowseMetadata" && browseFlag != "BrowseDirectChildren")) {
        gupnp_service_action_return_error(action, kInvalidArgs, "Invalid Args");
        return;
    }
    // The directory of this moment: a reload during the answer cannot mix
    // two catalogues into one page.
    std::shared_ptr<ContentDirectory> directory = content_.directory;
    // A request for 0 objects, or for more than 5000, gets at most 5000, and the player pages
    // through the rest with StartingIndex.
    if (count == 0 || count > kMaxReturned) count = kMaxReturned;
    BrowseAnswer answer = browseFlag == "BrowseMetadata"
                              ? directory->browseMetadata(id)
                              : directory->browseChildren(id, start, count, criteria);
    if (answer.error) {
        gupnp_service_action_return_error(
            action, answer.error,
            answer.error == kErrorNoSuchObject ? "No such object" : "Unsupported sort criteria");
        return;
    }
    const std::string base = baseUrlOf(service);
    const std::string xml = didlLite(answer.objects, [&](const ContentObject& o) {
        ItemResource res;
        // Containers have no row and get an empty resource. Items get their details and a URL
        // whose key is derived from the file name.
        if (!o.row) return res;
        const uint64_t key = contentKey(o.row->filename);
        res.details = &content_.details.get(key, o.row->filename, o.row->kind);
        res.url = base + mediaPathOf(key, o.row->filename);
        return res;
    });
    gupnp_service_action_set(action, "Result", G_TYPE_STRING, xml.c_str(), "NumberReturned",
                             G_TYPE_UINT, guint(answer.objects.size()), "TotalMatches", G_TYPE_UINT,
                             guint(answer.totalMatches), "UpdateID", G_TYPE_UINT,
                             guint(content_.systemUpdateId), nullptr);
    gupnp_service_action_return_success(action);
}

void MediaServer::reload() {
    std::string error;
    // On failure, the previous catalogue keeps being served and no change is announced.
    if (!content_.reload(error)) {
        logLine("reload (6667): the catalogue was kept: " + error);
        return;
    }
    logLine("reload (6667): " + std::to_string(content_.directory->snapshot().rowCount()) +
            " files to serve, update " + std::to_string(content_.systemUpdateId));
    // Each endpoint's content directory sends the new SystemUpdateID, so subscribers on every
    // interface learn of the change.
    for (const Endpoint& e : endpoints_) {
        if (e.contentDirectory)
            gupnp_service_notify(GUPNP_SERVICE(e.contentDirectory), "SystemUpdateID", G_TYPE_UINT,
                                 guint(content_.systemUpdateId), nullptr);
    }
}

void MediaServer::peerAvailable(GUPnPDeviceProxy* proxy) {
    auto* info = GUPNP_DEVICE_INFO(proxy);
    const char* udn = gupnp_device_info_get_udn(info);
    // Nameless proxies, this server's own device and devices already known are ignored, so a
    // server seen on two interfaces is reported once.
    if (!udn || options_.udn == udn || peers_.count(udn)) return;
    const std::string name = take(gupnp_device_info_get_friendly_name(info));
    const std::string address = hostOf(info);
    // The address and name are kept so that the gone report repeats exactly the pair that was
    // announced.
    peers_[udn] = {address, name};
    logLine("media server found: " + name + " at " + address);
    reports_.serverFound(address, name);
}

void MediaServer::peerUnavailable(GUPnPDeviceProxy* proxy) {
    const char* udn = gupnp_device_info_get_udn(GUPNP_DEVICE_INFO(proxy));
    if (!udn) return;
    auto it = peers_.find(udn);
    // A UDN that was never reported, or was already removed, sends nothing.
    if (it == peers_.end()) return;
    logLine("media server gone: " + it->second.second + " at " + it->second.first);
    reports_.serverGone(it->second.first, it->second.second);
    peers_.erase(it);
}

}  // namespace velloran::server
