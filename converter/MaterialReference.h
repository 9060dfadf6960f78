// Material references: old references (a path, a registered library's item, an item of
// the work's own library) to the new "OLEBase://" form; material kinds by extension;
// work-relative paths.
#pragma once

#include "platform/mfc/CString.h"

namespace conv {

BOOL MakeMaterialReference(const CString& oldRef, int sourceKind, CString& newRef);
BOOL SplitMaterialName(const CString& name, CString& libraryName, CString& itemPath);
BOOL FindMaterialBasePath(const CString& libraryName, CString& path);
int GetMaterialKindByExt(const CString& path);
int GetTextFileSubKind(const CString& path);
int GetSoundFileSubKind(const CString& path);

// With no base folder set (as in this system) both leave the path unchanged and give FALSE.
BOOL ResolveWorkRelativePath(CString& path);
BOOL MakeWorkRelativePath(CString& path);

// Positions of the last and first '\' that is not the trail byte of a double-byte
// character; -1 when there is none.
int ReverseFindBackslash(const CString& s);
int FindBackslash(const CString& s);

}  // namespace conv
