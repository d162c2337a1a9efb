# The live-stitching engine: registration, paste and pushFrame at 1920x1080, and a full-size
# serpentine scan through the camera-SDK stand-in's specimen; and the tool stitch_sequence.
mirelva_add_bench(stitch_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/stitch_bench.cpp
    LIBS mirelva_livestitch standin_common)
find_library(MIRELVA_OPENCV_imgcodecs opencv_imgcodecs REQUIRED)
add_executable(stitch_sequence ${CMAKE_CURRENT_LIST_DIR}/stitch_sequence.cpp)
target_link_libraries(stitch_sequence PRIVATE mirelva_livestitch ${MIRELVA_OPENCV_imgcodecs})
set_target_properties(stitch_sequence PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
