# The libraries of the browser build, as the targets the desktop build gets from pkg-config:
# static WebAssembly libraries that scripts/build-web-deps made under BK_WEB_DEPS.
if(NOT BK_WEB_DEPS OR NOT EXISTS ${BK_WEB_DEPS}/lib/libSDL2.a)
    message(FATAL_ERROR "BK_WEB_DEPS must name the prefix scripts/build-web-deps printed")
endif()

function(bk_web_library target)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set(files)
    foreach(name ${ARGN})
        list(APPEND files ${BK_WEB_DEPS}/lib/${name})
    endforeach()
    set_target_properties(${target} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${BK_WEB_DEPS}/include;${BK_WEB_DEPS}/include/SDL2;${BK_WEB_DEPS}/include/pixman-1"
        INTERFACE_LINK_LIBRARIES "${files}")
endfunction()

bk_web_library(ZLIB::ZLIB libz.a)
bk_web_library(BZip2::BZip2 libbz2.a)
bk_web_library(PkgConfig::LZMA liblzma.a)
bk_web_library(PkgConfig::PIXMAN libpixman-1.a)
bk_web_library(PkgConfig::JPEG libjpeg.a)
bk_web_library(PkgConfig::PNG libpng16.a libz.a)
bk_web_library(PkgConfig::SDL2 libSDL2.a)
bk_web_library(PkgConfig::SDL2_MIXER libSDL2_mixer.a libSDL2.a)
# No threads in the page: the timers run from the browser's event loop.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
