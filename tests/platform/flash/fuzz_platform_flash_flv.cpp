// libFuzzer target: any bytes read as an FLV file are refused with a reason or give
// frames that decode, or are passed over, without a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/flash/flv.h"
#include "platform/flash/swfvideo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    flash::FlvMedia media;
    std::string error;
    if (!flash::ReadFlv(data, size, &media, &error)) return 0;
    if (flash::VideoDecoder::Plays(media.video->codec)) {
        flash::VideoDecoder decoder(media.video);
        for (uint16_t n : {0, 2, 1})
            if (n < media.frameTimes.size()) decoder.FrameAt(n);
    }
    zvmedia::Pcm pcm;
    for (const auto& packet : media.soundPackets)
        if (media.soundFormat.Plays()) flash::DecodeSoundData(media.soundFormat, packet.data(), packet.size(), &pcm);
    return 0;
}
