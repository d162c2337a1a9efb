// The memory the system can still give the program, asked before a large allocation
// whose size comes from outside (an image file's declared size).
#pragma once

#include <cstdint>
#include <string>

// Bytes available now without swapping: the kernel's estimate, lowered to what the
// program's control group still allows. 0 when neither can be read.
std::int64_t availableMemory();
// The same, with /proc and /sys read below root (for tests).
std::int64_t availableMemoryUnder(const std::string& root);
