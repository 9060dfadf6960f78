// Writes old works and old material libraries for the converter's tests: the storing
// half of the old archive format, from the field orders the converter reads.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/objidl.h"
#include "platform/mfc/CArchive.h"
#include "platform/win/types.h"

namespace oldwork {

struct Material {
    int sourceKind = 0;
    std::string path;  // GBK
};

struct Object {
    std::string name;  // GBK
    RECT location = {10, 20, 110, 70};
    WORD schema = 0x103;
    int initActive = 1;
    DWORD simpleEventMap = 0;
    std::string script;                   // of simple event 0
    std::vector<POINT> path;              // an old path animation when not empty
    DWORD pathLoop = 1, pathTime = 0, pathStyle = 0, pathMode = 0, pathAtEnter = 1;
    WORD pathSchema = 0x103;
    std::vector<Material> materials;
    std::string className = "CZVDObjData";
    std::function<void(CArchive&)> body;  // the class's own fields, after the header
    std::function<void(CArchive&)> fields;  // the class's own fields after the header
};

struct Page {
    std::string name;  // GBK
    std::vector<Object> objects;
    DWORD version = 3;
    COLORREF bkColor = 0x00FFFFFF;
    std::string bgImage;  // GBK
    DWORD bgImageKind = 0;
    int enterEffect = 0;
    bool emptyStream = false;
    std::vector<const CObject*> oleItems;  // written as the page's OLE item list
};

struct Item {
    std::string kindFolder;  // "Image", "Audio", ...
    std::string storagePath; // below the kind storage, "" or "sub"
    std::string name;        // GBK
    DWORD kind = 3;
    DWORD subKind = 999;
    std::string data;        // inside the stream, or (file-resident kinds) in the disk folder
};

struct Library {
    DWORD version = 1;
    std::vector<Item> items;
};

struct Work {
    std::string projectName = "旧作品";
    DWORD headerVersion = 3;
    std::string backGroundSound;
    std::vector<Page> pages;
    bool hasVersion = true;
    DWORD version = 0x03000000;
    bool hasProjectInformation = true;
    bool hasLibrary = false;
    Library library;
};

// The bytes of a page stream and of "ProjectInformation".
std::vector<BYTE> PageBytes(const Page& page);
std::vector<BYTE> ProjectInformationBytes(const Work& work);

// Writes the work at the disk path (UTF-8); its own library's file-resident items go to
// the "_Material" folder beside it.
void WriteWork(const std::string& diskPath, const Work& work);
// A stand-alone old library at the disk path; file-resident items in "_<file name>".
void WriteLibrary(const std::string& diskPath, const Library& library);

// The bytes of a compound file holding these streams (names GBK) in its root.
std::string CompoundFileBytes(const std::vector<std::pair<std::string, std::string>>& streams);

// Replaces one stream of an existing compound file (the path's "\"-free item path).
void ReplaceStream(const std::string& diskPath, const std::string& storage, const std::string& stream,
                   const std::vector<BYTE>& bytes);

}  // namespace oldwork
