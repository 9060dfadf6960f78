// Old records of the converter's object classes, written after the common header, and
// a page's worth of objects holding one of every class.
#pragma once

#include <functional>
#include <vector>

#include "old_work_builder.h"

namespace oldwork {

void LabelBody(CArchive& ar);
void ButtonBody(CArchive& ar);
void ChoiceBody(CArchive& ar);  // check and radio buttons
void Text3DBody(CArchive& ar);
void EditBody(CArchive& ar);
void RichTextBody(CArchive& ar);
void ScrollBarBody(CArchive& ar);
void ImageBody(CArchive& ar);
std::function<void(CArchive&)> ImageBodyOf(int kind, const char* path);
std::function<void(CArchive&)> CartonBody(BYTE speed, UINT total, UINT stored);
std::function<void(CArchive&)> AnimationBody(int kind, const char* file, bool withKind);
// Raw blocks of the old records.
void WriteLogFont(CArchive& ar, LONG height, const char* face);
// A character format as the old editor stored it: the members its mask names set (an
// edit box's names the back colour it fills with), the characters' own back colour
// automatic, the face "黑体" and Chinese charset.
void WriteCharFormat(CArchive& ar, DWORD mask, COLORREF back, LONG height, COLORREF colour);
constexpr DWORD kChoiceCharMask = 0xF800003F;  // a check or radio button's
constexpr DWORD kEditCharMask = 0xFC00003F;    // an edit box's

// An object of the class named "对象" with its own fields written by the body.
Object OldObject(const char* className, std::function<void(CArchive&)> body, WORD schema = 0x103);
// One object of every class, side by side. The media objects, the picture, the frame
// animation and the hot spots name these files beside the work.
std::vector<Object> EveryClassObjects();
extern const char kSoundFile[];    // a wave sound
extern const char kMusicFile[];    // music of the MP3 object, a wave sound too
extern const char kMovieFile[];    // an AVI movie
extern const char kFlashFile[];    // a Flash movie
extern const char kPictureFile[];  // a picture

}  // namespace oldwork
