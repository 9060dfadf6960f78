// The module's 16 by 16 icons of check and radio buttons: a sunken white box or circle,
// with a check mark or a dot when checked. Pixels outside the shape are transparent.
#include <mutex>

#include "objects/general/checkradio/ZVDButtonCheckRadio.h"
#include "platform/ui/moduleres.h"

namespace {

// d dark grey, k black, l light grey, w white, m the mark.
const char* const kCheckOff[] = {
    "................", "dddddddddddd....", "dkkkkkkkkkkl....", "dkwwwwwwwwwl....",
    "dkwwwwwwwwwl....", "dkwwwwwwwwwl....", "dkwwwwwwwwwl....", "dkwwwwwwwwwl....",
    "dkwwwwwwwwwl....", "dkwwwwwwwwwl....", "dkwwwwwwwwwl....", "dkwwwwwwwwwl....",
    "dllllllllllw....", "................", "................", "................",
};
const char* const kCheckOn[] = {
    "................", "dddddddddddd....", "dkkkkkkkkkkl....", "dkwwwwwwwwwl....",
    "dkwwwwwwwmwl....", "dkwwwwwwmmwl....", "dkwmwwwmmmwl....", "dkwmmwmmmwwl....",
    "dkwmmmmmwwwl....", "dkwwmmmwwwwl....", "dkwwwmwwwwwl....", "dkwwwwwwwwwl....",
    "dllllllllllw....", "................", "................", "................",
};
const char* const kRadioOff[] = {
    "................", "....dddd........", "..ddkkkkdd......", ".dkkwwwwkkl.....",
    ".dkwwwwwwwl.....", "dkwwwwwwwwwl....", "dkwwwwwwwwwl....", "dkwwwwwwwwwl....",
    "dkwwwwwwwwwl....", ".dwwwwwwwwl.....", ".dlwwwwwwll.....", "..llwwwwll......",
    "....llll........", "................", "................", "................",
};
const char* const kRadioOn[] = {
    "................", "....dddd........", "..ddkkkkdd......", ".dkkwwwwkkl.....",
    ".dkwwwwwwwl.....", "dkwwwmmwwwwl....", "dkwwmmmmwwwl....", "dkwwmmmmwwwl....",
    "dkwwwmmwwwwl....", ".dwwwwwwwwl.....", ".dlwwwwwwll.....", "..llwwwwll......",
    "....llll........", "................", "................", "................",
};

const std::initializer_list<zvui::IconColor> kPalette = {
    {'d', RGB(128, 128, 128)}, {'k', RGB(0, 0, 0)},
    {'l', RGB(192, 192, 192)}, {'w', RGB(255, 255, 255)},
    {'m', RGB(0, 0, 0)},
};

}  // namespace

void ZVDRegisterCheckRadioIcons()
{
    static std::once_flag once;
    std::call_once(once, [] {
        zvui::RegisterIconResource(IDI_ZV_CHECK_ON, 16, 16, kCheckOn, kPalette);
        zvui::RegisterIconResource(IDI_ZV_CHECK_OFF, 16, 16, kCheckOff, kPalette);
        zvui::RegisterIconResource(IDI_ZV_RADIO_OFF, 16, 16, kRadioOff, kPalette);
        zvui::RegisterIconResource(IDI_ZV_RADIO_ON, 16, 16, kRadioOn, kPalette);
    });
}
