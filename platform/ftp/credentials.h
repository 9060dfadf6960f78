// FTP login passwords kept in the desktop keyring (the Secret Service, through libsecret),
// so that no settings file holds them. Without a running keyring nothing is kept.
#pragma once

#include "platform/mfc/CString.h"

namespace ftp {

class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // True when the password was kept for that login.
    virtual bool Store(const CString& host, unsigned port, const CString& user, const CString& password) = 0;
    // True and the password when one is kept for that login.
    virtual bool Lookup(const CString& host, unsigned port, const CString& user, CString& password) = 0;
};

// The keyring of the desktop session (the default).
PasswordStore& KeyringPasswordStore();

// The store in use; SetPasswordStore(nullptr) restores the keyring (tests put their own).
PasswordStore& CurrentPasswordStore();
void SetPasswordStore(PasswordStore* store);

}  // namespace ftp
