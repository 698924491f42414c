// The order of a conversation's outgoing requests: pictures whose uploads
// end out of order, texts held behind them, another conversation going on
// meanwhile, and failures that hold nothing back.

#include "services/OutgoingOrder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(OutgoingOrderTest, RequestsLeaveInTheOrderWritten)
{
    std::vector<std::wstring> sent;
    std::set<std::wstring> unqueueable{L"P4"};
    COutgoingOrder order([&](const std::wstring& id) {
        if (unqueueable.count(id))
            return false;
        sent.push_back(id);
        return true;
    });
    enum Action { Add, AddUpload, Uploaded, Answered };
    struct Step
    {
        Action action;
        const wchar_t* conversation;
        const wchar_t* id;
        std::vector<std::wstring> sends; // what this step sends, in order
    };
    const Step steps[] = {
        {AddUpload, L"c", L"P1", {}},
        {Add, L"c", L"T1", {}},
        {AddUpload, L"c", L"P2", {}},
        {Add, L"c", L"T2", {}},
        {Add, L"d", L"D1", {L"D1"}},         // another conversation goes on
        {Uploaded, L"c", L"P2", {}},         // P1 before it is still uploading
        {Uploaded, L"c", L"P1", {L"P1"}},    // out, its answer awaited
        {Answered, L"c", L"P1", {L"T1", L"P2"}},
        {Add, L"c", L"T3", {}},              // behind P2's answer
        {Answered, L"c", L"P2", {L"T2", L"T3"}},
        {Add, L"c", L"T4", {L"T4"}},         // nothing held: at once
        {AddUpload, L"c", L"P3", {}},
        {Add, L"c", L"T5", {}},
        {Answered, L"c", L"P3", {L"T5"}},    // its upload failed
        {AddUpload, L"c", L"P4", {}},
        {Add, L"c", L"T6", {}},
        {Uploaded, L"c", L"P4", {L"T6"}},    // its request could not be queued
        {AddUpload, L"c", L"P5", {}},
        {Uploaded, L"c", L"P5", {L"P5"}},
        {Answered, L"c", L"T6", {}},         // a text's answer releases nothing
        {Answered, L"c", L"P5", {}},
        {Uploaded, L"c", L"P6", {L"P6"}},    // no longer waited for: still sent
        {Answered, L"c", L"P6", {}},
    };
    int index = 0;
    for (const Step& step : steps) {
        sent.clear();
        switch (step.action) {
        case Add:
        case AddUpload:
            order.add(step.conversation, step.id, step.action == AddUpload);
            break;
        case Uploaded:
            order.uploaded(step.conversation, step.id);
            break;
        case Answered:
            order.answered(step.conversation, step.id);
            break;
        }
        EXPECT_EQ(sent, step.sends) << "step " << index;
        ++index;
    }
    EXPECT_EQ(order.heldCount(L"c"), 0u);
    EXPECT_EQ(order.heldCount(L"d"), 0u);
}

} // namespace
