# Painting the histogram and handing histograms over from another thread.
mirelva_add_bench(histogram_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/histogram_bench.cpp LIBS mirelva_panels)
