# The live canvas: a frame into its picture against a memcpy of the frame, and one paint.
mirelva_add_bench(canvas_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/canvas_bench.cpp LIBS mirelva_views)
