#include "platform/xml/xmllib.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <mutex>

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/globals.h>
#include <libxslt/security.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

namespace xmldom {
namespace {

// One descriptor per direction and thread; the handler callbacks carry no context.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (Ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return cd_; }

private:
    iconv_t cd_;
};

// libxml2's conversion contract: 0 done, -1 output full, -2 bad input, -3 input ends
// inside a character; *inlen and *outlen become the bytes consumed and written.
int Run(const Iconv& conv, unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    if (!outlen || !inlen) return -2;
    if (!in || !out) {
        *outlen = 0;
        *inlen = 0;
        return 0;
    }
    if (!conv.Ok()) {
        *outlen = 0;
        *inlen = 0;
        return -2;
    }
    iconv(conv.Get(), nullptr, nullptr, nullptr, nullptr);
    char* src = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    char* dst = reinterpret_cast<char*>(out);
    size_t srcLeft = static_cast<size_t>(*inlen);
    size_t dstLeft = static_cast<size_t>(*outlen);
    size_t r = iconv(conv.Get(), &src, &srcLeft, &dst, &dstLeft);
    *inlen -= static_cast<int>(srcLeft);
    *outlen -= static_cast<int>(dstLeft);
    if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) return -1;
        if (errno == EINVAL) return -3;
        return -2;
    }
    return 0;
}

// Copies the run of ASCII bytes at in[*i] (found eight at a time while none has its top bit
// set) as far as the output has room; false when the output filled first.
bool CopyAscii(unsigned char* out, int* o, int outTotal, const unsigned char* in, int* i, int inTotal)
{
    int run = *i + 1;
    for (uint64_t word; run + 8 <= inTotal; run += 8) {
        std::memcpy(&word, in + run, sizeof word);
        if (word & 0x8080808080808080ull) break;
    }
    while (run < inTotal && in[run] < 0x80) ++run;
    const int n = std::min(run - *i, outTotal - *o);
    std::memcpy(out + *o, in + *i, static_cast<size_t>(n));
    *i += n;
    *o += n;
    return *i == run;
}

// "GB2312" input is decoded as GB18030, its superset, so that the GBK characters that
// files declared GB2312 really hold load; output is GBK bytes under the same label.
int Gb2312In(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    thread_local Iconv conv("UTF-8", "GB18030");
    if (!outlen || !inlen || !in || !out) return Run(conv, out, outlen, in, inlen);
    // ASCII bytes (outside a character: a trail byte may be in ASCII's range) stand for
    // themselves; only the runs of other characters go through iconv.
    const int inTotal = *inlen, outTotal = *outlen;
    int i = 0, o = 0;
    int result = 0;
    while (i < inTotal) {
        if (in[i] < 0x80) {
            if (!CopyAscii(out, &o, outTotal, in, &i, inTotal)) {
                result = -1;
                break;
            }
            continue;
        }
        // Up to the next ASCII byte that starts a character: a lead byte starts a
        // four-byte character when a digit follows it, else a two-byte one.
        int end = i;
        while (end < inTotal && in[end] >= 0x80) {
            bool four = end + 1 < inTotal && in[end + 1] >= 0x30 && in[end + 1] <= 0x39;
            end += four ? 4 : 2;
        }
        if (end > inTotal) end = inTotal;
        int runIn = end - i, runOut = outTotal - o;
        result = Run(conv, out + o, &runOut, in + i, &runIn);
        if (result == -3 && end < inTotal) {
            // The run did not end on a character after all: the rest goes through iconv.
            runIn = inTotal - i;
            runOut = outTotal - o;
            result = Run(conv, out + o, &runOut, in + i, &runIn);
            i += runIn;
            o += runOut;
            break;
        }
        i += runIn;
        o += runOut;
        if (result != 0) break;
    }
    *inlen = i;
    *outlen = o;
    return result;
}

int Gb2312Out(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    thread_local Iconv conv("GBK", "UTF-8");
    if (!outlen || !inlen || !in || !out) return Run(conv, out, outlen, in, inlen);
    // ASCII is the same bytes in both; only the runs of other characters (whole UTF-8
    // sequences, all of whose bytes are 0x80 or above) go through iconv.
    const int inTotal = *inlen, outTotal = *outlen;
    int i = 0, o = 0;
    int result = 0;
    while (i < inTotal) {
        if (in[i] < 0x80) {
            if (!CopyAscii(out, &o, outTotal, in, &i, inTotal)) {
                result = -1;
                break;
            }
            continue;
        }
        int end = i;
        while (end < inTotal && in[end] >= 0x80) ++end;
        int runIn = end - i, runOut = outTotal - o;
        result = Run(conv, out + o, &runOut, in + i, &runIn);
        // A sequence cut short by an ASCII byte is a bad one, not one the input ends in.
        if (result == -3 && end < inTotal) result = -2;
        i += runIn;
        o += runOut;
        if (result != 0) break;
    }
    *inlen = i;
    *outlen = o;
    return result;
}

// Failures reach callers as results (parse errors, HRESULTs), not as text on stderr.
void LibSilent(void*, const char*, ...) {}

// Nothing outside the document itself is ever read: external DTDs, entities, XSLT
// document() and imports all come here and get nothing.
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

}  // namespace

void EnsureXmlLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Registers itself; registering it again would free it twice at clean-up.
        xmlNewCharEncodingHandler("GB2312", Gb2312In, Gb2312Out);
        xmlSetExternalEntityLoader(RefuseExternal);
        xmlThrDefSetGenericErrorFunc(nullptr, LibSilent);
        xmlSetGenericErrorFunc(nullptr, LibSilent);
        xsltSetGenericErrorFunc(nullptr, LibSilent);
        xsltInit();
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(prefs);
    });
}

}  // namespace xmldom
