# The depth-of-field engine: align + fuse + publish of one frame at 1920x1080, the fusion
# quality on the camera-SDK stand-in's focus sweep, and the command-line stacker edf_stack.
find_library(MIRELVA_OPENCV_imgcodecs opencv_imgcodecs REQUIRED)
mirelva_add_bench(edf_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/edf_bench.cpp LIBS mirelva_edf standin_common)
target_include_directories(edf_bench PRIVATE ${CMAKE_SOURCE_DIR}/sdk/common ${CMAKE_SOURCE_DIR}/tests/imagepro/edf)
add_executable(edf_stack ${CMAKE_CURRENT_LIST_DIR}/edf_stack.cpp)
target_link_libraries(edf_stack PRIVATE mirelva_edf ${MIRELVA_OPENCV_imgcodecs})
target_include_directories(edf_stack PRIVATE ${CMAKE_SOURCE_DIR}/tests/imagepro/edf)
set_target_properties(edf_stack PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
