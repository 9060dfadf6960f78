/*
 * Picks a picture decoder by looking at the data and forwards the work to it. ReadHeader passes
 * the first bytes and the name to DetermineFormat, gets the matching decoder from DecoderFor,
 * attaches the source to it and copies its size. MakeBmp then forwards to that decoder, so a
 * picture has to be opened first. Decoders are made on first use and kept for later pictures,
 * except the metafile one, which comes from a factory shared by all instances.
 */
#include "platform/picture/planydec.h"

#include <cctype>
#include <cstring>

#include "platform/picture/plbmpdec.h"
#include "platform/picture/plgifdec.h"
#include "platform/picture/pljpegdec.h"
#include "platform/picture/plpcxdec.h"
#include "platform/picture/plpgmdec.h"
#include "platform/picture/plpictdec.h"
#include "platform/picture/plpngdec.h"
#include "platform/picture/plppmdec.h"
#include "platform/picture/plpsddec.h"
#include "platform/picture/pltgadec.h"
#include "platform/picture/pltiffdec.h"

namespace {

PLAnyPicDecoder::MetafileDecoderFactory metafileFactory = nullptr;

// ASCII letters fold; code page 936 never uses '.' inside a double-byte character, so a
// match that starts with '.' cannot begin inside one.
bool NameContains(const char* name, const char* ext)
{
    // Only the name is folded, so ext must be given in lower case. A match may lie anywhere:
    // "A.WMF" and "a.wmf.bak" both contain ".wmf".
    const size_t n = std::strlen(ext);
    for (const char* p = name; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && std::tolower(static_cast<unsigned char>(p[i])) == ext[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

bool IsSpace(BYTE c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A PICT version opcode at offset: version 1 (0x1101) or version 2 (0x0011 0x02FF).
bool PictVersionAt(const BYTE* data, int size, int offset)
{
    // Each form checks its own length, so data ending two bytes after offset can still match
    // version 1.
    if (size < offset + 2) return false;
    const BYTE* p = data + offset;
    if (p[0] == 0x11 && p[1] == 0x01) return true;
    return size >= offset + 4 && p[0] == 0x00 && p[1] == 0x11 && p[2] == 0x02 && p[3] == 0xFF;
}

}  // namespace

PLAnyPicDecoder::PLAnyPicDecoder() = default;

// Called here while the decoders still exist, as the members are destroyed afterwards and the base
// destructor could no longer reach this override.
PLAnyPicDecoder::~PLAnyPicDecoder() { Reset(); }

void PLAnyPicDecoder::SetMetafileDecoderFactory(MetafileDecoderFactory factory) { metafileFactory = factory; }

PLPicFormat PLAnyPicDecoder::DetermineFormat(const BYTE* data, int size, const char* name)
{
    // The name decides before any data is looked at, so even a PNG named "x.wmf" counts as a
    // metafile, and null data does too.
    if (name && (NameContains(name, ".wmf") || NameContains(name, ".emf"))) return PL_FT_WMF;
    if (!data || size <= 0) return PL_FT_UNKNOWN;
    auto starts = [&](const char* sig, int n) { return size >= n && std::memcmp(data, sig, static_cast<size_t>(n)) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return PL_FT_PNG;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return PL_FT_JPEG;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return PL_FT_GIF;
    // The lengths are passed explicitly because these signatures contain zero bytes, where a
    // string comparison would stop.
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4)) return PL_FT_TIFF;
    if (starts("8BPS", 4)) return PL_FT_PSD;
    if (size >= 18 && data[0] == 'B' && data[1] == 'M') {
        // The info header's size, little-endian: bytes 28 00 00 00 (hex) give 40, which is in
        // range. The top byte is cast first because shifting 0x80 or more by 24 would overflow an
        // int.
        const DWORD header = data[14] | (data[15] << 8) | (data[16] << 16) | (static_cast<DWORD>(data[17]) << 24);
        if (header == 12 || (header >= 16 && header <= 124)) return PL_FT_WINBMP;
    }
    // One leading byte is weak evidence, so the version, encoding and bits-per-pixel fields must
    // be plausible too, and the full 128-byte header present.
    if (size >= 128 && data[0] == 0x0A && data[1] <= 5 && data[2] <= 1 &&
        (data[3] == 1 || data[3] == 2 || data[3] == 4 || data[3] == 8))
        return PL_FT_PCX;
    if (size >= 3 && data[0] == 'P' && IsSpace(data[2])) {
        if (data[1] == '2' || data[1] == '5') return PL_FT_PGM;
        if (data[1] == '3' || data[1] == '6') return PL_FT_PPM;
    }
    // Tried with the 512-byte file header and without it. The furthest byte read is at 512 + 10 +
    // 3 = 525, within kTestBytes.
    if (PictVersionAt(data, size, 512 + 10) || PictVersionAt(data, size, 10)) return PL_FT_PICT;
    // Tested last because TGA has no leading signature; the firmer tests get their chance first.
    if (PLTGADecoder::LooksLikeTGA(data, size)) return PL_FT_TGA;
    return PL_FT_UNKNOWN;
}

PLPicDecoder* PLAnyPicDecoder::DecoderFor(PLPicFormat format)
{
    // The format is the index. PL_FT_UNKNOWN has a slot as well, which stays empty because the
    // switch throws for it.
    std::unique_ptr<PLPicDecoder>& slot = decoders_[format];
    if (format == PL_FT_WMF) {
        // A fresh one each time: the factory may have been set since.
        slot.reset(metafileFactory ? metafileFactory() : nullptr);
        if (!slot) throw PLTextException(PL_ERRFORMAT_NOT_COMPILED, "metafiles cannot be decoded here");
        return slot.get();
    }
    if (slot) return slot.get();
    switch (format) {
    case PL_FT_WINBMP: slot.reset(new PLBmpDecoder); break;
    case PL_FT_TGA: slot.reset(new PLTGADecoder); break;
    case PL_FT_TIFF: slot.reset(new PLTIFFDecoder); break;
    case PL_FT_JPEG: slot.reset(new PLJPEGDecoder); break;
    case PL_FT_PICT: slot.reset(new PLPictDecoder); break;
    case PL_FT_PNG: slot.reset(new PLPNGDecoder); break;
    case PL_FT_PCX: slot.reset(new PLPCXDecoder); break;
    case PL_FT_PGM: slot.reset(new PLPGMDecoder); break;
    case PL_FT_GIF: slot.reset(new PLGIFDecoder); break;
    case PL_FT_PPM: slot.reset(new PLPPMDecoder); break;
    case PL_FT_PSD: slot.reset(new PLPSDDecoder); break;
    default: throw PLTextException(PL_ERRUNKNOWN_FILE_TYPE, "unknown picture format");
    }
    return slot.get();
}

void PLAnyPicDecoder::ReadHeader()
{
    PLDataSource* src = GetDataSource();
    // Short data is tested at its real length: with 100 bytes left the tests see 100, not 528.
    const int available = src->GetBytesLeft() < kTestBytes ? src->GetBytesLeft() : kTestBytes;
    const BYTE* head = src->GetBufferPtr(kTestBytes);
    const PLPicFormat format = DetermineFormat(head, available, src->GetName());
    PLPicDecoder* decoder = DecoderFor(format);
    // Set after DecoderFor, which may throw, and before Attach, so that if Attach throws a later
    // Reset still closes this decoder.
    current_ = decoder;
    format_ = format;
    decoder->Attach(src);
    SetSize(decoder->GetWidth(), decoder->GetHeight(), decoder->HasAlpha());
}

void PLAnyPicDecoder::MakeBmp(PLBmp* bmp, int bitsWanted)
{
    if (!current_) throw PLTextException(PL_ERRINTERNAL, "no picture opened");
    // The budget is passed on at decoding time, so one set after the picture was opened still
    // counts.
    current_->SetBudget(GetBudget());
    current_->MakeBmp(bmp, bitsWanted);
}

void PLAnyPicDecoder::DecodeImage(PLBmp* bmp)
{
    MakeBmp(bmp, 32);
}

void PLAnyPicDecoder::Reset()
{
    // Closes the decoder but leaves it in its slot for the next picture of that format.
    if (current_) current_->Close();
    current_ = nullptr;
    format_ = PL_FT_UNKNOWN;
}
