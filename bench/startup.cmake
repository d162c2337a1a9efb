# The main window's start-up with damaged and oversized settings files against none.
mirelva_add_bench(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp
    LIBS mirelva_ui mirelva_resources Qt5::Widgets)
target_compile_definitions(startup_bench PRIVATE MIRELVA_APP_DIR="${MIRELVA_APP_DIR}")
add_dependencies(startup_bench raverad kestnam)
