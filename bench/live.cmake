# live_rate: the depth-of-field and stitching processors fed 1920x1080 frames at 30 a second
# in real time, reporting results (placed frames) a second.
add_executable(live_rate ${CMAKE_CURRENT_LIST_DIR}/live_rate.cpp)
target_link_libraries(live_rate PRIVATE mirelva_edf mirelva_livestitch standin_common)
target_include_directories(live_rate PRIVATE ${CMAKE_SOURCE_DIR}/sdk/common ${CMAKE_SOURCE_DIR}/tests/imagepro/edf
                                             ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(live_rate PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
