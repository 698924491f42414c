// Token administration through libKeyhold.so against a SoftHSM2 token: logins,
// PIN changes and unlocking with the stand-in vendor module's try counts,
// token information, label, format and the vendor pass-throughs.
#include "tests/keyhold/TokenFixture.h"

#include <array>
#include <cstring>
#include <string>

using namespace keyhold_test;

namespace {

// The tries a PIN has after the module's reset. Tests that set max_tries themselves count from
// their own value instead.
constexpr uint32_t kMaxTries = 6;

class TokenAdminTest : public TokenFixture {
protected:
    // The base class resets the module first, so no switch or counter of an earlier test is in
    // force while the row is connected. The assertion wrapper is needed because a fatal failure
    // inside connectToken only returns from connectToken.
    void SetUp() override
    {
        TokenFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(connectToken());
    }

    struct PinState {
        // The 99 lies outside the counts used here, so a call that leaves the tries unwritten
        // shows up in the comparisons.
        uint32_t tries = 99, b = 0, c = 0, d = 0, e = 0, f = 0;
    };
    static PinState pinState(uint32_t kind)
    {
        PinState s;
        // A failed call is recorded but does not end the test; the caller then receives the
        // initial values.
        EXPECT_EQ(token_get_pin_state(0, kind, &s.tries, &s.b, &s.c, &s.d, &s.e, &s.f), 0);
        return s;
    }
};

TEST_F(TokenAdminTest, WrongPinsCountDownLockAndUnlock)
{
    uint32_t tries = 77;
    EXPECT_EQ(token_login(0, "000000", &tries), 1);
    EXPECT_EQ(tries, kMaxTries - 1);
    EXPECT_EQ(token_login(0, kUserPin, &tries), 0);
    EXPECT_EQ(tries, 0u) << "a login sets the tries to 0 first";
    EXPECT_EQ(pinState(1).tries, kMaxTries) << "a correct PIN resets the count";
    EXPECT_EQ(token_logout(0), 0);

    // The correct login above restored the count to 6, so the first refused PIN leaves 5 and the
    // sixth leaves 0.
    for (uint32_t i = 1; i <= kMaxTries; ++i) {
        ASSERT_EQ(token_login(0, "000000", &tries), 1);
        EXPECT_EQ(tries, kMaxTries - i);
    }
    // Locked: even the right PIN is refused.
    EXPECT_EQ(token_login(0, kUserPin, &tries), 1);
    EXPECT_EQ(tries, 0u);
    const PinState locked = pinState(1);
    EXPECT_EQ(locked.tries, 0u);
    EXPECT_EQ(locked.b, kMaxTries);
    EXPECT_EQ(locked.c, 1u);
    EXPECT_EQ(locked.d, 0xCu);
    EXPECT_EQ(locked.f, 0xEu);

    // The vendor's unlock: the SO PIN as value 1 and its length as value 2.
    EXPECT_EQ(token_unlock_upin(0, reinterpret_cast<uintptr_t>("wrong-so"), 8, "654321"), 1);
    // The PIN travels as a pointer cast to an integer, followed by its length, 8. The wrong PIN
    // above has eight characters too, so it is refused for its content and not for its length.
    EXPECT_EQ(token_unlock_upin(0, reinterpret_cast<uintptr_t>(kSoPin), std::strlen(kSoPin), "654321"), 0);
    // The unlock also replaced the user PIN: the old one is refused, and the new one works on the
    // next line.
    EXPECT_EQ(token_login(0, kUserPin, &tries), 1);
    EXPECT_EQ(token_login(0, "654321", &tries), 0);
}

TEST_F(TokenAdminTest, WithoutTheVendorsRecordTheStandardFlagsTellTheTries)
{
    // Both switches must be set after SetUp, whose reset would clear them.
    module().set("no_pin_state", 1);
    module().set("max_tries", 3);
    uint32_t tries = 77;
    PinState state;
    // Nothing refused yet: no flag tells anything, and nothing is made up.
    EXPECT_EQ(token_get_pin_state(0, 1, &state.tries, &state.b, &state.c, &state.d, &state.e, &state.f), 1);
    // SoftHSM2's own flag after a refused PIN: count low.
    EXPECT_EQ(token_login(0, "000000", &tries), 1);
    EXPECT_EQ(tries, 2u);

    module().set("pin_flags", 1);
    EXPECT_EQ(token_logout(0), 0);
    // This login restores the full count of 3, so the three refused PINs in the loop run through
    // 2, 1 and 0.
    EXPECT_EQ(token_login(0, kUserPin, &tries), 0);
    EXPECT_EQ(token_logout(0), 0);
    // Each row: the tries after one more refused PIN (count low: at least
    // two; final try; locked).
    for (const uint32_t expected : {2u, 1u, 0u}) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(token_login(0, "000000", &tries), 1);
        EXPECT_EQ(tries, expected);
        state = pinState(1);
        EXPECT_EQ(state.tries, expected);
        // The values are unsigned and summed, so one comparison covers all five.
        EXPECT_EQ(state.b + state.c + state.d + state.e + state.f, 0u) << "the vendor's values are unknown";
    }
    EXPECT_EQ(token_login(0, kUserPin, &tries), 1);
    EXPECT_EQ(tries, 0u) << "locked";

