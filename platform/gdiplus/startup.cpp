/*
 * Counts users and hands out tokens from two process-wide atomics; a startup refused for its
 * arguments or version changes neither and writes nothing back.
 */
#include "platform/gdiplus/startup.h"

#include <atomic>

namespace Gdiplus {

namespace {
std::atomic<ULONG_PTR> users{0};
// Starts at 1 because GdiplusShutdown ignores a zero token.
std::atomic<ULONG_PTR> nextToken{1};
}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
    if (!token || !input) return InvalidParameter;
    if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
    if (output) *output = GdiplusStartupOutput();
    ++users;
    *token = nextToken++;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token)
{
    if (token != 0 && users > 0) --users;
}

}  // namespace Gdiplus
