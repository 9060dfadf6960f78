// The registry store's file: a readable text format (sections of keys, typed value lines),
// read whole and replaced whole (written to a temporary file, then renamed over the old one).
//
//   ; Zaventa registry store 1
//   [HKEY_LOCAL_MACHINE\Software\Example]
//   @="default value"
//   "Name"="text"
//   "Count"=dword:0000002a
//   "Data"=hex:01,02,ff
//   "Other"=hex(7):61,00,00
//
// Text is UTF-8. Names and strings that do not survive the trip through UTF-8 keep their
// bytes as \xHH in quotes and %HH in key names. The first line, which the store writes, may
// be left out of a file written by hand.
#pragma once

#include <string>

#include "platform/registry/store.h"

namespace reg {

std::string FormatStore(const Store& store);
// False with a message naming the line and the fault; the store is then empty.
bool ParseStore(const std::string& text, Store* store, std::string* error);

// Identity of the file last read, to notice when another process replaced it. Replacing
// gives the name a new inode as long as the old one stays allocated, which is why the
// reader keeps the file it read open (see LoadFile).
struct FileStamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long mtimeSec = 0, mtimeNsec = 0;
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
FileStamp StampOf(const std::string& path);

// An open file descriptor, closed with the object.
class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() { Reset(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    OpenFile& operator=(OpenFile&& other) noexcept;
    void Reset(int fd = -1);
    int Get() const { return fd_; }

private:
    int fd_ = -1;
};

enum class LoadResult { Missing, Loaded, Damaged, Unreadable };
// Reads and parses the file; on Damaged or Unreadable, error says why and the store is empty.
// stamp describes the very file read; held, if given, keeps it open.
LoadResult LoadFile(const std::string& path, Store* store, std::string* error, FileStamp* stamp = nullptr,
                    OpenFile* held = nullptr);
// Creates the folders, writes a temporary file beside path and renames it over path. False with a message on failure; path is then unchanged.
bool SaveFile(const std::string& path, const Store& store, std::string* error);

// An exclusive lock between processes on path + ".lock", held for the object's lifetime.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Creates the folders leading to path (mode 0700).
bool MakeParentFolders(const std::string& path);

}  // namespace reg
