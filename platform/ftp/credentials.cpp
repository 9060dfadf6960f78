#include "platform/ftp/credentials.h"

#include <libsecret/secret.h>

#include <atomic>
#include <string>

#include "platform/text/codepage.h"

namespace ftp {
namespace {

const SecretSchema* LoginSchema()
{
    static const SecretSchema schema = {
        "org.zaventa.Pubrelay.FtpLogin",
        SECRET_SCHEMA_NONE,
        {
            {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

class SecretServiceStore : public PasswordStore {
public:
    bool Store(const CString& host, unsigned port, const CString& user, const CString& password) override
    {
        std::string h = text::GbkToUtf8(host.str());
        std::string u = text::GbkToUtf8(user.str());
        std::string p = text::GbkToUtf8(password.str());
        std::string label = "Pubrelay FTP " + u + "@" + h;
        GError* error = nullptr;
        gboolean ok = secret_password_store_sync(LoginSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), p.c_str(),
                                                 nullptr, &error, "host", h.c_str(), "port", static_cast<int>(port),
                                                 "user", u.c_str(), nullptr);
        if (error) g_error_free(error);
        return ok != FALSE;
    }

    bool Lookup(const CString& host, unsigned port, const CString& user, CString& password) override
    {
        std::string h = text::GbkToUtf8(host.str());
        std::string u = text::GbkToUtf8(user.str());
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(LoginSchema(), nullptr, &error, "host", h.c_str(), "port",
                                                   static_cast<int>(port), "user", u.c_str(), nullptr);
        if (error) g_error_free(error);
        if (!found) return false;
        password = text::Utf8ToGbk(found).c_str();
        secret_password_free(found);
        return true;
    }
};

std::atomic<PasswordStore*> g_store{nullptr};

}  // namespace

PasswordStore& KeyringPasswordStore()
{
    static SecretServiceStore store;
    return store;
}

PasswordStore& CurrentPasswordStore()
{
    PasswordStore* s = g_store.load();
    return s ? *s : KeyringPasswordStore();
}

void SetPasswordStore(PasswordStore* store) { g_store.store(store); }

}  // namespace ftp
