#pragma once

// A recording fake of every window-facing area, put in place of the real
// controller for as long as it lives:
//
//     FakeWindowControls controls;              // windowControls() is now it
//     controls.contactsFake.users[L"u1"] = user;     // script answers
//     ... drive the window ...
//     EXPECT_EQ(controls.chatFake.count("sendText"), 1);
//     EXPECT_EQ(controls.chatFake.lastArgs("sendText")[2], "hello");

#include "network/controller/api/IWindowControls.h"
#include "tests/support/FakeAccountControl.h"
#include "tests/support/FakeChatControl.h"
#include "tests/support/FakeContactsControl.h"
#include "tests/support/FakeExtrasControl.h"
#include "tests/support/FakeFilesControl.h"

class FakeWindowControls : public IWindowControls
{
public:
    FakeWindowControls() { setWindowControls(this); }
    ~FakeWindowControls() override { setWindowControls(nullptr); }
    FakeWindowControls(const FakeWindowControls&) = delete;
    FakeWindowControls& operator=(const FakeWindowControls&) = delete;

    IAccountControl& account() override { return accountFake; }
    IContactsControl& contacts() override { return contactsFake; }
    IChatControl& chat() override { return chatFake; }
    IFilesControl& files() override { return filesFake; }
    IExtrasControl& extras() override { return extrasFake; }

    FakeAccountControl accountFake;
    FakeContactsControl contactsFake;
    FakeChatControl chatFake;
    FakeFilesControl filesFake;
    FakeExtrasControl extrasFake;
};
