// Start-up of the network library and the library record every FTP connection is tied to.
#pragma once

namespace ftp {

// Network start-up and clean-up for the whole process (the stand-in of the socket
// library's start-up). Startup returns 0, or kErrNetStartup when the library cannot start.
int Startup();
void Cleanup();

// The library record: set up once, outlives every connection record tied to it.
struct LibraryInfo {
    int initialized = 0;
    // The "ftp" service's port, 21 when the service database does not name it.
    unsigned defaultPort = 21;
};

// Fills the record; returns 0.
int InitLibrary(LibraryInfo& lib);

}  // namespace ftp