    // The officer's flags likewise.
    EXPECT_EQ(token_login_so(0, "wrong-so", &tries), 1);
    // The officer's tries are counted apart from the user's: the user PIN is locked at this point,
    // yet the officer still gets 2.
    EXPECT_EQ(tries, 2u);
}

TEST_F(TokenAdminTest, SecurityOfficerAndUserTakeTurnsOnTheSession)
{
    uint32_t tries = 0;
    ASSERT_EQ(token_login_so(0, kSoPin, &tries), 0);
    EXPECT_EQ(token_change_upin(0, kUserPin, "111111"), 1) << "refused while the officer is logged in";
    // The user login logs the officer out first.
    ASSERT_EQ(token_login(0, kUserPin, &tries), 0);
    // The user login has ended the officer's, so even the right SO PIN does not allow the change.
    EXPECT_EQ(token_change_sopin(0, kSoPin, "87654321"), 1) << "needs the officer";
    ASSERT_EQ(token_login_so(0, kSoPin, &tries), 0);
    EXPECT_EQ(token_change_sopin(0, kSoPin, "87654321"), 0);
    EXPECT_EQ(token_logout(0), 0);
    // Only a login with the new PIN proves that the change reached the token.
    EXPECT_EQ(token_login_so(0, "87654321", &tries), 0);
}

TEST_F(TokenAdminTest, FailedOfficerLoginReportsTriesOnlyForAPin)
{
    uint32_t tries = 77;
    // An empty or null PIN returns 1 but leaves tries at 77.
    EXPECT_EQ(token_login_so(0, "", &tries), 1);
    EXPECT_EQ(tries, 77u);
    EXPECT_EQ(token_login_so(0, nullptr, &tries), 1);
    EXPECT_EQ(tries, 77u);
    EXPECT_EQ(token_login_so(0, "wrong-so", &tries), 1);
    // The result is 6 - 1 = 5, so the empty and the null PIN before it used up no try.
    EXPECT_EQ(tries, kMaxTries - 1);
}

TEST_F(TokenAdminTest, UserPinIsChangedAndSet)
{
    uint32_t tries = 0;
    ASSERT_EQ(token_login(0, kUserPin, &tries), 0);
    // A wrong old PIN is refused without ending the user's login, as the successful change on the
    // next line relies on it.
    EXPECT_EQ(token_change_upin(0, "999999", "222222"), 1);
    EXPECT_EQ(token_change_upin(0, kUserPin, "222222"), 0);
    EXPECT_EQ(token_logout(0), 0);
    EXPECT_EQ(token_login(0, kUserPin, &tries), 1);
    EXPECT_EQ(token_login(0, "222222", &tries), 0);

    // The user is logged in here. token_set_upin takes the SO PIN itself and changes over to the
    // officer, so no token_login_so comes before it.
    EXPECT_EQ(token_set_upin(0, "wrong-so", "333333"), 1);
    EXPECT_EQ(token_set_upin(0, kSoPin, "333333"), 0);
    // The officer stays logged in after setting the PIN.
    EXPECT_EQ(token_change_sopin(0, kSoPin, kSoPin), 0);
    EXPECT_EQ(token_login(0, "333333", &tries), 0);
}

