#pragma once

#include <opencv2/core.hpp>

// Translation between camera frame buffers and the 8-bit, 3-channel matrices the frame
// processors work on. Pixel type codes:
//   0  8 bits per channel, 3 channels  (default stride: width * 3 rounded up to 4 bytes)
//   1 16 bits per channel, 3 channels  (default stride: width * 6 rounded up to 4 bytes)
//   2  8 bits per channel, 4 channels  (default stride: width * 4)
//   3 16 bits per channel, 4 channels  (default stride: width * 8)
// Any other code is handled as code 0. Channel order is never changed; a fourth channel is
// dropped or added. Buffers are top-down.

// Code 0 wraps the caller's buffer without copying (valid only while the buffer is); the
// other codes return a new matrix, 16-bit samples divided by 257 and rounded. A stride of 0
// means the default. A null buffer, a size of 0 or less, a stride shorter than one row of
// pixels or an odd stride for 16-bit samples gives an empty matrix.
cv::Mat frameToMat(int pixelType, const void *data, int width, int height, int stride = 0);

// Takes an 8-bit, 3-channel matrix. Code 1 multiplies samples by 257 into 16 bits, code 3
// does the same and appends an alpha of 65535, code 2 appends an alpha of 255; code 0 and
// any other code return the matrix itself (shared). A matrix of another type gives an empty
// matrix for codes 1 to 3.
cv::Mat matToFrame(int pixelType, const cv::Mat &mat);
