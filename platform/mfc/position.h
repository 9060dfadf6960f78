// POSITION: the opaque iterator of the list and map collections.
#pragma once

struct ZvCollectionPosition;
typedef ZvCollectionPosition* POSITION;

// GetNextAssoc starts from here when given it; GetStartPosition returns it for a non-empty map.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))
