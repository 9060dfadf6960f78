// A text's glyphs made ready ahead, on the thread that will lay it out and draw it: the
// fonts its runs name, each glyph's advance and its antialiased picture, kept in that
// thread's font engines. The text services then find them when the text streams in and
// first draws. The work runs in slices, between frames, and holds the fonts while it lives.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/richedit/textserv.h"

namespace richedit {

class TextWarmer {
public:
    // Texts longer than this are not made ready: reading one takes a slice of its own.
    static constexpr size_t kMaxBytes = size_t(32) << 10;

    // data: RTF, or plain text in the code page, as EM_STREAMIN reads it; the default
    // formats and resolution are the host's, as the text services read them.
    TextWarmer(std::string data, bool rtf, ITextHost* host);
    ~TextWarmer();
    TextWarmer(const TextWarmer&) = delete;
    TextWarmer& operator=(const TextWarmer&) = delete;

    // Works until stop() is true (asked after each step: reading the text, making a font,
    // one glyph) or all is done; true once all is done.
    bool Run(const std::function<bool()>& stop);

    // How many glyphs were made ready so far.
    size_t Glyphs() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace richedit
