// libFuzzer target: the old-archive reader. The first byte picks what the rest is read
// as: a page stream (header, object records with their path links, OLE items) or a work
// header ("ProjectInformation"); damage must end in an archive error, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "converter/ProjectInfo.h"
#include "converter/ZVDSceneDocument.h"
#include "platform/mfc/CArchive.h"

namespace {

class MemFile : public CFile {
public:
    MemFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    UINT Read(void* buffer, UINT count) override
    {
        size_t n = std::min<size_t>(count, size_ - pos_);
        if (n) std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return static_cast<UINT>(n);
    }
    void Write(const void*, UINT) override {}
    ULONGLONG GetPosition() const override { return pos_; }
    ULONGLONG GetLength() const override { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    MemFile file(data + 1, size - 1);
    try {
        CArchive ar(&file, CArchive::load);
        if (data[0] & 1) {
            conv::CZVDSceneDocument page;
            page.Serialize(ar);
        } else {
            conv::CProjectInfo info;
            info.ReadArchive(ar, FALSE);
        }
    } catch (const CException&) {
    }
    return 0;
}
