// A fresh SoftHSM2 token reached through the stand-in vendor module, with
// Keyhold bound to it, for the export tests.
#pragma once

#include "keyhold/Keyhold.h"
#include "tests/keyhold/TestToken.h"

#include <gtest/gtest.h>

#include <string>

namespace keyhold_test {

class TokenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(token.ok()) << token.error().toStdString();
        ASSERT_TRUE(module().ok());
        module().reset();
    }
    void TearDown() override
    {
        uninit_pkcs11();
        module().reset();
    }

    static TestModule& module() { return TestModule::instance(); }

    // init, find and connect a row.
    void connectToken(int32_t row = 0)
    {
        ASSERT_EQ(init_pkcs11(TestModule::path().toStdString().c_str()), 0);
        uint32_t slotIds[8] = {};
        uint32_t count = 8;
        ASSERT_EQ(token_find(slotIds, &count), 0);
        ASSERT_GT(count, static_cast<uint32_t>(row));
        ASSERT_EQ(token_connect(row), 0);
    }

    TestToken token;
};

} // namespace keyhold_test
