// The picture kit's decoder base: a decoder reads a picture from a data source and makes a
// 32-bit bitmap of it. Formats derive from it; PLAnyPicDecoder picks the format itself.
#pragma once

#include <memory>

#include "platform/picture/plbmp.h"
#include "platform/picture/plbudget.h"
#include "platform/picture/pldatasrc.h"
#include "platform/picture/plreader.h"
#include "platform/win/types.h"

struct IStream;

class PLPicDecoder : public PLObject {
public:
    PLPicDecoder();
    ~PLPicDecoder() override;
    PLPicDecoder(const PLPicDecoder&) = delete;
    PLPicDecoder& operator=(const PLPicDecoder&) = delete;

    // Takes the source (deleted by Close) and reads the picture's header.
    virtual void Open(PLDataSource* dataSrc);
    // Reads the header from a source that stays its owner's.
    virtual void Attach(PLDataSource* dataSrc);
    // After Open: makes bmp a bitmap of the picture. Only 32 bits per pixel are made. On an
    // error the bitmap is left empty and the kit's error passes on.
    virtual void MakeBmp(PLBmp* bmp, int bitsWanted);
    // Ends the decode; deletes the data source when it was taken by Open.
    virtual void Close();

    // Open, MakeBmp and Close over a block of memory; on an error the bitmap is left empty.
    void MakeBmpFromMemory(const BYTE* data, int size, PLBmp* bmp, int bitsWanted = 32,
                           PLIProgressNotification* progressSink = nullptr, const char* name = "memory");
    // The same over a COM stream; the player provides it (player/PicDecoder.cpp). The
    // caller keeps its reference to the stream.
    void MakeBmpFromStream(IStream* stream, const char* name, PLBmp* bmp, int bitsWanted,
                           PLIProgressNotification* progressSink);

    // The budget the bitmaps made from now on take their memory from, for as long as its
    // owner keeps it; none (null) by default.
    void SetBudget(const std::shared_ptr<PLPictureBudget>& budget) { budget_ = budget; }
    std::shared_ptr<PLPictureBudget> GetBudget() const { return budget_.lock(); }

    PLDataSource* GetDataSource() const { return dataSrc_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    bool HasAlpha() const { return hasAlpha_; }

    // Largest picture the kit makes: a side of 65535 pixels and 64 Mi pixels in all.
    static const int kMaxSide = 65535;
    static const long long kMaxPixels = 1LL << 26;
    // Whether 0 < width, height and the size is within the limits.
    static bool SizeAllowed(long long width, long long height);
    // Raises the kit's error unless the size is allowed.
    static void CheckSize(long long width, long long height);

protected:
    // Reads the header from GetDataSource(): sets the size (SetSize) and the alpha flag.
    virtual void ReadHeader() = 0;
    // Writes every pixel of bmp, which has the header's size and 32 bits per pixel.
    virtual void DecodeImage(PLBmp* bmp) = 0;
    // Frees what ReadHeader and DecodeImage kept.
    virtual void Reset() {}
    // After ReadHeader: the memory DecodeImage needs beside the bitmap, in bytes, when it
    // grows with the picture.
    virtual long long WorkingBytes() const { return 0; }
    // Whether DecodeImage writes every pixel whenever it returns, so that the bitmap need not
    // be cleared first.
    virtual bool WritesEveryPixel() const { return false; }

    void SetSize(long long width, long long height, bool hasAlpha);
    // The source's bytes from its read position to the end, for parsing in memory.
    PLReader WholeData() const;

    // Line y of bmp counted from the top.
    static DWORD* Line(PLBmp* bmp, int y)
    {
        return reinterpret_cast<DWORD*>(bmp->GetLineArray()[bmp->GetHeight() - 1 - y]);
    }
    static DWORD Pixel(unsigned r, unsigned g, unsigned b, unsigned a = 255)
    {
        return (static_cast<DWORD>(a) << 24) | (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | b;
    }

private:
    PLDataSource* dataSrc_ = nullptr;
    std::weak_ptr<PLPictureBudget> budget_;
    bool ownsSource_ = false;
    int width_ = 0;
    int height_ = 0;
    bool hasAlpha_ = false;
};
