// The FITS writer: copies each channel out of the interleaved, row-padded pixels into a
// plane buffer and writes the planes one after another into a new primary image.
#include "fitswriter.h"

#include <fitsio.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct SampleType {
    int bitpix;   // value given to fits_create_img
    int dataType; // CFITSIO type of the buffer
    int size;     // bytes per sample
};

SampleType sampleType(int bitpix)
{
    switch (bitpix) {
    case SHORT_IMG:
        return {SHORT_IMG, TSHORT, 2};
    case USHORT_IMG:
        return {USHORT_IMG, TUSHORT, 2};
    case LONG_IMG:
        return {LONG_IMG, TINT, 4};
    case ULONG_IMG:
        return {ULONG_IMG, TUINT, 4};
    case LONGLONG_IMG:
        return {LONGLONG_IMG, TLONGLONG, 8};
    case FLOAT_IMG:
        return {FLOAT_IMG, TFLOAT, 4};
    case DOUBLE_IMG:
        return {DOUBLE_IMG, TDOUBLE, 8};
    case SBYTE_IMG:
        return {SBYTE_IMG, TSBYTE, 1};
    default:
        return {BYTE_IMG, TBYTE, 1};
    }
}

} // namespace

namespace {

// Creates the file with `create`, writes the image into it and closes it; dataEnd gets
// where its data unit ends, the length the whole file must have, and created whether a
// file was made at all. Returns CFITSIO's status.
template <typename Create>
int writeImage(Create create, int width, int height, const void* pixels, int channels, int bitpix,
               LONGLONG& dataEnd, bool& created)
{
    created = false;
    if (!pixels || width <= 0 || height <= 0 || channels <= 0)
        return BAD_DIMEN;

    const SampleType type = sampleType(bitpix);
    // Both factors are below 2^31, so the products fit before the size checks.
    const std::uint64_t pixelCount = std::uint64_t(width) * std::uint64_t(height);
    const std::uint64_t rowSamples = std::uint64_t(width) * std::uint64_t(channels);
    const std::uint64_t sizeLimit = std::numeric_limits<std::size_t>::max() / 16;
    if (pixelCount > sizeLimit || rowSamples > sizeLimit)
        return BAD_DIMEN;
    const std::uint64_t rowBytes = (rowSamples * type.size + 3) & ~std::uint64_t(3);

    fitsfile* file = nullptr;
    int status = 0;
    create(&file, &status);
    if (!file) {
        // It exists, or the folder is missing or not writable: reported by the caller.
        fits_clear_errmsg();
        return status ? status : FILE_NOT_CREATED;
    }
    created = true;

    long axes[3] = {width, height, channels};
    fits_create_img(file, type.bitpix, channels == 1 ? 2 : 3, axes, &status);

    std::vector<unsigned char> plane;
    try {
        plane.resize(std::size_t(pixelCount) * type.size);
    } catch (const std::bad_alloc&) {
        status = MEMORY_ALLOCATION;
    }
    const auto* bytes = static_cast<const unsigned char*>(pixels);
    for (int k = 0; k < channels && status == 0; ++k) {
        unsigned char* out = plane.data();
        for (int y = 0; y < height; ++y) {
            const unsigned char* in = bytes + std::uint64_t(y) * rowBytes + std::uint64_t(k) * type.size;
            for (int x = 0; x < width; ++x) {
                std::memcpy(out, in, type.size);
                out += type.size;
                in += std::size_t(channels) * type.size;
            }
        }
        LONGLONG first[3] = {1, 1, k + 1};
        fits_write_pixll(file, type.dataType, first, LONGLONG(pixelCount), plane.data(), &status);
    }

    LONGLONG headStart = 0;
    LONGLONG dataStart = 0;
    dataEnd = 0;
    fits_get_hduaddrll(file, &headStart, &dataStart, &dataEnd, &status);
    fits_close_file(file, &status);
    return status;
}

} // namespace

bool writeFits(const char* path, int width, int height, const void* pixels, int channels, int bitpix)
{
    if (!path || !*path)
        return false;
    // The disk-file entry takes the name literally: "(1)", "[1]", a leading "!" or a
    // trailing ".gz" are parts of the name, not CFITSIO file-name syntax.
    const auto create = [path](fitsfile** file, int* status) { fits_create_diskfile(file, path, status); };
    LONGLONG dataEnd = 0;
    bool created = false;
    int status = writeImage(create, width, height, pixels, channels, bitpix, dataEnd, created);
    if (!created)
        return false; // nothing of ours was made
    // Where the data unit ends: CFITSIO does not check the final flush of its stream, so
    // a full disk could cut the file short unnoticed.
    struct stat info;
    if (status == 0 && (stat(path, &info) != 0 || LONGLONG(info.st_size) < dataEnd))
        status = WRITE_ERROR;
    if (status != 0) {
        fits_report_error(stderr, status);
        // The file is ours (it did not exist before): leave no partial image behind.
        std::remove(path);
        return false;
    }
    return true;
}

bool writeFitsThrough(const std::function<bool(const unsigned char*, std::size_t)>& sink, int width, int height,
                      const void* pixels, int channels, int bitpix)
{
    std::size_t size = 2880;
    void* buffer = std::malloc(size);
    if (!buffer)
        return false;
    // The buffer grows by reallocation and stays the caller's after the close.
    void* (*grow)(void*, std::size_t) = [](void* p, std::size_t n) { return std::realloc(p, n); };
    const auto create = [&](fitsfile** file, int* status) {
        fits_create_memfile(file, &buffer, &size, 2880 * 64, grow, status);
    };
    LONGLONG dataEnd = 0;
    bool created = false;
    const int status = writeImage(create, width, height, pixels, channels, bitpix, dataEnd, created);
    const bool written = status == 0 && dataEnd > 0 && std::uint64_t(dataEnd) <= size &&
                         sink(static_cast<const unsigned char*>(buffer), std::size_t(dataEnd));
    std::free(buffer);
    if (status != 0)
        fits_clear_errmsg();
    return written;
}
