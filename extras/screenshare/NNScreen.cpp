// Stand-in for the screen-sharing library of remote assistance on Linux.
//
// It shares no screen and takes no input. It logs in to a help server that
// must listen on this machine's loopback interface, speaking a small line
// protocol of its own:
//
//   client -> server  "LOGIN <code> <password>"      server -> "OK <session id>" | "FULL" | "DENIED"
//   client -> server  "CONNECT <session id> <password>"
//                                                    server -> "CONNECTED" to both sides,
//                                                              or "FAILED <reason>" to the caller
//   client -> server  "STOP"                         server -> "STOPPED" to the partner
//
// and reports what happens through the status texts its callers expect:
// "登录服务器...", "登录成功", "登录失败!", "人数满", "连接成功！",
// "连接失败…", "停止!…" and "不在线". So two local clients can be paired
// and every step of a session can be followed, but nothing is shown.
//
// Every entry point may be called from any thread, including from inside the
// status function; the status function is called on the library's reader
// thread only, never after NNSDestory returned (unless NNSDestory was called
// from inside the status function itself).

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#define NNS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using StatusFunction = int (*)(void* user, int value, const char* text, int kind, int extra);

// One connection to the help server and the thread that reads it.
struct Link
{
    int fd = -1;
    std::atomic<bool> closing{false};
    std::thread reader;
    std::mutex writeMutex;

    bool sendLine(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(writeMutex);
        if (fd < 0 || closing.load())
            return false;
        const std::string text = line + "\n";
        size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
};

struct State
{
    std::mutex mutex;
    StatusFunction status = nullptr;
    void* user = nullptr;
    std::string password;   // of the current set-up
    std::string sessionId;  // given by the help server at the last login
    std::shared_ptr<Link> link;
};

State& state()
{
    static State* s = new State;  // never destroyed: a reader may outlive exit
    return *s;
}

// Reports a status text unless the link was closed meanwhile.
void report(const std::shared_ptr<Link>& link, const std::string& text)
{
    StatusFunction fn = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (link->closing.load() || state().link != link)
            return;
        fn = state().status;
        user = state().user;
    }
    if (fn)
        fn(user, 0, text.c_str(), -1, 0);
}

// One word of a protocol line: blanks and control characters (line ends
// above all) become "_", so no text from outside adds words or lines.
std::string oneWord(std::string text)
{
    for (char& c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            c = '_';
    }
    return text;
}

