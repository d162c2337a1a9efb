# The network-camera library's video writer and MJPEG decoder at 1920x1080.
pkg_check_modules(KESTNAM_BENCH_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
mirelva_add_bench(kestnam_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kestnam_bench.cpp
    LIBS kestnam standin_common mirelva_sdkapi PkgConfig::KESTNAM_BENCH_TURBOJPEG)
target_include_directories(kestnam_bench PRIVATE ${CMAKE_SOURCE_DIR}/sdk/kestnam)
