# The live-stitching engine: registration, paste and pushFrame at 1920x1080, a full-size
# serpentine scan through the camera-SDK stand-in's specimen and the stitching material; the
# tools stitch_sequence and stitch_material (writes the material, scores a run against it).
find_library(MIRELVA_OPENCV_imgcodecs opencv_imgcodecs REQUIRED)
mirelva_add_bench(stitch_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/stitch_bench.cpp
    LIBS mirelva_livestitch standin_common ${MIRELVA_OPENCV_imgcodecs})
add_executable(stitch_sequence ${CMAKE_CURRENT_LIST_DIR}/stitch_sequence.cpp)
target_link_libraries(stitch_sequence PRIVATE mirelva_livestitch ${MIRELVA_OPENCV_imgcodecs})
set_target_properties(stitch_sequence PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_executable(stitch_material ${CMAKE_CURRENT_LIST_DIR}/stitch_material.cpp)
target_link_libraries(stitch_material PRIVATE standin_common mirelva_opencv ${MIRELVA_OPENCV_imgcodecs})
set_target_properties(stitch_material PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
