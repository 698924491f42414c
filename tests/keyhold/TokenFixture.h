// A fresh SoftHSM2 token reached through the stand-in vendor module, with
// Keyhold bound to it, for the export tests.
#pragma once

#include "keyhold/Keyhold.h"
#include "tests/keyhold/TestToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

    // connectToken, then the user's login on the row.
    void connectAndLogIn()
    {
        ASSERT_NO_FATAL_FAILURE(connectToken());
        uint32_t tries = 0;
        ASSERT_EQ(token_login(0, kUserPin, &tries), 0);
    }

    // The container's certificate on row 0; empty when it has none.
    static std::vector<unsigned char> certificateOf(const char* container, uint32_t keySpec)
    {
        std::vector<unsigned char> der(4096);
        uint32_t length = static_cast<uint32_t>(der.size());
        if (container_get_cert(0, container, keySpec, der.data(), &length) != 0)
            return {};
        der.resize(length);
        return der;
    }

    TestToken token;
};

} // namespace keyhold_test
