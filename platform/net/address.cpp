#include "platform/net/address.h"

#include <cstring>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/win/path.h"

namespace zvnet {

namespace {

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return s.size() >= n && text::CompareNoCase(s.data(), n, prefix, n) == 0;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:\..." or "c:/...": a drive letter followed by a separator.
bool HasDriveLetter(const std::string& s, size_t at)
{
    return s.size() >= at + 3 && IsAsciiLetter(s[at]) && s[at + 1] == ':' && IsSeparator(s[at + 2]);
}

bool HasControlCharacter(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes become their bytes; a "%" not followed by two hex digits stays.
std::string PercentDecode(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = HexValue(s[i + 1]);
            int lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The path of a "file:" URL; "" when there is none.
std::string FileUrlPath(const std::string& rest)
{
    std::string path;
    if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
        // An authority: empty or "localhost" is this machine; "C:" is a drive written
        // with two slashes only; any other host is a network share.
        size_t end = 2;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        std::string host = rest.substr(2, end - 2);
        std::string tail = rest.substr(end);
        if (host.empty() || text::CompareNoCase(host.data(), host.size(), "localhost", 9) == 0)
            path = tail;
        else if (host.size() == 2 && IsAsciiLetter(host[0]) && host[1] == ':')
            path = host + tail;
        else
            path = "\\\\" + host + tail;
    } else {
        path = rest;
    }
    // The escapes carry UTF-8, as every URL does; the path goes on in GBK.
    path = text::Utf8ToGbk(PercentDecode(text::GbkToUtf8(path)));
    // "/C:\..." is the drive path itself.
    if (path.size() >= 4 && IsSeparator(path[0]) && HasDriveLetter(path, 1)) path.erase(0, 1);
    return path;
}

// The URL libcurl gets: UTF-8 with every byte outside printable ASCII, and spaces,
// percent-encoded; backslashes before the query turned into slashes, as browsers of the
// time did; the fragment dropped (it is never sent).
std::string CurlUrl(const std::string& gbk)
{
    std::string utf8 = text::GbkToUtf8(gbk);
    size_t hash = utf8.find('#');
    if (hash != std::string::npos) utf8.erase(hash);
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    bool inQuery = false;
    for (unsigned char c : utf8) {
        if (c == '?') inQuery = true;
        if (c == '\\' && !inQuery) {
            out += '/';
        } else if (c >= 0x80 || c == ' ') {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool HasHost(const std::string& url, size_t schemeLength)
{
    size_t i = schemeLength;
    return i < url.size() && !IsSeparator(url[i]) && url[i] != '?' && url[i] != '#';
}

}  // namespace

Address ParseAddress(const std::string& gbk)
{
    Address a;
    if (gbk.empty() || HasControlCharacter(gbk)) return a;
    if (StartsWithNoCase(gbk, "http://")) {
        if (!HasHost(gbk, 7)) return a;
        a.kind = AddressKind::Http;
        a.location = CurlUrl(gbk);
    } else if (StartsWithNoCase(gbk, "https://")) {
        if (!HasHost(gbk, 8)) return a;
        a.kind = AddressKind::Https;
        a.location = CurlUrl(gbk);
    } else if (StartsWithNoCase(gbk, "file:")) {
        std::string path = FileUrlPath(gbk.substr(5));
        if (path.empty()) return a;
        a.kind = AddressKind::File;
        a.location = path;
    } else if (HasDriveLetter(gbk, 0) || IsSeparator(gbk[0])) {
        // From the root, written with either separator (a local work's folder is kept with
        // "\\"), or a network path.
        a.kind = AddressKind::File;
        a.location = gbk;
    }
    return a;
}

namespace {

// Positions of the separators of GBK text, outside double-byte characters.
std::vector<size_t> Separators(const std::string& gbk)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < gbk.size(); ++i) {
        auto c = static_cast<unsigned char>(gbk[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) {
            ++i;
        } else if (IsSeparator(gbk[i])) {
            at.push_back(i);
        }
    }
    return at;
}

std::string WithSlashes(std::string gbk)
{
    for (size_t i : Separators(gbk)) gbk[i] = '/';
    return gbk;
}

// A URL path with its "." and ".." steps taken out; ".." never climbs above the root.
std::string WithoutDotSteps(const std::string& path)
{
    std::vector<std::string> parts;
    size_t i = 0;
    bool last = false;
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(i, slash - i);
        last = slash == path.size();
        if (part == "..") {
            if (parts.size() > 1) parts.pop_back();
            if (last) parts.push_back("");
        } else if (part == ".") {
            if (last) parts.push_back("");
        } else if (!part.empty() || parts.empty() || last) {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::string out;
    for (size_t k = 0; k < parts.size(); ++k) out += (k ? "/" : "") + parts[k];
    return out.empty() || out[0] != '/' ? "/" + out : out;
}

}  // namespace

std::string ResolveRelative(const std::string& base, const std::string& name)
{
    if (name.empty() || HasControlCharacter(name)) return std::string();
    if (ParseAddress(name).kind != AddressKind::Invalid && !IsSeparator(name[0])) return name;
    const Address b = ParseAddress(base);
    if (b.kind == AddressKind::Http || b.kind == AddressKind::Https) {
        // The base as written: scheme and host, then its path without query and fragment.
        const size_t start = b.kind == AddressKind::Https ? 8 : 7;
        size_t pathAt = base.find_first_of("/\\?#", start);
        if (pathAt == std::string::npos) pathAt = base.size();
        std::string path = WithSlashes(base.substr(pathAt, base.find_first_of("?#", pathAt) - pathAt));
        std::string query;
        std::string ref = name;
        size_t q = ref.find_first_of("?#");
        if (q != std::string::npos) query = ref.substr(q), ref.erase(q);
        ref = WithSlashes(ref);
        if (ref.empty() || ref[0] != '/') {
            size_t cut = path.rfind('/');
            ref = (cut == std::string::npos ? "/" : path.substr(0, cut + 1)) + ref;
        }
        return base.substr(0, pathAt) + WithoutDotSteps(ref) + query;
    }
    if (b.kind == AddressKind::File) {
        if (IsSeparator(name[0])) return name;
        std::vector<size_t> cuts = Separators(base);
        return cuts.empty() ? std::string() : base.substr(0, cuts.back() + 1) + name;
    }
    return std::string();
}

const char kAnySite[] = "*";

std::string SiteOf(const std::string& gbk) { return SiteOf(ParseAddress(gbk)); }

std::string SiteOf(const Address& a)
{
    if (a.kind != AddressKind::Http && a.kind != AddressKind::Https) return std::string();
    const bool https = a.kind == AddressKind::Https;
    const size_t start = https ? 8 : 7;
    size_t end = a.location.find_first_of("/?#", start);
    if (end == std::string::npos) end = a.location.size();
    std::string authority = a.location.substr(start, end - start);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    for (char& c : authority)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // "host:" is the default port too.
    const size_t colon = authority.rfind(':');
    const bool bracketed = authority.find(']') != std::string::npos && authority.rfind(']') > colon;
    if (colon == std::string::npos || bracketed)
        authority += https ? ":443" : ":80";
    else if (colon + 1 == authority.size())
        authority += https ? "443" : "80";
    if (authority.empty() || authority[0] == ':') return std::string();
    return (https ? "https://" : "http://") + authority;
}

bool Reaches(const std::string& reach, const Address& address)
{
    if (reach == kAnySite) return true;
    return !reach.empty() && SiteOf(address) == reach;
}

bool Reaches(const std::string& reach, const std::string& gbk) { return Reaches(reach, ParseAddress(gbk)); }

std::string ReachOfContent(const std::string& within, const std::string& gbk)
{
    const Address address = ParseAddress(gbk);
    std::string own;
    if (address.kind == AddressKind::Http || address.kind == AddressKind::Https)
        own = SiteOf(address);
    else if (address.kind == AddressKind::File)
        own = within;
    if (own.empty() || within == kAnySite) return own;
    return own == within ? own : std::string();
}

std::string ResolveFileAddress(const Address& address)
{
    if (address.kind != AddressKind::File) return std::string();
    return zvpath::Resolve(address.location);
}

}  // namespace zvnet
