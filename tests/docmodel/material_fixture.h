// Material libraries made by tests: one compound file holding the items given.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "docmodel/MaterialBase.h"

namespace mattest {

// Item path inside the library ("Pic\\a.bmp") and the item's bytes.
typedef std::vector<std::pair<std::string, std::string>> Items;

// Creates the library at path with the items; the failure says what went wrong.
inline ::testing::AssertionResult WriteLibrary(const std::string& path, const Items& items)
{
    CMaterialBase lib(path.c_str(), TRUE, 2, 0);
    if (!lib.m_pRootStorage) return ::testing::AssertionFailure() << "cannot create " << path;
    for (const auto& item : items) {
        void* p = nullptr;
        if (lib.OpenMaterialStream(item.first.c_str(), &p, TRUE, 1) != 1 || !p)
            return ::testing::AssertionFailure() << "cannot create the item " << item.first;
        auto* stream = static_cast<IStream*>(p);
        ULONG written = 0;
        const bool ok = stream->Write(item.second.data(), static_cast<ULONG>(item.second.size()), &written) == S_OK &&
                        stream->Commit(STGC_DEFAULT) == S_OK;
        stream->Release();
        if (!ok) return ::testing::AssertionFailure() << "cannot write the item " << item.first;
    }
    if (lib.m_pRootStorage->Commit(STGC_ONLYIFCURRENT) != S_OK)
        return ::testing::AssertionFailure() << "cannot commit " << path;
    return ::testing::AssertionSuccess();
}

}  // namespace mattest
