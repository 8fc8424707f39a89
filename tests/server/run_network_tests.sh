#!/usr/bin/env bash
# Runs network_test.py in a private network namespace (loopback only, with
# multicast), so that nothing the media server sends ever leaves the machine.
# Needs root (as CI has) and the control point we did not write, which is
# installed from the npm registry into the build tree before the namespace
# is entered. Exit 77: skipped (no way to make a namespace here).
#   run_network_tests.sh BIN_DIR NPM_DIR RES_DIR
set -euo pipefail
bin=$1 npm_dir=$2 res=$3
here=$(cd "$(dirname "$0")" && pwd)

if ! unshare -n true 2>/dev/null; then
  echo "skipped: cannot make a private network namespace here (needs root)"
  exit 77
fi
for tool in gssdp-discover ffprobe lame ffmpeg curl node npm minidlnad; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: run scripts/bootstrap"
    exit 1
  fi
done
if [ ! -d "$npm_dir/node_modules/upnp-device-client" ]; then
  mkdir -p "$npm_dir"
  npm install --silent --no-audit --no-fund --prefix "$npm_dir" upnp-device-client@1.0.2 >/dev/null
fi
exec unshare -n env NODE_PATH="$npm_dir/node_modules" python3 "$here/network_test.py" \
  "$bin" "$res" "$here/upnp_client.js"
