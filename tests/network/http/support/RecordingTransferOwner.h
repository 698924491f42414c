/*
 * Collects transfer callbacks in maps keyed by transfer id, all guarded by one mutex. Progress and
 * finish callbacks also signal the condition variable, on which the two wait methods re-check
 * their condition. A text callback stores its text without waking anyone, so a test waits for
 * progress or the finish and looks at the texts afterwards.
 */
#pragma once
// An IZUHttpTransfer owner that records every callback (from any thread) and
// lets a test wait for them.

#include "network/http/IZUHttpTransfer.h"
#include "tests/support/WaitLimit.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class RecordingTransferOwner : public IZUHttpTransfer
{
public:
    void onProgress(const std::wstring& id, int percent) override
    {
        std::lock_guard<std::mutex> g(lock);
        progress[id] = percent;
        changed.notify_all();
    }
    void onText(const std::wstring& id, const std::wstring& text) override
    {
        std::lock_guard<std::mutex> g(lock);
        texts[id] = text;
    }
    void onFinished(const std::wstring& id, int status, const std::wstring& text) override
    {
        std::lock_guard<std::mutex> g(lock);
        finished[id].push_back(status);
        finishText[id] = text;
        changed.notify_all();
    }
    // Counts finishes over all ids, repeats included: two for one id and one for another satisfy a
    // count of 3.
    bool waitFinished(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, velta_test::waitLimit(limit), [&] {
            std::size_t n = 0;
            for (const auto& entry : finished)
                n += entry.second.size();
            return n >= count;
        });
    }
    bool waitProgress(const std::wstring& id)
    {
        std::unique_lock<std::mutex> g(lock);
        // count() comes first so that operator[] does not insert an entry for an unknown id; a
        // reported 0 percent does not end the wait.
        return changed.wait_for(g, velta_test::waitLimit(std::chrono::seconds(30)), [&] { return progress.count(id) && progress[id] > 0; });
    }
    std::vector<int> statuses(const std::wstring& id)
    {
        std::lock_guard<std::mutex> g(lock);
        return finished[id];
    }

    // Hold this when reading the maps directly while transfers may still be running.
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::wstring, int> progress;
    std::map<std::wstring, std::wstring> texts;
    std::map<std::wstring, std::vector<int>> finished;
    std::map<std::wstring, std::wstring> finishText;
};
