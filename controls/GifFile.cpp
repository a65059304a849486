/*
 * Saves a bitmap as a GIF. Its 32-bit pixels are split into red, green and blue planes, and giflib
 * quantises them to a palette of at most 256 colours and encodes the image into memory. Only then
 * is the file written through CFileReplacement's Begin, Write and Commit. Failures come back as
 * errno-style codes in osError.
 */
#include "GifFile.h"

#include <cerrno>

#include <gif_lib.h>

#include <vector>

#include "platform/core/FileReplacement.h"

namespace {
struct GifCloser {
    GifFileType* gif;
    ~GifCloser()
    {
        if (gif) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
    }
};

// The image is made in memory, so that a failing write tells its own reason (a full disk's).
int AppendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    // UserData is the vector passed to EGifOpen; returning length tells giflib that everything was
    // written.
    auto* bytes = static_cast<std::vector<GifByteType>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

bool WriteQuantised(std::vector<GifByteType>& bytes, int width, int height, std::vector<GifByteType>& red,
                    std::vector<GifByteType>& green, std::vector<GifByteType>& blue)
{
    int colours = 256;
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    if (!map)
        return false;
    std::vector<GifByteType> indices(static_cast<size_t>(width) * height);
    if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours, red.data(),
                          green.data(), blue.data(), indices.data(), map->Colors) == GIF_ERROR) {
        GifFreeMapObject(map);
        return false;
    }
    int error = 0;
    GifCloser file{EGifOpen(&bytes, AppendBytes, &error)};
    bool ok = file.gif && EGifPutScreenDesc(file.gif, width, height, 8, 0, map) != GIF_ERROR &&
              EGifPutImageDesc(file.gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(file.gif, indices.data() + static_cast<size_t>(y) * width, width) != GIF_ERROR;
    GifFreeMapObject(map);
    if (file.gif) {
        // ok holds only if every row and the close succeeded.
        ok = EGifCloseFile(file.gif, &error) != GIF_ERROR && ok;
        file.gif = nullptr;
    }
    return ok;
}
}  // namespace

BOOL WriteGifFile(const CBitmap& bitmap, const char* path, int* osError)
{
    const auto fail = [osError](int error) {
        if (osError)
            *osError = error;
        return FALSE;
    };
    if (!bitmap.GetSafeHandle() || !path || !*path)
        return fail(EINVAL);
    const CSize size = bitmap.GetBitmapDimension();
    const size_t pixels = static_cast<size_t>(size.cx) * size.cy;
    // Each pixel takes four bytes: blue, green, red, then one that is ignored, so pixel i's red is
    // bits[4i + 2].
    std::vector<BYTE> bits(pixels * 4);
    if (bitmap.GetBitmapBits(static_cast<DWORD>(bits.size()), bits.data()) != bits.size())
        return fail(EIO);
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        blue[i] = bits[i * 4];
        green[i] = bits[i * 4 + 1];
        red[i] = bits[i * 4 + 2];
    }
    CFileReplacement replacement;
    // A nonzero result is an error. The file is touched only after encoding succeeds, and a failed
    // write is discarded.
    if (const int error = replacement.Begin(path))
        return fail(error);
    std::vector<GifByteType> bytes;
    if (!WriteQuantised(bytes, size.cx, size.cy, red, green, blue)) {
        replacement.Discard();
        return fail(EIO);
    }
    if (const int error = replacement.Write(bytes.data(), bytes.size())) {
        replacement.Discard();
        return fail(error);
    }
    if (const int error = replacement.Commit())
        return fail(error);
    return TRUE;
}
