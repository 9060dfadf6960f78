#include "platform/media/loads.h"

#include "platform/win/pendingload.h"

namespace zvmedia {

// Decoding runs to its end before the caller goes on, so the load has arrived once it ends.
ScopedLoad::ScopedLoad() : m_id(zvclock::BeginLoad("media stream")) {}

ScopedLoad::~ScopedLoad() { zvclock::EndLoad(m_id); }

}  // namespace zvmedia
