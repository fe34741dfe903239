#!/usr/bin/env bash
# Builds the Debian package and the .tar.gz with CPack from the build tree, and checks them:
# the package lists exactly the files meant (owner, mode, path), its control fields, the
# .tar.gz holds the same tree, and the tree extracted with `dpkg-deb -x` into a scratch root
# works from there: the program runs, each shell file loaded in its real shell moves the
# shell with the extracted program, the completion files load. Then lintian reports no
# error or warning (overrides only in packaging/lintian-overrides, each one used).
# Usage: package_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION
set -u
cpack=$1 build=$2 source=$3 version=$4

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
work=$(cd -P -- "$work" && pwd -P)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# shellcheck source-path=SCRIPTDIR/../support source=shells_move.sh
. "${BASH_SOURCE[0]%/*}/../support/shells_move.sh"

if ! (cd -- "$build" && "$cpack" -G 'DEB;TGZ' -B "$work/out") >"$work/cpack.log" 2>&1; then
    cat -- "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
arch=$(dpkg --print-architecture)
deb="$work/out/tavo_${version}_${arch}.deb"
tgz=$(find "$work/out" -maxdepth 1 -name 'tavo-*.tar.gz')
[ -f "$deb" ] || { ls -- "$work/out"; echo "FAIL: no $deb"; exit 1; }
[ -n "$tgz" ] && [ "$(printf '%s\n' "$tgz" | wc -l)" -eq 1 ] || { echo "FAIL: not one .tar.gz: [$tgz]"; exit 1; }

# ---- What the package holds ------------------------------------------------------------
# Every file with its mode; the directories are those that hold them, each 0755. The
# completion files are expected once the source tree has them (shell/completion/).
files=(
    "-rwxr-xr-x usr/bin/tavo"
    "-rw-r--r-- usr/share/doc/tavo/TAVO.TXT"
    "-rw-r--r-- usr/share/doc/tavo/changelog.gz"
    "-rw-r--r-- usr/share/doc/tavo/copyright"
    "-rw-r--r-- usr/share/man/man1/tavo.1.gz"
    "-rw-r--r-- usr/share/elvish/lib/tavo.elv"
    "-rw-r--r-- usr/share/tavo/tavo.bash"
    "-rw-r--r-- usr/share/tavo/tavo.elv"
    "-rw-r--r-- usr/share/tavo/tavo.fish"
    "-rw-r--r-- usr/share/tavo/tavo.sh"
    "-rw-r--r-- usr/share/tavo/tavo.xsh"
    "-rw-r--r-- usr/share/tavo/tavo.zsh"
)
# The lintian overrides are about the static link, and come only with a static program.
static=1
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/tavo >"$work/program"
readelf -l "$work/program" | grep -q INTERP && static=0
[ "$static" -eq 1 ] && files+=("-rw-r--r-- usr/share/lintian/overrides/tavo")
completions=()
if [ -d "$source/shell/completion" ]; then
    completions=(
        "tavo.bash usr/share/bash-completion/completions/tavo"
        "_tavo usr/share/zsh/vendor-completions/_tavo"
        "tavo.fish usr/share/fish/vendor_completions.d/tavo.fish"
        "tavo.yash usr/share/yash/completion/tavo"
    )
    for c in "${completions[@]}"; do files+=("-rw-r--r-- ${c#* }"); done
