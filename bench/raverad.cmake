# Frame production of the camera-SDK stand-in: the specimen renderer alone and whole
# camera frames through the library, at 1920x1080 and 3840x2160.
mirelva_add_bench(raverad_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/raverad_bench.cpp
    LIBS raverad standin_common mirelva_sdkapi)
target_include_directories(raverad_bench PRIVATE ${CMAKE_SOURCE_DIR}/sdk/raverad)
