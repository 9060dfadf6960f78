/*
 * Decodes a JPEG in two steps over one libjpeg object kept in state_. ReadHeader checks the
 * signature, creates the object, reads the header and picks the output colours; DecodeImage then
 * runs the decompression and writes one bitmap line per output line. Errors inside libjpeg jump
 * back to the setjmp of the method then running, which turns the stored code and message into a
 * PLTextException. Reset frees the object and may be called at any stage.
 */
#include "platform/picture/pljpegdec.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {
// Progressive pictures with absurd numbers of scans take unbounded time.
const int kMaxScans = 1000;
}  // namespace

// The callbacks get back to this struct through client_data. It is freed by Reset, not where an
// error is raised, so code and message are still valid when the exception is built from them.
struct PLJPEGDecoder::State {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    jmp_buf jump;
    // Set once jpeg_create_decompress has returned; before that info holds nothing that may be
    // destroyed.
    bool created = false;
    int code = PL_ERRFORMAT_UNKNOWN;
    // The 8 extra bytes make room for the "JPEG: " prefix, 6 characters, before a libjpeg text of
    // full length.
    char message[JMSG_LENGTH_MAX + 8] = "";
};

namespace {

PLJPEGDecoder::State* StateOf(j_common_ptr info) { return reinterpret_cast<PLJPEGDecoder::State*>(info->client_data); }

// libjpeg is C: its errors leave by longjmp, never by a C++ exception.
void OnErrorExit(j_common_ptr info)
{
    PLJPEGDecoder::State* state = StateOf(info);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    std::snprintf(state->message, sizeof state->message, "JPEG: %s", text);
    std::longjmp(state->jump, 1);
}

// Negative levels are libjpeg's warnings, after which it would go on with made-up data. The two
// chosen here end the decode instead; other messages are dropped without being printed.
void OnMessage(j_common_ptr info, int level)
{
    // Data that ends early or cannot be decoded is damage, not a warning.
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HUFF_BAD_CODE)) {
        StateOf(info)->code = info->err->msg_code == JWRN_JPEG_EOF ? PL_ERREND_OF_FILE : PL_ERRFORMAT_UNKNOWN;
        OnErrorExit(info);
    }
}

// Called by libjpeg while it works. Scan 1000 still passes; when scan 1001 is reached the decode
// is given up through the same jump as a library error.
void OnProgress(j_common_ptr info)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) {
        StateOf(info)->code = PL_ERRFORMAT_UNKNOWN;
        std::snprintf(StateOf(info)->message, sizeof StateOf(info)->message, "JPEG: too many scans");
        std::longjmp(StateOf(info)->jump, 1);
    }
}

}  // namespace

// The base destructor cannot reach this class's Reset, so the libjpeg memory is freed here, before
// the base deletes the data source.
PLJPEGDecoder::~PLJPEGDecoder() { Reset(); }

void PLJPEGDecoder::Reset()
{
    if (!state_) return;
    if (state_->created) jpeg_destroy_decompress(&state_->info);
    delete state_;
    state_ = nullptr;
}

void PLJPEGDecoder::ReadHeader()
{
    Reset();
    PLReader in = WholeData();
    // The size is tested first so that the three signature bytes exist when they are read.
    if (in.Size() < 3 || in.Data()[0] != 0xFF || in.Data()[1] != 0xD8 || in.Data()[2] != 0xFF)
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "not a JPEG file");
    state_ = new State;
    State* s = state_;
    // The error handlers must be in place before the first libjpeg call, since creating the object
    // can already fail.
    s->info.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = OnErrorExit;
    s->errors.emit_message = OnMessage;
    s->info.client_data = s;
    // A failure in the calls below comes back here. state_ stays set after the throw, and Close or
    // the destructor frees it.
    if (setjmp(s->jump)) throw PLTextException(s->code, s->message);
    jpeg_create_decompress(&s->info);
    s->created = true;
    // Set after the create call, which clears the struct except for err and client_data.
    s->progress.progress_monitor = OnProgress;
    s->info.progress = &s->progress;
    // libjpeg keeps a pointer to these bytes and DecodeImage reads on from them, so the data
    // source must stay open until then.
    jpeg_mem_src(&s->info, in.Data(), static_cast<unsigned long>(in.Size()));
    jpeg_read_header(&s->info, TRUE);
    const J_COLOR_SPACE space = s->info.jpeg_color_space;
    // libjpeg cannot turn CMYK into RGB, so these pictures come out as four channels and
    // DecodeImage converts them. BGRA byte order matches the bitmap's DWORDs, so other pictures
    // are decoded straight into its lines.
    if (space == JCS_CMYK || space == JCS_YCCK) s->info.out_color_space = JCS_CMYK;
    else s->info.out_color_space = JCS_EXT_BGRA;
    SetSize(s->info.image_width, s->info.image_height, false);
}

long long PLJPEGDecoder::WorkingBytes() const
{
    if (!state_ || !jpeg_has_multiple_scans(&state_->info)) return 0;
    long long blocks = 0;
    for (int c = 0; c < state_->info.num_components; ++c) {
        const jpeg_component_info& comp = state_->info.comp_info[c];
        blocks += static_cast<long long>(comp.width_in_blocks) * comp.height_in_blocks;
    }
    // Coefficients take 64 values of 2 bytes per block. A 1600 x 1200 picture with halved colour
    // planes has 30000 + 7500 + 7500 blocks, which makes 5760000 bytes.
    return blocks * DCTSIZE2 * static_cast<long long>(sizeof(JCOEF));
}

void PLJPEGDecoder::DecodeImage(PLBmp* bmp)
{
    if (!state_) throw PLTextException(PL_ERRINTERNAL, "JPEG not opened");
    State* s = state_;
    const int w = GetWidth();
    const bool cmyk = s->info.out_color_space == JCS_CMYK;
    std::vector<JSAMPLE> cmykLine(cmyk ? static_cast<size_t>(w) * 4 : 0);
    // The jump target set in ReadHeader died when that method returned, so a new one is needed
    // before libjpeg is called again. It comes after cmykLine is built, so that the throw releases
    // the vector.
    if (setjmp(s->jump)) throw PLTextException(s->code, s->message);
    // With several scans this call reads them all before the first line comes out.
    jpeg_start_decompress(&s->info);
    // The bitmap is not cleared: each of its lines is one output line.
    if (static_cast<int>(s->info.output_width) != w || static_cast<int>(s->info.output_height) != GetHeight())
        throw PLTextException(PL_ERRINTERNAL, "JPEG: output size differs from the picture's");
    while (s->info.output_scanline < s->info.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const int y = static_cast<int>(s->info.output_scanline);
        JSAMPROW row = cmyk ? cmykLine.data() : reinterpret_cast<JSAMPROW>(Line(bmp, y));
        if (jpeg_read_scanlines(&s->info, &row, 1) != 1) throw PLTextException(PL_ERREND_OF_FILE, "JPEG: no more lines");
        if (cmyk) {
            // Adobe writes CMYK inverted, so each channel is (255 - C) and (255 - K).
            DWORD* out = Line(bmp, y);
            const JSAMPLE* p = cmykLine.data();
            for (int x = 0; x < w; ++x, p += 4) {
                const unsigned k = p[3];
                // Multiplies the inverted channels and rounds: 200 with k = 128 gives (25600 +
                // 127) / 255 = 100.
                out[x] = Pixel((p[0] * k + 127) / 255, (p[1] * k + 127) / 255, (p[2] * k + 127) / 255);
            }
        }
    }
    // Reads on to the end marker, so a file that stops right after its last line is still refused.
    jpeg_finish_decompress(&s->info);
}
