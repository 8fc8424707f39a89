// A control point we did not write (the npm package upnp-device-client)
// calling one action of the media server. Prints the action's answer as JSON,
// or {"error": ...}.
//   node upnp_client.js DESCRIPTION_URL SERVICE ACTION JSON_ARGUMENTS
const Client = require('upnp-device-client');

const [url, service, action, args] = process.argv.slice(2);
const client = new Client(url);
client.callAction(service, action, JSON.parse(args || '{}'), (err, result) => {
  if (err) {
    console.log(JSON.stringify({error: String(err.message || err), code: err.code || null}));
    process.exit(0);
  }
  console.log(JSON.stringify(result));
  process.exit(0);
});
