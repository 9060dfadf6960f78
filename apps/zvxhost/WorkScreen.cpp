#include "apps/zvxhost/WorkScreen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/win/path.h"
#include "platform/xml/xmldom.h"

namespace {

const char kRoot[] = "ZaventaProject";
const char kHeader[] = "ProjectInfo";
// The header comes first in a work: the part of the file parsed starts at this size and
// doubles until it holds the whole header.
const size_t kFirstPart = 64 * 1024;

// The attribute as a whole number from 1 to kMaxScreenSide, or fallback.
int Side(IXMLDOMElement* info, const char* name, int fallback)
{
    _variant_t value = info->getAttribute(_bstr_t(name));
    if (value.vt != VT_BSTR || !value.bstrVal) return fallback;
    const std::string text = static_cast<const char*>(_bstr_t(value.bstrVal, true));
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || n < 1 || n > kMaxScreenSide) return fallback;
    return static_cast<int>(n);
}

// Reads the sides of the work's header as it closes; every element below the root is let go.
class HeaderSides final : public IXMLElementSink {
public:
    explicit HeaderSides(WorkScreen* screen) : screen_(screen) {}
    BOOL ElementClosed(IXMLDOMElement* element, long depth) override
    {
        if (depth != 2) return FALSE;
        try {
            IXMLDOMNodePtr root = element->GetparentNode();
            if (!found && root && root->GetnodeName() == kRoot && element->GetnodeName() == kHeader) {
                found = true;
                screen_->width = Side(element, "ScreenWidth", screen_->width);
                screen_->height = Side(element, "ScreenHeight", screen_->height);
            }
        } catch (const _com_error&) {
        }
        return TRUE;
    }
    bool found = false;

private:
    WorkScreen* screen_;
};

// Reads from fd until bytes holds size bytes or the file ends; false on a read error.
bool ReadUpTo(int fd, std::string& bytes, size_t size, bool* end)
{
    while (bytes.size() < size) {
        const size_t used = bytes.size();
        bytes.resize(size);
        const ssize_t n = ::read(fd, &bytes[used], size - used);
        if (n < 0 && errno == EINTR) {
            bytes.resize(used);
            continue;
        }
        bytes.resize(used + (n > 0 ? static_cast<size_t>(n) : 0));
        if (n < 0) return false;
        if (n == 0) {
            *end = true;
            return true;
        }
    }
    return true;
}

}  // namespace

WorkScreen ReadWorkScreen(const std::string& path)
{
    WorkScreen screen;
    // Only a regular file is read, opened without waiting (a FIFO would block the open).
    const int fd = ::open(zvpath::Resolve(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return screen;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return screen;
    }
    // A part of the work ends inside it: its parse fails there, after the header has closed.
    std::string bytes;
    bool end = false;
    HeaderSides header(&screen);
    for (size_t part = kFirstPart; ReadUpTo(fd, bytes, part, &end); part *= 2) {
        IXMLDOMDocumentPtr doc;
        if (FAILED(doc.CreateInstance(CLSID_DOMDocument)) || !doc) break;
        doc->putref_elementSink(&header, 2);
        doc->loadFromBuffer(bytes.data(), bytes.size());
        doc->putref_elementSink(nullptr, 0);
        if (header.found || end || part >= kXmlMaxInputBytes) break;
    }
    ::close(fd);
    return screen;
}
