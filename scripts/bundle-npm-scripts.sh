#!/usr/bin/env bash
# bundle-npm-scripts.sh: makes sure that the engine's third-party resource scripts lie in the cache
# outside the source tree, and prints the folder that holds them. The first run installs the packages
# that cmake/package-lock.json pins (npm ci checks each one's integrity) and writes, beside their
# licences:
#   Modules/web-streams-polyfill.js           the loader of web-streams-polyfill's classes
#   Modules/Deferred/web-streams-polyfill.js  its published dist/ponyfill.js, which the loader runs
#   Modules/url.js                            the loader of URL and URLSearchParams
#   Modules/Deferred/url.js                   whatwg-url's URL and URLSearchParams, bundled by esbuild
#   Modules/Deferred/single-byte-indexes.js   the single-byte encodings' index tables, from the table
#                                             in Tests/Fixtures/encoding that the tests read too
# A deferred script is made into a function only when a widget first needs its classes, so that a
# launch does not even parse it.
# The folder is named after a digest of the lock file, the loaders and this script, so a change to any
# of them makes a new one; later runs only look, so they need no registry.
set -euo pipefail
cd "$(dirname "$0")/.."

cache_root="${VELTO_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/velto}"
inputs=(cmake/package.json cmake/package-lock.json scripts/npm/url-entry.js scripts/npm/url-loader.js scripts/npm/url-globals.js
        scripts/npm/web-streams-polyfill-loader.js scripts/npm/single-byte-indexes.js
        Tests/Fixtures/encoding/single-byte-indexes.json scripts/bundle-npm-scripts.sh)
digest="$(cat "${inputs[@]}" | sha256sum | cut -c1-16)"
folder="$cache_root/scripts-$digest"

# The text of FILE with @VERSION@ and @NAMES@ replaced by the values given.
fill_loader() {
    node -e '
        const fs = require("fs");
        const [loader, version, names] = process.argv.slice(1);
        process.stdout.write(fs.readFileSync(loader, "utf8").split("@VERSION@").join(version)
            .split("@NAMES@").join(names));
    ' "$@"
}

version_of() {
    node -p "require('$1/package.json').version"
}

build() {
    local staging="$1" modules="$1/node_modules"
    cp cmake/package.json cmake/package-lock.json "$staging/"
    echo "bundle-npm-scripts: installing the pinned script packages" >&2
    (cd "$staging" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >&2)
    mkdir -p "$staging/kept/Modules/Deferred" "$staging/kept/licenses/web-streams-polyfill" \
        "$staging/kept/licenses/url"

    local streams="$modules/web-streams-polyfill"
    local names
    names="$(node -p "JSON.stringify(Object.keys(require('$streams/dist/ponyfill.js')))")"
    fill_loader scripts/npm/web-streams-polyfill-loader.js "$(version_of "$streams")" "$names" \
        >"$staging/kept/Modules/web-streams-polyfill.js"
    cp "$streams/dist/ponyfill.js" "$staging/kept/Modules/Deferred/web-streams-polyfill.js"
    cp "$streams/LICENSE" "$staging/kept/licenses/web-streams-polyfill/LICENSE"

    local urls="$modules/whatwg-url"
    cp scripts/npm/url-entry.js "$staging/url-entry.js"
    # @exodus/bytes/encoding.js only adds the legacy multi-byte encoders, which the URL classes never
    # use (they percent-encode UTF-8): it stays out, and with it 150 KB of tables.
    : >"$staging/empty.js"
    "$modules/.bin/esbuild" "$staging/url-entry.js" --bundle --minify --format=cjs --platform=neutral \
        --main-fields=main,module --inject:scripts/npm/url-globals.js \
        --alias:@exodus/bytes/encoding.js="$staging/empty.js" \
        --legal-comments=none --log-level=warning --outfile="$staging/kept/Modules/Deferred/url.js"
    fill_loader scripts/npm/url-loader.js "$(version_of "$urls")" "" >"$staging/kept/Modules/url.js"
    # The licence of every package in the bundle.
    local package
    for package in whatwg-url tr46 punycode webidl-conversions @exodus/bytes; do
        local licences=("$modules/$package"/LICENSE*)
        cp "${licences[0]}" "$staging/kept/licenses/url/$(basename "$package")-$(basename "${licences[0]}")"
    done

    mkdir -p "$staging/kept/licenses/encoding-indexes"
    node scripts/npm/single-byte-indexes.js Tests/Fixtures/encoding/single-byte-indexes.json \
        >"$staging/kept/Modules/Deferred/single-byte-indexes.js"
    cp Tests/Fixtures/encoding/LICENSE.md "$staging/kept/licenses/encoding-indexes/LICENSE.md"
}

if [ ! -f "$folder/.complete" ]; then
    mkdir -p "$cache_root"
    # Several builds may start at once: one bundles, the others wait and then find it done.
    exec 9>"$cache_root/.scripts-$digest.lock"
    flock 9
    if [ ! -f "$folder/.complete" ]; then
        staging="$(mktemp -d "$cache_root/bundle.XXXXXX")"
        trap 'rm -rf "$staging"' EXIT
        build "$staging"
        touch "$staging/kept/.complete"
        rm -rf "$folder"
        mv "$staging/kept" "$folder"
    fi
fi
echo "$folder"
