# The USB frame road's steps against a plain copy of the same frame, dark-field correction
# of a 20 Mpixel frame, the recorder's per-frame call, and a plain program that streams a
# simulated 4K camera into an offscreen live view for ten seconds.
mirelva_add_bench(cameraroad_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cameraroad_bench.cpp
    LIBS mirelva_views mirelva_camera Qt5::Widgets)
target_compile_definitions(cameraroad_bench PRIVATE MIRELVA_APP_DIR="${MIRELVA_APP_DIR}")
add_dependencies(cameraroad_bench raverad kestnam)

add_executable(usblive_bench ${CMAKE_CURRENT_LIST_DIR}/usblive_bench.cpp)
target_link_libraries(usblive_bench PRIVATE mirelva_views mirelva_camera Qt5::Widgets)
target_compile_definitions(usblive_bench PRIVATE MIRELVA_APP_DIR="${MIRELVA_APP_DIR}")
set_target_properties(usblive_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(usblive_bench raverad kestnam)
target_include_directories(usblive_bench PRIVATE ${CMAKE_SOURCE_DIR}/sdk/raverad)

# The whole program path: the main window opening a simulated 4K camera through the
# control panel and streaming it with all panels shown.
add_executable(liveview_bench ${CMAKE_CURRENT_LIST_DIR}/liveview_bench.cpp)
target_link_libraries(liveview_bench PRIVATE mirelva_ui mirelva_panels mirelva_views mirelva_camera mirelva_resources Qt5::Widgets)
target_compile_definitions(liveview_bench PRIVATE MIRELVA_APP_DIR="${MIRELVA_APP_DIR}")
set_target_properties(liveview_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(liveview_bench raverad kestnam)
target_include_directories(liveview_bench PRIVATE ${CMAKE_SOURCE_DIR}/sdk/raverad)
