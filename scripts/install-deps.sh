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

sources_stamp="$stamps/apt-sources-v1"
if [ ! -f "$sources_stamp" ]; then
  # Backports as a binary suite (only packages asked for with -t come from it);
  # trixie and sid only as source suites, so nothing gets upgraded to them.
  $SUDO tee /etc/apt/sources.list.d/zelvora.sources >/dev/null <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian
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
  cmake -S "$sdl_src" -B "$srcdir/libsdl3/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
    -DSDL_INSTALL_TESTS=OFF -DCMAKE_INSTALL_RPATH="$prefix/lib" >/dev/null
  cmake --build "$srcdir/libsdl3/build" >/dev/null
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
