// The converter's CXMLArchive: the player's archive in its older revision (see
// XMLRevision), with DWORD and byte lists instead of UINT lists and file times.
#pragma once

#include "docmodel/XMLArchive.h"

namespace conv {

class CXMLArchive : public TXMLArchive<CXMLArchive, XMLRevision::Older> {
public:
    using TXMLArchive::ReadDWordArray, TXMLArchive::ReadByteArray, TXMLArchive::WriteDWordArray,
        TXMLArchive::WriteByteArray;
    using TXMLArchive::ZoneSuffix, TXMLArchive::SetZoneSuffix;
};

// Exchanges one structure in both directions; TRUE once its members are exchanged.
typedef CXMLArchive::ElementCallback XMLElementCallback;

}  // namespace conv
