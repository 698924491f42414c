// A SoftHSM2 token made at test time in a temporary folder, and access to
// the stand-in vendor module that forwards to it.
#pragma once

#include "keyhold/Pkcs11.h"
#include "tests/keyhold/TestModule.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace keyhold_test {

constexpr const char* kUserPin = "123456";
constexpr const char* kSoPin = "12345678";
constexpr const char* kSoftHsmModule = "/usr/lib/softhsm/libsofthsm2.so";

// Runs a program with an argument list; false (with its output in error)
// unless it exits with 0.
bool runProgram(const QString& program, const QStringList& arguments, QString* error);

// A whole file's bytes; empty when it cannot be read.
std::vector<unsigned char> readFileBytes(const QString& path);

class TestToken {
public:
    // A new, initialised token; SOFTHSM2_CONF points at its configuration.
    TestToken();
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Writes a private key, public key and certificate (DER files) with
    // pkcs11-tool, all under the given CKA_ID (hex).
    bool writeObjects(const QString& privateKeyDer, const QString& publicKeyDer, const QString& certificateDer,
                      const QString& idHex);

private:
    QTemporaryDir dir_;
    QString error_;
};

// The stand-in vendor module, loaded by the test itself: the same instance
// Keyhold binds when given the same path.
class TestModule {
public:
    static TestModule& instance();
    static QString path();

    bool ok() const { return handle_ != nullptr && set_ != nullptr; }
    void set(const char* key, long value) { set_(key, value); }
    long get(const char* key) { return get_(key); }
    void bind(const char* container, uint32_t keySpec, const std::vector<unsigned char>& id)
    {
        bind_(container, keySpec, id.data(), id.size());
    }
    void reset() { reset_(); }
    CK_FUNCTION_LIST_PTR functions();
    vendor_extension_table* extension();

private:
    TestModule();
    void* handle_ = nullptr;
    keyhold_test_module_set_fn set_ = nullptr;
    keyhold_test_module_get_fn get_ = nullptr;
    keyhold_test_module_bind_fn bind_ = nullptr;
    keyhold_test_module_reset_fn reset_ = nullptr;
};

// A session of the test's own on the first slot, logged in as the user.
// Login state is shared by all sessions of the process, Keyhold's included.
class UserSession {
public:
    UserSession();
    ~UserSession();
    bool ok() const { return session_ != 0 && loggedIn_; }
    CK_SESSION_HANDLE handle() const { return session_; }

private:
    CK_SESSION_HANDLE session_ = 0;
    bool loggedIn_ = false;
};

} // namespace keyhold_test
