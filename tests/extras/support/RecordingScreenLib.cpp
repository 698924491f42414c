// A screen-sharing library for the tests: it records every call as one line
// and reports the status texts a test gives it (NNSTestEmit), on the test's
// thread. Built as libNNScreen.so beside the tests that load it.

#include <cstring>
#include <mutex>
#include <string>

#define NNS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using StatusFunction = int (*)(void* user, int value, const char* text, int kind, int extra);

std::mutex g_mutex;
std::string g_calls;
std::string g_status4;
std::string g_password = "pw-1";
bool g_fillPassword = false;
int g_createWindowResult = 1;
StatusFunction g_status = nullptr;
void* g_user = nullptr;

void record(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls += line + "\n";
}

}  // namespace

NNS_EXPORT int NNSCreateWindow(unsigned int window)
{
    record("CreateWindow " + std::to_string(window));
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_createWindowResult;
}

NNS_EXPORT int NNSInitVideoDevice(unsigned int window, int flag)
{
    record("InitVideoDevice " + std::to_string(window) + " " + std::to_string(flag));
    return 0;
}

NNS_EXPORT void NNSSetDevice(int device)
{
    record("SetDevice " + std::to_string(device));
}

NNS_EXPORT void NNSSendData(const char* name, char* data, int a, int b)
{
    record(std::string("SendData ") + name + " " + std::to_string(a) + " " + std::to_string(b));
    if (std::strcmp(name, "mpwd") != 0)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_fillPassword)
        std::memset(data, 'x', 100);  // all of the 100 bytes, no zero byte
    else
        std::memcpy(data, g_password.c_str(), g_password.size() + 1);
}

NNS_EXPORT void NNSSetCallBack(StatusFunction function, void* user)
{
    record(std::string("SetCallBack ") + (function ? "fn" : "null"));
    std::lock_guard<std::mutex> lock(g_mutex);
    g_status = function;
    g_user = user;
}

NNS_EXPORT bool NNSLogin(const char* server, const char* code)
{
    record(std::string("Login [") + server + "] [" + code + "]");
    return true;
}

NNS_EXPORT const char* NNSGetStatus(int what)
{
    record("GetStatus " + std::to_string(what));
    thread_local std::string copy;
    std::lock_guard<std::mutex> lock(g_mutex);
    copy = g_status4;
    return copy.c_str();
}

NNS_EXPORT void NNSConnectName(const char* target, int flag)
{
    // Line feeds written as "\n", one call per line.
    std::string text;
    for (const char* c = target; *c; ++c)
        text += *c == '\n' ? std::string("\\n") : std::string(1, *c);
    record("ConnectName [" + text + "] " + std::to_string(flag));
}

NNS_EXPORT void NNSStopChat()
{
    record("StopChat");
}

NNS_EXPORT void NNSDestory()
{
    record("Destory");
}

// ---- the tests' side ----

NNS_EXPORT void NNSTestReset(const char* status4, int createWindowResult, int fillPassword)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
    g_status4 = status4 ? status4 : "";
    g_createWindowResult = createWindowResult;
    g_fillPassword = fillPassword != 0;
}

// The calls since the last reset, one per line; the caller frees nothing
// (the text lives until the next call from the same thread).
NNS_EXPORT const char* NNSTestCalls()
{
    thread_local std::string copy;
    std::lock_guard<std::mutex> lock(g_mutex);
    copy = g_calls;
    return copy.c_str();
}

// A call of another kind, which the client must leave alone.
NNS_EXPORT void NNSTestEmitKind(const char* text, int kind)
{
    StatusFunction function = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        function = g_status;
        user = g_user;
    }
    if (function)
        function(user, 0, text, kind, 0);
}

NNS_EXPORT void NNSTestEmit(const char* text)
{
    NNSTestEmitKind(text, -1);
}
