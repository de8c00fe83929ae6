// The local HTTP server of the URL tests (tests/engine/range_http_server.py, run with
// python3, on 127.0.0.1 and a free port; byte ranges served), and a capture of the
// global receiver's log records.
#pragma once

#include "Engine_Test_Support.h"

#include "config/Options_Global.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Engine_Test {

// The messages of the global receiver.
struct Log_Capture {
    struct Message {
        std::string Text;
        std::uint32_t Code;
    };
    std::mutex Lock;
    std::vector<Message> Messages;

    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        if (size < sizeof(Log_Event))
            return;
        Log_Event event;
        std::memcpy(&event, record, sizeof event);
        auto* capture = static_cast<Log_Capture*>(user);
        std::lock_guard<std::mutex> hold(capture->Lock);
        capture->Messages.push_back({U8(WideText::Construct_Wide(event.Text_Wide)), event.Message_Code});
    }
    Log_Capture()
    {
        Global_Options().Register_Receiver(
            W("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive)) +
              ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this))));
    }
    ~Log_Capture() { Global_Options().Register_Receiver(WideText()); }
    std::string All()
    {
        std::lock_guard<std::mutex> hold(Lock);
        std::string all;
        for (const Message& m : Messages)
            all += m.Text + "\n";
        return all;
    }
};

// The test server, started on a free port and stopped with the test.
class Http_Server {
public:
    // False when python3 cannot be run. With a certificate and key: HTTPS.
    bool Start(const std::string& root, const std::string& log, const std::string& certificate = {},
               const std::string& key = {})
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string script = std::string(QUORVINTA_SOURCE_DIR) + "/tests/engine/range_http_server.py";
        const char* argv[] = {"python3", script.c_str(), root.c_str(), log.c_str(),
                              certificate.empty() ? nullptr : certificate.c_str(), key.c_str(), nullptr};
        int spawned = ::posix_spawnp(&Pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            Pid = -1;
            ::close(out[0]);
            return false;
        }
        // The port, on the first line, once the server listens; the pipe ends
        // when a server that cannot start exits, however slowly it starts.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        Port = std::atoi(line.c_str());
        return Port > 0;
    }
    ~Http_Server()
    {
        if (Pid > 0) {
            ::kill(Pid, SIGTERM);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port) + "/" + path; }

    pid_t Pid = -1;
    int Port = 0;
};

// A local listener that never answers: a connection to it is a transfer that ran.
struct Silent_Listener {
    int Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int Port = 0;
    Silent_Listener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (Socket >= 0 && ::bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(Socket, 4) == 0
            && ::getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            Port = ntohs(address.sin_port);
    }
    ~Silent_Listener()
    {
        if (Socket >= 0)
            ::close(Socket);
    }
    bool Connected() const
    {
        pollfd waiting{Socket, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0;
    }
};

} // namespace Engine_Test
