// The addresses a URL moniker accepts and what is fetched for them: a URL for libcurl
// (http, https) or a file path for the path resolver.
#pragma once

#include <string>

namespace zvnet {

enum class AddressKind { Invalid, File, Http, Https };

struct Address {
    AddressKind kind = AddressKind::Invalid;
    // File: the path as the work wrote it (drive letters, "\" or "/", GBK bytes), from a
    // file URL with its %XX escapes decoded; it still goes through zvpath::Resolve.
    // Http, Https: the URL for libcurl: UTF-8, bytes outside ASCII and spaces as %XX,
    // "\" as "/" before the query, without the fragment.
    std::string location;
};

// Classifies an address given as GBK text (schemes matched without regard to case):
// "http://host..." and "https://host..."; "file:" URLs ("file:///C:\a", "file:///home/a",
// "file://localhost/a"; another host names a network share); paths with a drive letter
// ("C:\a", "c:/a"), network paths ("\\server\share\a") and paths from "/". Anything else
// (other schemes, relative paths, control characters, an empty host) is Invalid.
Address ParseAddress(const std::string& gbk);

// The site an http or https address reaches, as libcurl reads the URL: scheme, host
// (without user information) and port, lower case, the default port written out
// ("http://host:80"); "" for any other address.
std::string SiteOf(const std::string& gbk);
// The same for an address already parsed (a URL as libcurl gets it).
std::string SiteOf(const Address& address);

// A name (GBK) taken relative to a base address (GBK), as a page resolves its links: a
// name that is an address itself stands as it is; against an http or https base a name
// from "/" is on the base's site and any other replaces the base's last part, "." and ".."
// steps taken out; against a file base (a path or a file URL) the name goes beside the
// base's file, its "..\" steps kept for the path resolver. "" when the base is no address
// or the name is empty.
std::string ResolveRelative(const std::string& base, const std::string& name);

// A redirect rule that lets a fetch go on to any http or https address; as a work's reach,
// a work of this machine, which may fetch any address.
extern const char kAnySite[];

// Whether a work whose reach is `reach` may fetch the address: kAnySite any address; a
// site (as SiteOf writes it) only http or https addresses of that site; "" (a work whose
// origin cannot be told) nothing.
bool Reaches(const std::string& reach, const Address& address);
bool Reaches(const std::string& reach, const std::string& gbk);

// What content fetched from the address (GBK: the address itself, not a library item's)
// may reach when it is shown by content that reaches `within`: the site of an http or https
// address, `within` for a file of this machine; never more than `within`, and "" (nothing)
// for any other address or where the two differ.
std::string ReachOfContent(const std::string& within, const std::string& gbk);

// The Linux path of a file address (zvpath::Resolve); "" when it names nothing that can be
// opened (a network share, an unmapped drive).
std::string ResolveFileAddress(const Address& address);

}  // namespace zvnet