fi
expected=$(
    for f in "${files[@]}"; do
        echo "$f root/root"
        d=${f#* }
        while d=$(dirname -- "$d") && [ "$d" != . ]; do echo "drwxr-xr-x $d/ root/root"; done
    done | LC_ALL=C sort -u -k2
)
got=$(dpkg-deb -c "$deb" | awk '{ sub(/^\.\//, "", $6); print $1, $6, $2 }' | LC_ALL=C sort -k2)
[ "$got" = "$expected" ] || fail "dpkg-deb -c: expected
$expected
got
$got"

# The .tar.gz: the same paths and modes under its one top folder.
tar_got=$(tar -tzvf "$tgz" | awk '{ print $1, $6 }' | sed 's| [^/]*/| |' | LC_ALL=C sort -u -k2)
deb_paths=$(printf '%s\n' "$got" | awk '{ print $1, $2 }')
[ "$tar_got" = "$deb_paths" ] || fail ".tar.gz differs from the package:
$tar_got
package:
$deb_paths"

# ---- Control fields ----------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavo ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
summary=$(field Description | head -1)
[ -n "$summary" ] && [ "$(field Description | wc -l)" -gt 2 ] || fail "Description: [$(field Description)]"

# ---- The tree, extracted -----------------------------------------------------------------
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
program="$root/usr/bin/tavo"
# A static program needs nothing from other packages: no Depends. A dynamic one must say
# what it needs.
if [ "$static" -eq 0 ]; then
    [ -n "$(field Depends)" ] || fail "a dynamically linked program, and no Depends"
else
    dpkg-deb -I "$deb" control | grep -q '^Depends:' && fail "static program, yet Depends: $(field Depends)"
fi
readelf -S "$program" | grep -qE '\.symtab|\.comment' && fail "usr/bin/tavo is not stripped"
for f in tavo.bash tavo.zsh tavo.fish tavo.sh tavo.elv tavo.xsh; do
    cmp -s -- "$source/shell/$f" "$root/usr/share/tavo/$f" || fail "usr/share/tavo/$f differs from shell/$f"
done
cmp -s -- "$source/shell/tavo.elv" "$root/usr/share/elvish/lib/tavo.elv" || fail "usr/share/elvish/lib/tavo.elv differs from shell/tavo.elv"
for c in "${completions[@]}"; do
    cmp -s -- "$source/shell/completion/${c%% *}" "$root/${c#* }" || fail "${c#* } differs from shell/completion/${c%% *}"
done
cmp -s -- "$build/TAVO.TXT" "$root/usr/share/doc/tavo/TAVO.TXT" || fail "TAVO.TXT differs from the build's"
cmp -s -- "$source/packaging/copyright" "$root/usr/share/doc/tavo/copyright" || fail "copyright differs"
gzip -dc "$root/usr/share/man/man1/tavo.1.gz" | cmp -s -- "$source/man/tavo.1" - || fail "tavo.1.gz is not man/tavo.1"
first=$(gzip -dc "$root/usr/share/doc/tavo/changelog.gz" | head -1)
case $first in
"tavo ($version) "*) ;;
*) fail "changelog.gz starts [$first], not with version $version" ;;
esac

# The extracted program runs: the usage text and its status.
usage=$("$program" '/?')
status=$?
[ "$status" -eq 1 ] || fail "usr/bin/tavo /? exited $status, expected 1"
case $usage in
*"For more information, see TAVO.TXT"*) ;;
*) fail "usr/bin/tavo /? printed [$usage]" ;;
esac

# Each shell file of the tree, in its real shell, runs the program of the same tree (a decoy
# tavo first on PATH would leave the shell where it was), moves the shell and records.
shells_move "$root/usr/share/tavo"

# The completion files of the tree load in their shells and register a completion for tavo.
for c in "${completions[@]}"; do
    file="$root/${c#* }"
    case ${c%% *} in
    tavo.bash) out=$(bash --norc -c ". '$file' && complete -p tavo" 2>&1) ;;
    _tavo) out=$(zsh -f -c "fpath=('${file%/*}' \$fpath); autoload -Uz compinit && compinit -u -D && print -r -- \${_comps[tavo]}" 2>&1) ;;
    tavo.fish) out=$(fish --no-config -c "source '$file'; and complete -c tavo" 2>&1) ;;
    tavo.yash) command -v yash >/dev/null || continue
        out=$(yash --norcfile -c ". '$file' && typeset -fp completion/tavo" 2>&1) ;;
    esac
    [ $? -eq 0 ] && [ -n "$out" ] || fail "${c#* } does not register a completion for tavo: [$out]"
done

# ---- lintian -------------------------------------------------------------------------------
if command -v lintian >/dev/null; then
    lintian --pedantic --info --show-overrides "$deb" >"$work/lintian.log" 2>&1
    grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"
    grep -E 'unused-override|mismatched-override' "$work/lintian.log" && fail "an override is not used"
    if [ "$static" -eq 1 ]; then
        grep -q '^O: tavo: statically-linked-binary' "$work/lintian.log" ||
            fail "lintian did not see the static program; log: $(cat -- "$work/lintian.log")"
    fi
    cat -- "$work/lintian.log"
else
    fail "lintian not installed (apt-get install lintian)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package built, lists what is meant, works from a scratch root, lintian clean"
