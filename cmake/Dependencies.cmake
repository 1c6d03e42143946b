# Every library comes from Debian packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(nlohmann_json REQUIRED)

pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo pangocairo harfbuzz freetype2)
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(PHONEPICTURES REQUIRED IMPORTED_TARGET libwebp libheif)
# The view layer links WebP and loads libheif with the first HEIF picture.
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
# The window host draws with Xlib and its shared memory extension.
pkg_check_modules(X11 IMPORTED_TARGET x11 xext)
pkg_check_modules(AMRNB IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(OPENAL IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE IMPORTED_TARGET sndfile)
pkg_check_modules(FFMPEG IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
pkg_check_modules(QRENCODE IMPORTED_TARGET libqrencode)
pkg_check_modules(MINIZIP IMPORTED_TARGET minizip zlib)
pkg_check_modules(LIBARCHIVE IMPORTED_TARGET libarchive)
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-glib)
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
find_package(ZXing QUIET)
# Sound files, OpenAL, AMR, archives and QR pictures are loaded with their first use
# (platform/Modules.h, TIRRA_CALL_ON_FIRST_USE): whatever names them gets their headers,
# nothing linked.
foreach(lib AMRNB OPENAL SNDFILE LIBARCHIVE QRENCODE)
  if(TARGET PkgConfig::${lib})
    set_target_properties(PkgConfig::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES "" INTERFACE_LINK_OPTIONS "")
  endif()
endforeach()
