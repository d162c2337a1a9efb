# The video-capture port's frame conversions at 1920x1080, and the camera's hand-over of
# 1080p60 frames to a blocked GUI thread.
pkg_check_modules(VIDEOCAPTURE_BENCH_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
mirelva_add_bench(videocapture_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/videocapture_bench.cpp
    LIBS mirelva_platform mirelva_camera kestnam mirelva_sdkapi PkgConfig::VIDEOCAPTURE_BENCH_TURBOJPEG)
target_include_directories(videocapture_bench PRIVATE ${CMAKE_SOURCE_DIR}/sdk/kestnam)
