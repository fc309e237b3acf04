#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Usage: scripts/setup.sh [linux] [windows] [format] [fuzz]   (default: linux)
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(linux)

packages=()
for group in "${groups[@]}"; do
  case "$group" in
    linux)
      packages+=(cmake ninja-build g++ binutils libgtest-dev libgmock-dev libbenchmark-dev
                 libcli11-dev qt6-base-dev locales-all xvfb xauth xdotool gawk time procps
                 dpkg-dev man-db lintian acl attr strace mawk gettext xclip chromium fonts-dejavu-core) ;;
    windows)
      packages+=(cmake ninja-build googletest libcli11-dev locales-all g++-mingw-w64-i686 binutils-mingw-w64-i686
                 wine wine32:i386 xvfb xauth gettext xdotool xclip) ;;
    format)
      packages+=(clang-format git) ;;
    fuzz)
      packages+=(clang libclang-rt-14-dev) ;;
    *) echo "setup.sh: unknown group $group" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  # A package whose triggers are still pending (man-db after a package with
  # a man page was installed) is installed all the same.
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eq "^install ok (installed|triggers-)" ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  $SUDO dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}" >&2
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
