// The UPnP documents of the device: its description (friendly name, UDN,
// services) and the service descriptions of the content directory and the
// connection manager. They are written into a private folder at start,
// where the UPnP library serves them.
#pragma once

#include <string>

namespace velloran::server {

inline constexpr char kMediaServerType[] = "urn:schemas-upnp-org:device:MediaServer:1";
inline constexpr char kContentDirectoryType[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
inline constexpr char kConnectionManagerType[] = "urn:schemas-upnp-org:service:ConnectionManager:1";
inline constexpr char kDescriptionFile[] = "MediaServer.xml";

std::string deviceDescription(const std::string& friendlyName, const std::string& udn);
const char* contentDirectoryDescription();
const char* connectionManagerDescription();

// Writes the three documents into `folder`; false when one cannot be written.
bool writeDescriptions(const std::string& folder, const std::string& friendlyName,
                       const std::string& udn);

// The device's UDN, kept in `file` (the program folder's "MediaServer.udn"):
// read when it holds one, otherwise made and stored, so that players see the
// same device across starts. "" when it can be neither read nor stored.
std::string stableUdn(const std::string& file);

}  // namespace velloran::server
