# The result table and the window with thousands of shapes: open, tab switch, undo and
# redo of a removal of all shapes, memory per shape.
mirelva_add_bench(measuretable_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/measuretable_bench.cpp
    LIBS mirelva_ui mirelva_resources Qt5::Widgets)
target_compile_definitions(measuretable_bench PRIVATE MIRELVA_APP_DIR="${MIRELVA_APP_DIR}"
    MIRELVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(measuretable_bench raverad kestnam)
