#include "platform/ftp/library.h"

#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>

#include "platform/ftp/errors.h"

namespace ftp {

int Startup()
{
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? kNoErr : kErrNetStartup;
}

void Cleanup() { curl_global_cleanup(); }

int InitLibrary(LibraryInfo& lib)
{
    lib.defaultPort = 21;
    // getservbyname_r keeps the look-up safe beside other threads.
    struct servent entry;
    struct servent* found = nullptr;
    char buffer[1024];
    if (getservbyname_r("ftp", "tcp", &entry, buffer, sizeof buffer, &found) == 0 && found) {
        lib.defaultPort = ntohs(static_cast<uint16_t>(found->s_port));
    }
    lib.initialized = 1;
    return kNoErr;
}

}  // namespace ftp
