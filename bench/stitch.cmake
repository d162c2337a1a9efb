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
if(MIRELVA_BUILD_TESTS)
    # The material tool makes its folder when it is missing, and fills it.
    set(material_dir ${CMAKE_CURRENT_BINARY_DIR}/stitch_material_test)
    add_test(NAME stitch_material_makes_its_folder
        COMMAND sh -c "rm -rf '${material_dir}' && '$<TARGET_FILE:stitch_material>' make '${material_dir}/new/folder' 64x48 400-400 && test -s '${material_dir}/new/folder/truth.csv' && test -s '${material_dir}/new/folder/frame_0000.jpg'")
endif()
