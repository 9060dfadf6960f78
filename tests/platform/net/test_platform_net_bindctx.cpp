// Bind contexts keep named object parameters and bound objects counted; a registered
// status callback is found under "_BSCB_Holder_" as an IBindStatusCallback even when the
// callback itself answers for IUnknown only; the cancel token travels with the context.
#include <gtest/gtest.h>

#include "platform/net/bindctx.h"

#include "net_test_util.h"
#include "platform/com/ccomptr.h"
#include "platform/net/bindstatuscallback.h"

namespace test_platform_net_bindctx {

OLECHAR kHolder[] = u"_BSCB_Holder_";

TEST(BindCtxTest, ObjectParametersAreCountedAndReplaced)
{
    CComPtr<IBindCtx> pbc;
    ASSERT_EQ(S_OK, CreateBindCtx(0, &pbc));
    auto* a = new nettest::RecordingCallback;
    auto* b = new nettest::RecordingCallback;
    OLECHAR key[] = u"key";
    ASSERT_EQ(S_OK, pbc->RegisterObjectParam(key, a));
    EXPECT_EQ(2u, a->refs);
    ASSERT_EQ(S_OK, pbc->RegisterObjectParam(key, b));
    EXPECT_EQ(1u, a->refs);
    EXPECT_EQ(2u, b->refs);

    IUnknown* got = nullptr;
    ASSERT_EQ(S_OK, pbc->GetObjectParam(key, &got));
    EXPECT_EQ(static_cast<IUnknown*>(b), got);
    got->Release();
    OLECHAR other[] = u"KEY";
    EXPECT_EQ(E_FAIL, pbc->GetObjectParam(other, &got));
    EXPECT_EQ(nullptr, got);

    ASSERT_EQ(S_OK, pbc->RegisterObjectBound(a));
    EXPECT_EQ(2u, a->refs);
    EXPECT_EQ(S_OK, pbc->RevokeObjectParam(key));
    EXPECT_EQ(1u, b->refs);
    pbc.Release();  // bound objects go with the context
    EXPECT_EQ(1u, a->refs);
    a->Release();
    b->Release();
}

TEST(BindCtxTest, AsyncContextHoldsTheCallbackBehindAHolder)
{
    auto* callback = new nettest::RecordingCallback;
    CComPtr<IBindCtx> pbc;
    ASSERT_EQ(S_OK, CreateAsyncBindCtx(0, callback, nullptr, &pbc));
    EXPECT_EQ(2u, callback->refs);

    CComPtr<IUnknown> holder;
    ASSERT_EQ(S_OK, pbc->GetObjectParam(kHolder, &holder));
    CComPtr<IBindStatusCallback> status;
    ASSERT_EQ(S_OK, holder->QueryInterface(IID_IBindStatusCallback, reinterpret_cast<void**>(&status)));
    status->OnStopBinding(S_OK, nullptr);
    EXPECT_EQ(std::vector<std::string>{"stop"}, callback->events);

    // Registering another callback hands back the one it replaces.
    auto* second = new nettest::RecordingCallback;
    IBindStatusCallback* previous = nullptr;
    ASSERT_EQ(S_OK, RegisterBindStatusCallback(pbc, second, &previous, 0));
    EXPECT_EQ(static_cast<IBindStatusCallback*>(callback), previous);
    previous->Release();

    status.Release();
    holder.Release();
    pbc.Release();
    EXPECT_EQ(1u, callback->refs);
    EXPECT_EQ(1u, second->refs);
    callback->Release();
    second->Release();

    EXPECT_EQ(E_INVALIDARG, CreateAsyncBindCtx(0, nullptr, nullptr, &pbc));
    EXPECT_EQ(nullptr, static_cast<IBindCtx*>(pbc));
}

TEST(BindCtxTest, CancelTokenTravelsWithTheContext)
{
    CComPtr<IBindCtx> pbc;
    ASSERT_EQ(S_OK, CreateBindCtx(0, &pbc));
    EXPECT_FALSE(zvnet::GetBindCancelToken(pbc).IsCancelled());
    zvnet::CancelToken token;
    {
        zvnet::CancelSource owner;
        ASSERT_EQ(S_OK, zvnet::SetBindCancelToken(pbc, owner.Token()));
        token = zvnet::GetBindCancelToken(pbc);
        EXPECT_FALSE(token.IsCancelled());
    }
    // The owner went away: every token it handed out reads cancelled.
    EXPECT_TRUE(token.IsCancelled());
    EXPECT_TRUE(zvnet::GetBindCancelToken(pbc).IsCancelled());
    EXPECT_FALSE(zvnet::CancelToken().IsCancelled());
}

TEST(BindCtxTest, CancellingLastsForTokensTakenBeforeAndAfter)
{
    zvnet::CancelSource early;
    const zvnet::CancelToken before = early.Token();
    EXPECT_FALSE(early.IsCancelled());
    early.Cancel();
    EXPECT_TRUE(before.IsCancelled());
    EXPECT_TRUE(early.Token().IsCancelled());

    // A source cancelled before it handed out any token.
    zvnet::CancelSource idle;
    EXPECT_FALSE(idle.IsCancelled());
    idle.Cancel();
    EXPECT_TRUE(idle.IsCancelled());
    EXPECT_TRUE(idle.Token().IsCancelled());
    idle.Cancel();
    EXPECT_TRUE(idle.Token().IsCancelled());

    // Sources that never handed out a token stay apart.
    zvnet::CancelSource other;
    EXPECT_FALSE(other.Token().IsCancelled());
}

}  // namespace test_platform_net_bindctx
