#!/usr/bin/env bash
# Installs everything Zelvora needs to build and run on Debian 12.
# Idempotent: each step leaves a stamp and is skipped when its stamp is there.
# Debian 12 packages come from its own suites; mesa's Vulkan drivers from
# bookworm-backports; SDL3, Dear ImGui and VulkanMemoryAllocator are built from
# Debian's source packages (deb-src entries only) into third_party/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$root/third_party/prefix"
srcdir="$root/third_party/src"
stamps="$root/third_party/stamps"
mkdir -p "$prefix" "$srcdir" "$stamps"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

SDL3_VERSION=3.2.10
IMGUI_VERSION=1.92.2b
VMA_VERSION=3.2.1

packages=(
  build-essential g++ cmake ninja-build pkg-config git ccache dpkg-dev
  libvulkan-dev glslc spirv-tools vulkan-validationlayers vulkan-tools
  libspdlog-dev libfmt-dev libzstd-dev zstd libstb-dev libglm-dev
  libtinygltf-dev nlohmann-json3-dev libcurl4-openssl-dev ca-certificates
  libgtest-dev libgmock-dev xvfb xauth python3 fonts-dejavu-core
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev
  libxss-dev libxtst-dev libxkbcommon-dev libwayland-dev wayland-protocols
  libegl-dev libgl-dev libdecor-0-dev libasound2-dev libpulse-dev libdbus-1-dev
  libudev-dev libdrm-dev libgbm-dev
)

# The archive this machine already uses for Debian 12's main component: the
# first enabled "deb" entry for bookworm/main, from its deb822 .sources files or
# its one-line .list entries.
own_sources=/etc/apt/sources.list.d/zelvora.sources
debian_archive() {
  local f uri
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$own_sources" ] || continue
    uri=$(awk '
      function has(list, word) { return (" " list " ") ~ (" " word " ") }
      function stanza() {
        if (has(types, "deb") && has(suites, "bookworm") && has(comps, "main") && enabled != "no" && uris != "") {
          split(uris, u, " "); print u[1]; found = 1; exit
        }
        types = suites = comps = uris = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { stanza(); next }
      /^[A-Za-z-]+:/ {
        key = tolower(substr($0, 1, index($0, ":") - 1)); value = substr($0, index($0, ":") + 1)
        gsub(/^[ \t]+|[ \t]+$/, "", value); gsub(/[ \t]+/, " ", value)
        if (key == "types") types = value; else if (key == "uris") uris = value
        else if (key == "suites") suites = value; else if (key == "components") comps = value
        else if (key == "enabled") enabled = tolower(value)
      }
      END { if (!found) stanza() }' "$f")
    if [ -n "$uri" ]; then echo "$uri"; return; fi
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    uri=$(awk '$1 == "deb" {
        i = 2
        if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
        if ($(i + 1) != "bookworm") next
        for (j = i + 2; j <= NF; j++) if ($j == "main") { print $i; exit }
      }' "$f")
    if [ -n "$uri" ]; then echo "$uri"; return; fi
  done
}

sources_stamp="$stamps/apt-sources-v2"
if [ ! -f "$sources_stamp" ]; then
  archive=$(debian_archive)
  if [ -z "$archive" ]; then
    echo "install-deps: las fuentes de apt no tienen el archivo principal de Debian 12 (bookworm main)" >&2
    exit 1
  fi
  # Backports as a binary suite (only packages asked for with -t come from it);
  # trixie and sid only as source suites, so nothing gets upgraded to them.
  $SUDO tee "$own_sources" >/dev/null <<SRC
Types: deb
URIs: $archive
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: $archive
Suites: trixie sid
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  $SUDO apt-get update -qq
  touch "$sources_stamp"
fi

pkgs_stamp="$stamps/apt-packages-v2"
if [ ! -f "$pkgs_stamp" ]; then
  $SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}"
  $SUDO apt-get install -y -qq --no-install-recommends -t bookworm-backports mesa-vulkan-drivers
  touch "$pkgs_stamp"
fi

# Fetches a Debian source package and prints the unpacked folder: the wanted
# upstream version (any Debian revision of it), else the newest release of the
# same version line (same major.minor), never a newer line.
fetch_source() {
  local name="$1" version="$2" dir="$srcdir/$1"
  if [ ! -d "$dir/unpacked" ]; then
    rm -rf "$dir"; mkdir -p "$dir"
    local versions full line
    versions=$(apt-cache showsrc "$name" | awk '/^Version:/{print $2}' | sort -V)
    full=$(echo "$versions" | grep -E "^([0-9]+:)?${version//./\\.}([+~-]|$)" | tail -n1 || true)
    if [ -z "$full" ]; then
      line=$(echo "$version" | cut -d. -f1,2)
      full=$(echo "$versions" | grep -E "^([0-9]+:)?${line//./\\.}\\." | tail -n1 || true)
    fi
    if [ -z "$full" ]; then echo "install-deps: no hay paquete fuente $name $version" >&2; exit 1; fi
    (cd "$dir" && apt-get source -qq --download-only "$name=$full" >/dev/null 2>&1)
    (cd "$dir" && dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
  fi
  echo "$dir/unpacked"
}

sdl_stamp="$stamps/sdl3-$SDL3_VERSION"
if [ ! -f "$sdl_stamp" ]; then
  sdl_src=$(fetch_source libsdl3 "$SDL3_VERSION")
  # The game draws with its own Vulkan renderer and opens no camera or file
  # dialog: SDL's 2D renderers, GPU API, camera and dialogs are left out (their
  # functions stay in the library and report that they are unavailable).
  cmake -S "$sdl_src" -B "$srcdir/libsdl3/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
    -DSDL_INSTALL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF \
    -DSDL_RENDER=OFF -DSDL_GPU=OFF -DSDL_CAMERA=OFF -DSDL_DIALOG=OFF \
    -DCMAKE_INSTALL_RPATH="$prefix/lib" >/dev/null
  cmake --build "$srcdir/libsdl3/build" --parallel "$(nproc)" >/dev/null
  cmake --install "$srcdir/libsdl3/build" >/dev/null
  touch "$sdl_stamp"
fi

imgui_stamp="$stamps/imgui-$IMGUI_VERSION"
if [ ! -f "$imgui_stamp" ]; then
  imgui_src=$(fetch_source imgui "$IMGUI_VERSION")
  rm -rf "$prefix/imgui"; mkdir -p "$prefix/imgui/backends"
  cp "$imgui_src"/imgui*.cpp "$imgui_src"/imgui*.h "$imgui_src"/imconfig.h "$imgui_src"/imstb_*.h "$prefix/imgui/"
  cp "$imgui_src"/backends/imgui_impl_sdl3.* "$prefix/imgui/backends/"
  touch "$imgui_stamp"
fi

vma_stamp="$stamps/vma-$VMA_VERSION"
if [ ! -f "$vma_stamp" ]; then
  vma_src=$(fetch_source vulkan-memory-allocator "$VMA_VERSION")
  mkdir -p "$prefix/include"
  cp "$vma_src/include/vk_mem_alloc.h" "$prefix/include/"
  touch "$vma_stamp"
fi