std::string newPassword()
{
    static const char digits[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::random_device device;
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += digits[device() % (sizeof(digits) - 1)];
    return text;
}

// "host:port" on the loopback interface only: the protocol is plain text
// and carries the session password.
int connectLoopback(const std::string& server)
{
    const size_t colon = server.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return -1;
    std::string host = server.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string port = server.substr(colon + 1);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        bool loopback = false;
        if (a->ai_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
        } else if (a->ai_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
        }
        if (!loopback)
            continue;
        fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

// One line without its end; false at the end of the stream.
bool readLine(int fd, std::string& buffer, std::string& line)
{
    for (;;) {
        const size_t end = buffer.find('\n');
        if (end != std::string::npos) {
            line = buffer.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            buffer.erase(0, end + 1);
            return true;
        }
        if (buffer.size() > 4096)
            return false;
        char chunk[512];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

void readLinkSteps(const std::shared_ptr<Link>& link, const std::string& server, const std::string& code,
    const std::string& password);

// The reader owns the descriptor: it closes it when it ends, so a closing
// link only shuts it down and the number is never reused under its feet.
void readLink(std::shared_ptr<Link> link, std::string server, std::string code, std::string password)
{
    readLinkSteps(link, server, code, password);
    std::lock_guard<std::mutex> lock(link->writeMutex);
    if (link->fd >= 0)
        ::close(link->fd);
    link->fd = -1;
}

void readLinkSteps(const std::shared_ptr<Link>& link, const std::string& server, const std::string& code,
    const std::string& password)
{
    report(link, "登录服务器...");
    const int fd = connectLoopback(server);
    {
        std::lock_guard<std::mutex> lock(link->writeMutex);
        if (link->closing.load()) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        link->fd = fd;
    }
    if (fd < 0 || !link->sendLine("LOGIN " + code + " " + password)) {
        report(link, "登录失败!");
        return;
    }
    std::string buffer;
    std::string line;
    // A server that does not answer the login in time counts as failed.
    timeval wait{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const bool answered = readLine(fd, buffer, line);
    timeval forever{0, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &forever, sizeof forever);
    if (!answered) {
        report(link, "登录失败!");
        return;
    }
    if (line.rfind("OK ", 0) == 0) {
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            if (state().link == link)
                state().sessionId = line.substr(3);
        }
        report(link, "登录成功");
    } else {
        report(link, line == "FULL" ? "人数满" : "登录失败!");
        return;
    }
    while (!link->closing.load() && readLine(fd, buffer, line)) {
        if (line == "CONNECTED")
            report(link, "连接成功！");
        else if (line.rfind("FAILED", 0) == 0)
            report(link, "连接失败：" + (line.size() > 7 ? line.substr(7) : std::string()));
        else if (line == "STOPPED")
            report(link, "停止!对方已结束远程协助");
        else if (line == "ELSEWHERE")
            report(link, "不在线,异地登录");
    }
    report(link, "不在线");
}

// Closes a link; waits for its reader unless called by it.
void shutLink(const std::shared_ptr<Link>& link)
{
    if (!link)
        return;
    {
        std::lock_guard<std::mutex> lock(link->writeMutex);
        link->closing.store(true);
        if (link->fd >= 0)
            ::shutdown(link->fd, SHUT_RDWR);
    }
    if (link->reader.joinable()) {
        if (link->reader.get_id() == std::this_thread::get_id())
            link->reader.detach();
        else
            link->reader.join();
    }
}

// Closes the current link.
void closeLink()
{
    std::shared_ptr<Link> link;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        link.swap(state().link);
        state().sessionId.clear();
    }
    shutLink(link);
}

}  // namespace

NNS_EXPORT int NNSCreateWindow(unsigned int window)
{
    return window != 0 ? 1 : 0;
}

NNS_EXPORT int NNSInitVideoDevice(unsigned int, int)
{
    return 0;
}

NNS_EXPORT void NNSSetDevice(int)
{
}

NNS_EXPORT void NNSSendData(const char* name, char* data, int, int)
{
    if (!name || std::strcmp(name, "mpwd") != 0 || !data)
        return;
    std::lock_guard<std::mutex> lock(state().mutex);
    state().password = newPassword();
    // Callers pass a buffer of 100 bytes.
    std::memcpy(data, state().password.c_str(), state().password.size() + 1);
}

NNS_EXPORT void NNSSetCallBack(StatusFunction function, void* user)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().status = function;
    state().user = user;
}

NNS_EXPORT bool NNSLogin(const char* server, const char* code)
{
    closeLink();
    if (!server || !code || (!*server && !*code))
        return true;  // logged out
    auto link = std::make_shared<Link>();
    const std::string codeText = oneWord(code);
    // The link is published with its reader: a logout on another thread
    // that takes it from here on finds the reader to join. (The reader's
    // first report waits for this lock.) A link another login published
    // meanwhile is closed, not forgotten with its reader still running.
    std::shared_ptr<Link> previous;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        previous.swap(state().link);
        state().sessionId.clear();
        state().link = link;
        link->reader = std::thread(readLink, link, std::string(server), codeText, state().password);
    }
    shutLink(previous);
    return true;
}

NNS_EXPORT const char* NNSGetStatus(int what)
{
    thread_local std::string copy;
    std::lock_guard<std::mutex> lock(state().mutex);
    copy = what == 4 ? state().sessionId : std::string();
    return copy.c_str();
}

NNS_EXPORT void NNSConnectName(const char* target, int)
{
    if (!target)
        return;
    const std::string text = target;
    const size_t split = text.find("\n\n");
    if (split == std::string::npos)
        return;
    std::shared_ptr<Link> link;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        link = state().link;
    }
    // Both come from the partner's message.
    if (link)
        link->sendLine("CONNECT " + oneWord(text.substr(0, split)) + " " + oneWord(text.substr(split + 2)));
}

NNS_EXPORT void NNSStopChat()
{
    std::shared_ptr<Link> link;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        link = state().link;
    }
    if (link)
        link->sendLine("STOP");
}

NNS_EXPORT void NNSDestory()
{
    closeLink();
    std::lock_guard<std::mutex> lock(state().mutex);
    state().status = nullptr;
    state().user = nullptr;
    state().password.clear();
}
