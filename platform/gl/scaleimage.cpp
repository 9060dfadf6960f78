/*
 * Resizes 8-bit RGB or RGBA images on the CPU with integer arithmetic. gluScaleImage checks its
 * arguments, gets the padded row lengths from RowBytes, then averages a block of source pixels for
 * each target pixel. The only OpenGL state it reads is the two pixel alignments.
 */
#include <cstddef>
#include <cstdint>

#include "platform/gl/gl.h"

namespace {

int Components(GLenum format)
{
    // Zero marks a format that gluScaleImage refuses.
    switch (format) {
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    default: return 0;
    }
}

// The packing a row follows; the defaults when no context answers.
size_t RowBytes(GLint width, int components, GLenum alignmentName)
{
    // Preset because glGetIntegerv writes nothing without OSMesa.
    GLint alignment = 4;
    glGetIntegerv(alignmentName, &alignment);
    if (alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8) alignment = 4;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(components);
    // Rounds up to a multiple of the alignment: 5 RGB pixels are 15 bytes, and (15 + 3) / 4 * 4
    // gives 16.
    return (bytes + static_cast<size_t>(alignment) - 1) / static_cast<size_t>(alignment) *
           static_cast<size_t>(alignment);
}

}  // namespace

GLint gluScaleImage(GLenum format, GLint widthIn, GLint heightIn, GLenum typeIn, const void* dataIn, GLint widthOut,
                    GLint heightOut, GLenum typeOut, void* dataOut)
{
    const int n = Components(format);
    if (!n || typeIn != GL_UNSIGNED_BYTE || typeOut != GL_UNSIGNED_BYTE) return GLU_INVALID_ENUM;
    if (widthIn < 0 || heightIn < 0 || widthOut < 0 || heightOut < 0) return GLU_INVALID_VALUE;
    // An empty image succeeds with nothing written, even with null buffers; this also keeps zero
    // out of the divisions below.
    if (!widthIn || !heightIn || !widthOut || !heightOut) return 0;
    if (!dataIn || !dataOut) return GLU_INVALID_VALUE;
    const size_t inRow = RowBytes(widthIn, n, GL_UNPACK_ALIGNMENT);
    const size_t outRow = RowBytes(widthOut, n, GL_PACK_ALIGNMENT);
    const auto* in = static_cast<const uint8_t*>(dataIn);
    auto* out = static_cast<uint8_t*>(dataOut);
    // Each target pixel is the mean of the source pixels its area covers (at least one).
    for (int64_t y = 0; y < heightOut; ++y) {
        // Shrinking 5 rows to 2 gives the ranges 0-2 and 2-5, end excluded: no gap and no overlap.
        // The 64-bit y keeps the product from overflowing.
        const int64_t y0 = y * heightIn / heightOut;
        int64_t y1 = (y + 1) * heightIn / heightOut;
        // When enlarging, the range can be empty: from 2 rows to 4, target row 0 gives 0-0 and
        // becomes 0-1. Since y0 is below heightIn, y1 stays within the image.
        if (y1 <= y0) y1 = y0 + 1;
        for (int64_t x = 0; x < widthOut; ++x) {
            const int64_t x0 = x * widthIn / widthOut;
            int64_t x1 = (x + 1) * widthIn / widthOut;
            if (x1 <= x0) x1 = x0 + 1;
            uint64_t sum[4] = {};
            for (int64_t sy = y0; sy < y1; ++sy) {
                const uint8_t* p = in + static_cast<size_t>(sy) * inRow + static_cast<size_t>(x0) * n;
                for (int64_t sx = x0; sx < x1; ++sx, p += n)
                    for (int c = 0; c < n; ++c) sum[c] += p[c];
            }
            const uint64_t count = static_cast<uint64_t>((y1 - y0) * (x1 - x0));
            uint8_t* q = out + static_cast<size_t>(y) * outRow + static_cast<size_t>(x) * n;
            // Adding half the count rounds to nearest: a sum of 5 over 2 pixels gives 3.
            for (int c = 0; c < n; ++c) q[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return 0;
}
