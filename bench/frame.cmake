# The per-frame conversions against a plain copy of the same frame.
mirelva_add_bench(frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp LIBS mirelva_app)