TEST_F(TokenAdminTest, InformationOfAnInitialisedToken)
{
    unsigned char serial[16];
    std::array<char, 64> label;
    // The filler makes sure that the zeros expected in the second half of the label were written
    // by the call.
    label.fill('x');
    unsigned char manufacturer[32];
    unsigned char model[16];
    uint32_t numbers[9];
    // No expected value equals the filler, so an output that was never written cannot pass the
    // equality checks.
    std::fill(std::begin(numbers), std::end(numbers), 0xFFFFFFFFu);
    ASSERT_EQ(token_get_info(0, serial, label.data(), manufacturer, model, &numbers[0], &numbers[1], &numbers[2],
                             &numbers[3], &numbers[4], &numbers[5], &numbers[6], &numbers[7], &numbers[8]),
              0);
    // PKCS#11 pads the label with blanks to 32 bytes: 12 characters of name and 20 blanks. The
    // remaining 32 bytes of the caller's buffer must be zero.
    const std::string expected = std::string("keyhold-test") + std::string(20, ' ');
    EXPECT_EQ(std::string(label.data(), 32), expected);
    EXPECT_EQ(std::string(label.data() + 32, 32), std::string(32, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(manufacturer), 9), "SoftHSM p");
    EXPECT_GT(numbers[0], numbers[1]) << "max PIN length above min";
    EXPECT_EQ(numbers[2], 0x0A0Au);
    EXPECT_EQ(numbers[3], 0x0B0Bu);
    EXPECT_EQ(numbers[8], 1u);
    EXPECT_EQ(module().get("token_info_calls"), 1);
}

TEST_F(TokenAdminTest, UninitialisedTokenSkipsTheVendorInformation)
{
    unsigned char serial[16];
    char label[64];
    unsigned char manufacturer[32];
    unsigned char model[16];
    uint32_t n[9];
    // The numbers are overwritten before each call, so nothing from the first call can be mistaken
    // for a result of the second.
    auto info = [&] {
        std::fill(std::begin(n), std::end(n), 0xFFFFFFFFu);
        return token_get_info(0, serial, label, manufacturer, model, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6],
                              &n[7], &n[8]);
    };
    ASSERT_EQ(info(), 0);
    EXPECT_EQ(module().get("token_info_calls"), 1);
    module().set("uninitialised", 1);
    ASSERT_EQ(info(), 0);
    EXPECT_EQ(n[8], 0u);
    EXPECT_EQ(module().get("token_info_calls"), 1) << "the vendor was asked again";
    // The row keeps the vendor values it had.
    EXPECT_EQ(n[2], 0x0A0Au);
    EXPECT_EQ(n[3], 0x0B0Bu);
}

TEST_F(TokenAdminTest, LabelOfSixtyFourBytesAtMost)
{
    const std::string tooLong(65, 'L');
    EXPECT_EQ(token_set_label(0, tooLong.c_str()), 2);
    EXPECT_EQ(module().get("label_set"), 0) << "refused before the vendor is called";
    // The prefix has 12 characters, and 12 + 52 = 64 is exactly the limit; the label above is one
    // byte over it and gives 2.
    const std::string longest = "Velta Token " + std::string(52, 'L');
    ASSERT_EQ(longest.size(), 64u);
    EXPECT_EQ(token_set_label(0, longest.c_str()), 0);
    char label[64];
    uint32_t n[9];
    // The serial, manufacturer and model pointers may be null; the call still succeeds and fills
    // the rest.
    ASSERT_EQ(token_get_info(0, nullptr, label, nullptr, nullptr, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6],
                             &n[7], &n[8]),
              0);
    // Only 32 bytes are compared, the size of the label field in the standard token information.
    EXPECT_EQ(std::string(label, 32), longest.substr(0, 32));
}

