// libFuzzer target for the TIFF strip reader: every input goes through the same calls
// as the JPEG-in-TIFF loader, over a stream held in memory.
#include "tiffreader.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> copy(data, data + size);
    TiffReaderPtr reader(tiffReaderOpenStream(fmemopen(copy.data(), copy.size(), "rb"), size));
    if (tiffReaderWasError(reader.get()) || tiffReaderCountFrames(reader.get()) == 0 ||
        tiffReaderWasError(reader.get()))
        return 0;
    const std::uint64_t raw = tiffReaderRawSize(reader.get());
    if (raw > size)
        __builtin_trap(); // strips are bounded by the file
    std::vector<std::uint8_t> buffer(raw);
    if (raw && tiffReaderReadRaw(reader.get(), buffer.data()))
        tiffReaderReadFrame(reader.get()); // the next directory, if any
    return 0;
}
