#!/usr/bin/env bash
# Builds SDL2, SDL2_image (stb), SDL2_mixer (WAV, OGG through stb_vorbis), FreeType and SDL2_ttf
# for the browser from Debian's own source packages, into PREFIX. The download ports of the
# packaged compiler need the internet, which the build machines do not have. Each library holds
# only what the page uses (SDL without joysticks, haptics, sensors, power or locale, converting
# text with its own UTF-8 and Latin-1 coder rather than the C library's every charset; FreeType with
# its TrueType driver, the auto-hinter and the smooth renderer): a change to what is built here
# goes with a new PREFIX (the Makefile's WEB_DEPS), so a build folder is never half of each.
# usage: tools/web/build-deps.sh PREFIX
set -euo pipefail
PREFIX=$(realpath -m "$1")
export NODE_PATH=/usr/share/nodejs
# One build at a time per prefix: a second run waits, then finds the libraries ready.
mkdir -p "$(dirname "$PREFIX")"
exec 9>"$PREFIX.lock"
flock 9
[ -f "$PREFIX/.complete" ] && { echo "web libraries ready in $PREFIX"; exit 0; }
# Sources and per-library marks stay beside the prefix, so a failed step does not redo the others.
WORK="$PREFIX.work"
mkdir -p "$WORK"
JOBS=${JOBS:-$(nproc)}

mkdir -p "$WORK/src"
cd "$WORK/src"
if [ ! -f .fetched ]; then
    # A private source list, so the system's own apt sources stay untouched.
    mkdir -p "$WORK/apt/lists/partial" "$WORK/apt/parts"
    # The machine's own Debian mirror, as its package sources name it.
    mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -1)
    [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $2 !~ /security/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
    echo "deb-src ${mirror:-http://deb.debian.org/debian} bookworm main" >"$WORK/apt/sources.list"
    APT=(-o Dir::Etc::SourceList="$WORK/apt/sources.list" -o Dir::Etc::SourceParts="$WORK/apt/parts"
         -o Dir::State::Lists="$WORK/apt/lists" -o APT::Sandbox::User=root)
    apt-get "${APT[@]}" update -qq
    for p in libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf freetype openssl; do
        apt-get "${APT[@]}" source --download-only -qq "$p" >/dev/null
    done
    for f in *.orig.tar.*; do
        case $f in *ft2demos*|*ft2docs*|*.asc) continue ;; esac
        tar xf "$f"
    done
    touch .fetched
fi

build() {  # build DIR cmake-options...
    local dir=$1; shift
    [ -f "$dir/.installed" ] && return 0
    emcmake cmake -S "$dir" -B "$dir/_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" \
        -Dfreetype_DIR="$PREFIX/lib/cmake/freetype" -DBUILD_SHARED_LIBS=OFF "$@" >"$dir.configure.log" 2>&1 ||
        { tail -30 "$dir.configure.log"; exit 1; }
    cmake --build "$dir/_build" -j "$JOBS" >"$dir.build.log" 2>&1 || { tail -30 "$dir.build.log"; exit 1; }
    cmake --install "$dir/_build" >/dev/null
    touch "$dir/.installed"
}

build SDL2-* -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_SYSTEM_ICONV=OFF
# The game's fonts are TrueType: FreeType's other drivers, renderers and decompressors stay out.
cat >freetype-*/include/freetype/config/ftmodule.h <<'EOF_MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF_MODULES
build freetype-* -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_ZLIB=ON -DFT_REQUIRE_ZLIB=OFF
build SDL2_image-* -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF
build SDL2_mixer-* -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
build SDL2_ttf-* -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
# libcrypto only: the store's ciphers and digests, without assembly, threads or sockets.
(cd openssl-* && ./Configure linux-generic32 no-asm no-shared no-threads no-dso no-engine no-sock no-tests \
    no-ui-console no-afalgeng no-async --prefix="$PREFIX" --libdir=lib CC=emcc AR=emar RANLIB=emranlib \
    >../openssl.configure.log 2>&1 || { tail -30 ../openssl.configure.log; exit 1; }
 make -j "$JOBS" build_generated libcrypto.a >../openssl.build.log 2>&1 || { tail -30 ../openssl.build.log; exit 1; }
 mkdir -p "$PREFIX/include" "$PREFIX/lib" && cp -r include/openssl "$PREFIX/include/" && cp libcrypto.a "$PREFIX/lib/")
touch "$PREFIX/.complete"
rm -rf "$WORK"
echo "web libraries built into $PREFIX"