TEST_F(TokenAdminTest, FormatSetsTheNewUserPinAndLogsOut)
{
    // The SO PIN starts at byte 96 and the new user PIN at byte 128, each copied with its
    // terminating zero: 9 and 7 bytes.
    std::array<unsigned char, 192> block{};
    std::memcpy(block.data() + 96, kSoPin, std::strlen(kSoPin) + 1);
    std::memcpy(block.data() + 128, "444444", 7);
    ASSERT_EQ(token_format(0, block.data()), 0);
    EXPECT_EQ(module().get("format_calls"), 1);
    EXPECT_EQ(token_change_sopin(0, kSoPin, kSoPin), 1) << "the officer is logged out after the format";
    uint32_t tries = 0;
    EXPECT_EQ(token_login(0, "444444", &tries), 0);

    module().set("fail_format", 1);
    EXPECT_EQ(token_format(0, block.data()), 1);
    module().set("fail_format", 0);
    // A PIN that does not end within its field is not read past it.
    std::memset(block.data() + 96, 'S', 32);
    EXPECT_EQ(token_format(0, block.data()), 1);
    // The good format and the one made to fail were counted; the unterminated block was refused
    // before reaching the vendor.
    EXPECT_EQ(module().get("format_calls"), 2);
}

TEST_F(TokenAdminTest, ChallengeIsEightRandomBytes)
{
    // Two bytes more than a challenge needs; they must still be zero afterwards, which shows that
    // only eight were written.
    std::array<unsigned char, 10> first{};
    std::array<unsigned char, 10> second{};
    ASSERT_EQ(token_get_challenge(0, first.data()), 0);
    ASSERT_EQ(token_get_challenge(0, second.data()), 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first[8], 0);
    EXPECT_EQ(first[9], 0);
    EXPECT_EQ(token_get_challenge(0, nullptr), 1);
}

TEST_F(TokenAdminTest, VendorPassThroughsKeepTheirArgumentOrders)
{
    // The arguments all differ, so a swap is visible: 2, 3, 4, 5 reach the vendor as 2, 3, 5, 4.
    // The read below keeps its order and passes 4 once more as a fifth value.
    EXPECT_EQ(token_write_file(0, 2, 3, 4, 5), 0);
    EXPECT_EQ(module().get("write_file_0"), 2);
    EXPECT_EQ(module().get("write_file_1"), 3);
    EXPECT_EQ(module().get("write_file_2"), 5);
    EXPECT_EQ(module().get("write_file_3"), 4);
    EXPECT_EQ(token_read_file(0, 2, 3, 4, 5), 0);
    for (long i = 0; i < 4; ++i)
        EXPECT_EQ(module().get(("read_file_" + std::to_string(i)).c_str()), i + 2);
    EXPECT_EQ(module().get("read_file_4"), 4) << "the private copy of p4";
    EXPECT_EQ(token_write_sectors(0, 7, 8, 9), 0);
    EXPECT_EQ(token_read_sectors(0, 10, 11, 12), 0);
    EXPECT_EQ(module().get("write_sectors_2"), 9);
    EXPECT_EQ(module().get("read_sectors_0"), 10);

    // The arbitrary value shows that the vendor's result is returned as it is and not turned into
    // 0 or 1.
    module().set("reload_result", 0x1234);
    EXPECT_EQ(token_reload_all_objects(0), 0x1234);

    EXPECT_EQ(token_construct_cmapfiles(0, 3), 1) << "no container-map entry";
    module().set("cmap_entry", 1);
    EXPECT_EQ(token_construct_cmapfiles(0, 3), 0);
    EXPECT_EQ(module().get("cmap_flag"), 3);
}

TEST_F(TokenAdminTest, EveryAdministrationExportAppliesTheTokenRule)
{
    uint32_t v = 0;
    unsigned char bytes[16];
    // Only row 0 was connected, so rows 5 and -1 must be refused with 1 whatever the other
    // arguments are.
    EXPECT_EQ(token_get_info(5, bytes, nullptr, nullptr, nullptr, &v, &v, &v, &v, &v, &v, &v, &v, &v), 1);
    EXPECT_EQ(token_login(5, kUserPin, &v), 1);
    EXPECT_EQ(token_login_so(-1, kSoPin, &v), 1);
    EXPECT_EQ(token_logout(5), 1);
    EXPECT_EQ(token_set_label(5, "x"), 1);
    EXPECT_EQ(token_get_pin_state(5, 1, &v, &v, &v, &v, &v, &v), 1);
    // After the disconnect row 0 is refused in the same way, and the zero counter at the end shows
    // that the write never reached the vendor.
    ASSERT_EQ(token_disconnect(0), 0);
    EXPECT_EQ(token_write_file(0, 1, 2, 3, 4), 1);
    EXPECT_EQ(token_get_challenge(0, bytes), 1);
    EXPECT_EQ(module().get("write_file_0"), 0);
}

} // namespace
