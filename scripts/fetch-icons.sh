#!/bin/sh
# Refreshes the committed icon SVGs in assets/icons/ from the two pinned npm packages.
#
# usage: sh scripts/fetch-icons.sh [icons.tsv] [destination]
#        (defaults: assets/icons/icons.tsv and assets/icons, relative to the repository)
#
# Every row of the table (code_point, font, icon_name, package, file, ...) becomes
# <font>_<code point>.svg, e.g. MI_0xE21A.svg, so two code points that share a package file
# still get a file each. Both packages' LICENSE files are copied beside the icons.
#
# The build never runs this: it reads only the committed files. It needs the npm client
# (Debian: npm), tar and openssl. A tarball whose sha512 differs from the pinned one stops the run
# before anything in the destination changes.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
tsv=${1:-$here/assets/icons/icons.tsv}
dest=${2:-$here/assets/icons}

material_pkg=@material-design-icons/svg@0.14.15
material_tgz=material-design-icons-svg-0.14.15.tgz
material_sha512=6nbjwGwyJnphwQUscJAYqw1Tk6+W8KvsgOAeyVgzIFXVsHfgX5XyplTUcZ29wbcTUysMMyCUi1LYpmFKA/e61g==
mdi_pkg=@mdi/svg@7.4.47
mdi_tgz=mdi-svg-7.4.47.tgz
mdi_sha512=WQ2gDll12T9WD34fdRFgQVgO8bag3gavrAgJ0frN4phlwdJARpE6gO1YvLEMJR0KKgoc+/Ea/A0Pp11I00xBvw==

[ -f "$tsv" ] || { echo "fetch-icons: no table at $tsv" >&2; exit 1; }
for tool in npm tar openssl; do
    command -v "$tool" >/dev/null || { echo "fetch-icons: $tool is missing" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$tmp" && npm pack --loglevel=warn "$material_pkg" "$mdi_pkg" >/dev/null)

check() { # tarball, expected base64 sha512
    got=$(openssl dgst -sha512 -binary "$tmp/$1" | openssl base64 -A)
    if [ "$got" != "$2" ]; then
        echo "fetch-icons: $1: sha512 $got, expected $2" >&2
        exit 1
    fi
}
check "$material_tgz" "$material_sha512"
check "$mdi_tgz" "$mdi_sha512"

mkdir -p "$tmp/material" "$tmp/mdi" "$tmp/out"
tar -xzf "$tmp/$material_tgz" -C "$tmp/material"
tar -xzf "$tmp/$mdi_tgz" -C "$tmp/mdi"

# Copied into a staging folder first: a bad row leaves the destination as it was.
tab=$(printf '\t')
line=1
tail -n +2 "$tsv" | while IFS=$tab read -r cp font name pkg file rest; do
    line=$((line + 1))
    [ -n "$cp" ] || continue
    case $cp in
        0x[0-9A-F]*) ;;
        *) echo "fetch-icons: $tsv:$line: code point \"$cp\" is not 0x plus upper-case hex" >&2; exit 1 ;;
    esac
    case $pkg in
        @material-design-icons/svg) src=$tmp/material/package/$file ;;
        @mdi/svg) src=$tmp/mdi/package/$file ;;
        *) echo "fetch-icons: $tsv:$line: unknown package \"$pkg\"" >&2; exit 1 ;;
    esac
    [ -f "$src" ] || { echo "fetch-icons: $tsv:$line: $pkg has no $file ($name)" >&2; exit 1; }
    cp "$src" "$tmp/out/${font}_${cp}.svg"
done
cp "$tmp/material/package/LICENSE" "$tmp/out/LICENSE.material-design-icons"
cp "$tmp/mdi/package/LICENSE" "$tmp/out/LICENSE.mdi"

mkdir -p "$dest"
cp "$tmp"/out/* "$dest/"
echo "fetch-icons: $(ls "$tmp/out" | grep -c '\.svg$') icons and 2 licences in $dest"
