// One-time set-up of libxml2 and libxslt for the DOM (internal to platform/xml): the
// GB2312 encoding handler, no external entity loading anywhere, and stylesheets that may
// read or write nothing.
#pragma once

namespace xmldom {

void EnsureXmlLibrary();

}  // namespace xmldom
