# The stitching view: one repaint of its shown mosaic region at 1600 x 1000.
mirelva_add_bench(processview_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/processview_bench.cpp LIBS mirelva_views)
