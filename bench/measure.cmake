mirelva_add_bench(measure_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/measure_bench.cpp LIBS mirelva_measure)
