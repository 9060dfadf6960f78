// The XML DOM: include this for documents, nodes, elements and node lists.
#pragma once

#include "platform/xml/domdocument.h"
#include "platform/xml/domelement.h"
#include "platform/xml/domnode.h"
#include "platform/xml/domnodelist.h"
#include "platform/xml/domparseerror.h"
#include "platform/xml/domprocessinginstruction.h"
#include "platform/xml/domtext.h"
