// A work arrives as a stream (the download hands one over): the document loads from an
// IStream with the same limits as from a file, and saves into one.
#include <gtest/gtest.h>

#include <string>

#include "platform/storage/memstream.h"
#include "platform/xml/xmldom.h"

namespace test_platform_xml_stream {

// The declaration names GB2312, but the second character of ProjectName exists only in the larger
// GBK set, so the load has to decode the wider set for the name to come back whole.
const char kWork[] = "<?xml version=\"1.0\" encoding=\"GB2312\"?><ZaventaProject><ProjectInfo "
                     "ProjectName=\"朱镕基\"/></ZaventaProject>";

// A stream that fails to read.
struct BrokenStream : IStream {
    // The object lives on the test's stack, so Release only counts down and never deletes.
    // Starting at 1 stands for the test's own reference, which lets the test check afterwards that
    // all others were returned.
    long refs = 1;
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IStream && iid != IID_ISequentialStream) return E_NOINTERFACE;
        *ppv = static_cast<IStream*>(this);
        ++refs;
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    HRESULT Read(void*, ULONG, ULONG* read) override
    {
        // A count of zero together with an error code, so that a reader has to look at the result
        // to tell a failure from the end of the stream.
        if (read) *read = 0;
        return STG_E_READFAULT;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return STG_E_WRITEFAULT; }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
};

// Rewinds first, because a stream just written stands at its end. It then reads in pieces of up to
// 256 bytes until a read fails or gives nothing: 600 bytes come as 256, 256 and 88.
std::string StreamBytes(IStream* s)
{
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::string out;
    char buf[256];
    ULONG n = 0;
    while (SUCCEEDED(s->Read(buf, sizeof buf, &n)) && n > 0) out.append(buf, n);
    return out;
}

TEST(Stream, LoadsFromAndSavesIntoStreams)
{
    IStream* in = SHCreateMemStream(reinterpret_cast<const BYTE*>(kWork), sizeof kWork - 1);
    ASSERT_NE(in, nullptr);
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    doc->Putasync(VARIANT_FALSE);
    // The cast picks the variant's IUnknown form, the one in which load is handed a stream. The
    // temporary variant holds its own reference and gives it back when the statement ends.
    ASSERT_EQ(doc->load(_variant_t(static_cast<IUnknown*>(in))), VARIANT_TRUE);
    // Released before the document is queried, so the queries below work on what was already read.
    in->Release();
    IXMLDOMElementPtr info = doc->selectSingleNode("ZaventaProject")->selectSingleNode("ProjectInfo");
    EXPECT_STREQ(static_cast<const char*>(_bstr_t(info->getAttribute("ProjectName"))), "朱镕基");

    IStream* out = nullptr;
    // TRUE makes the stream own its memory, which is freed with the last Release.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &out), S_OK);
    doc->save(_variant_t(static_cast<IUnknown*>(out)));
    EXPECT_EQ(StreamBytes(out), doc->saveToBuffer());
    out->Release();
}

TEST(Stream, AFailingStreamFailsTheLoad)
{
    BrokenStream broken;
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    // A load reports failure through its return value and the parse error, whereas a save, below,
    // throws.
    EXPECT_EQ(doc->load(_variant_t(static_cast<IUnknown*>(&broken))), VARIANT_FALSE);
    EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XML_E_OPEN);
    EXPECT_THROW(doc->save(_variant_t(static_cast<IUnknown*>(&broken))), _com_error);
    // Back to the test's own reference: load, save and the variants released whatever they took,
    // on the failing paths too.
    EXPECT_EQ(broken.refs, 1);
}

}  // namespace test_platform_xml_stream
