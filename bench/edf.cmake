# The depth-of-field engine: align + fuse + publish of one frame at 1920x1080, the fusion
# quality on the camera-SDK stand-in's focus sweep and on a textured relief, the
# command-line stacker edf_stack, and the stack tools edf_makestack and edf_measure.
# The stack figures align the inputs by ECC (OpenCV's video module).
find_library(MIRELVA_OPENCV_imgcodecs opencv_imgcodecs REQUIRED)
find_library(MIRELVA_OPENCV_video opencv_video REQUIRED)
mirelva_add_bench(edf_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/edf_bench.cpp
    LIBS mirelva_edf standin_common ${MIRELVA_OPENCV_video})
target_include_directories(edf_bench PRIVATE ${CMAKE_SOURCE_DIR}/sdk/common ${CMAKE_SOURCE_DIR}/tests/imagepro/edf)
foreach(tool edf_stack edf_makestack edf_measure)
    add_executable(${tool} ${CMAKE_CURRENT_LIST_DIR}/${tool}.cpp)
    target_link_libraries(${tool} PRIVATE mirelva_edf ${MIRELVA_OPENCV_imgcodecs} ${MIRELVA_OPENCV_video})
    target_include_directories(${tool} PRIVATE ${CMAKE_SOURCE_DIR}/tests/imagepro/edf)
    set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()
target_link_libraries(edf_makestack PRIVATE standin_common)
target_include_directories(edf_makestack PRIVATE ${CMAKE_SOURCE_DIR}/sdk/common)
