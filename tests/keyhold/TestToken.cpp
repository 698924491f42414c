/*
 * Prepares the PKCS#11 side of the tests: it creates a SoftHSM2 token on disk, fills it through
 * command-line tools and opens the vendor module in the test process. A TestToken must exist
 * before anything initialises SoftHSM2, because its constructor sets the environment variable that
 * leads SoftHSM2 to the temporary token folder. TestModule then resolves the module's controls and
 * function tables by symbol name, and UserSession uses the standard table to open and log in a
 * session of its own. Failures are not thrown; they stay in the objects and show through ok().
 */
#include "tests/keyhold/TestToken.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <dlfcn.h>

#include <cstring>
#include "tests/support/WaitLimit.h"

namespace keyhold_test {

bool runProgram(const QString& program, const QStringList& arguments, QString* error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The order matters: the exit code means something only once the process has finished
    // normally. A program that cannot be started also ends up here, since the wait then returns
    // false.
    if (!process.waitForFinished(velta_test::waitLimitMs(60000)) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error != nullptr)
            *error = program + ": " + QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}

std::vector<unsigned char> readFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

TestToken::TestToken()
{
    if (!dir_.isValid() || !QDir(dir_.path()).mkdir("tokens")) {
        error_ = "no temporary folder";
        return;
    }
    QFile config(path("softhsm2.conf"));
    if (!config.open(QIODevice::WriteOnly)) {
        error_ = "cannot write the SoftHSM2 configuration";
        return;
    }
    config.write(QString("directories.tokendir = %1\nobjectstore.backend = file\nlog.level = ERROR\n")
                     .arg(path("tokens"))
                     .toUtf8());
    // Closing flushes the buffered text, so softhsm2-util finds a complete configuration when it
    // starts below.
    config.close();
    // The variable belongs to the whole process: child programs inherit it, and a later TestToken
    // redirects it to its own folder.
    qputenv("SOFTHSM2_CONF", path("softhsm2.conf").toUtf8());
    runProgram("softhsm2-util",
               {"--init-token", "--free", "--label", "keyhold-test", "--pin", kUserPin, "--so-pin", kSoPin}, &error_);
}

bool TestToken::writeObjects(const QString& privateKeyDer, const QString& publicKeyDer,
                             const QString& certificateDer, const QString& idHex)
{
    const QStringList common = {"--module", kSoftHsmModule, "--login", "--pin", kUserPin, "--id", idHex,
                                "--label", "keyhold-test"};
    // The chain stops at the first failing write, and its message stays in error_, so ok() turns
    // false for the token as well.
    return runProgram("pkcs11-tool", common + QStringList{"--write-object", privateKeyDer, "--type", "privkey"}, &error_)
           && runProgram("pkcs11-tool", common + QStringList{"--write-object", publicKeyDer, "--type", "pubkey"},
                         &error_)
           && runProgram("pkcs11-tool", common + QStringList{"--write-object", certificateDer, "--type", "cert"},
                         &error_);
}

TestModule& TestModule::instance()
{
    static TestModule module;
    return module;
}

QString TestModule::path()
{
    return QStringLiteral(KEYHOLD_TEST_MODULE_PATH);
}

TestModule::TestModule()
{
    handle_ = dlopen(KEYHOLD_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        return;
    set_ = reinterpret_cast<keyhold_test_module_set_fn>(dlsym(handle_, "keyhold_test_module_set"));
    get_ = reinterpret_cast<keyhold_test_module_get_fn>(dlsym(handle_, "keyhold_test_module_get"));
    bind_ = reinterpret_cast<keyhold_test_module_bind_fn>(dlsym(handle_, "keyhold_test_module_bind"));
    reset_ = reinterpret_cast<keyhold_test_module_reset_fn>(dlsym(handle_, "keyhold_test_module_reset"));
    // One missing symbol clears set_, so ok() needs to test only the handle and this pointer to
    // vouch for all four controls.
    if (get_ == nullptr || bind_ == nullptr || reset_ == nullptr)
        set_ = nullptr;
}

CK_FUNCTION_LIST_PTR TestModule::functions()
{
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(dlsym(handle_, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR list = nullptr;
    return getList != nullptr && getList(&list) == CKR_OK ? list : nullptr;
}

vendor_extension_table* TestModule::extension()
{
    auto getTable = reinterpret_cast<M_GetExtFunctionList_fn>(dlsym(handle_, "M_GetExtFunctionList"));
    vendor_extension_table* table = nullptr;
    return getTable != nullptr && getTable(&table) == CKR_OK ? table : nullptr;
}

UserSession::UserSession()
{
    CK_FUNCTION_LIST_PTR f = TestModule::instance().functions();
    CK_SLOT_ID slotIds[4];
    // On input this is the capacity of slotIds. With more than four slots C_GetSlotList reports a
    // too small buffer, and the session stays unopened.
    CK_ULONG count = 4;
    if (f == nullptr || f->C_GetSlotList(CK_TRUE, slotIds, &count) != CKR_OK || count == 0)
        return;
    if (f->C_OpenSession(slotIds[0], CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session_) != CKR_OK) {
        session_ = 0;
        return;
    }
    const CK_RV rv = f->C_Login(session_, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(kUserPin)),
                                std::strlen(kUserPin));
    // PKCS#11 shares the login among the application's sessions, so an earlier login through
    // another session serves just as well.
    loggedIn_ = rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN;
}

UserSession::~UserSession()
{
    // Only the session is closed. A C_Logout here would also log out the other sessions of the
    // process.
    if (session_ != 0)
        TestModule::instance().functions()->C_CloseSession(session_);
}

} // namespace keyhold_test
