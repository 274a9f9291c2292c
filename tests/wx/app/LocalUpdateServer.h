// Runs tests/wx/app/update_server.py on a loopback port, over TLS with a
// throwaway self-signed certificate for 127.0.0.1, and reports the requests
// it sees.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "wx/support/BuildPaths.h"
#include "io/logger/ProgramRun.h"
#include "support/TempDir.h"

namespace tavorin::test {

// Starts a Python server as a child process and follows it through a pipe on its standard output.
// The constructor writes the certificate and answer body to a temporary directory, spawns the
// script and blocks until its first line gives the port, from which the URL is built. Later lines
// are requests, taken in order by ReadLine. The destructor ends and reaps the child before closing
// the pipe.
class LocalUpdateServer {
public:
    // status 0 holds every answer until the server ends.
    LocalUpdateServer(int status, const std::string& body, bool tls = true)
    {
        const std::string dir = m_dir.Path().string();
        m_ca = dir + "/cert.pem";
        const std::string key = dir + "/key.pem";
        if (tls) {
            // The key stays unencrypted so that no passphrase is asked for, and the address is an
            // IP entry in subjectAltName because clients match the URL's host against it.
            RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", m_ca,
                        "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        }
        // The temporary stream closes at the end of this statement, so the body is complete before
        // the server starts.
        std::ofstream(dir + "/body") << body;
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        const std::string script = studio::test::SourcePath("/tests/wx/app/update_server.py");
        std::vector<std::string> arguments = {"/usr/bin/python3", script, std::to_string(status), dir + "/body",
                                              tls ? m_ca : "-", tls ? key : "-"};
        // These pointers lead into the strings of arguments, which must stay unchanged until the
        // spawn returns.
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            // Zero keeps the destructor from signalling or waiting for a child that never started.
            m_pid = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        // With the write end closed here, a child that dies gives end of file, and ReadLine
        // returns at once instead of waiting out its guard.
        m_output = pipeEnds[0];
        const std::string first = ReadLine();
        // For example, "PORT 8443" gives 8443; without such a line the port stays 0.
        if (first.rfind("PORT ", 0) == 0) {
            m_port = std::stoi(first.substr(5));
        }
        m_url = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + "/checkforupdate2";
    }

    ~LocalUpdateServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0) {
            ::close(m_output);
        }
    }

    const std::string& Url() const { return m_url; }
    const std::string& CaFile() const { return m_ca; }
    int Port() const { return m_port; }

    // The next request line ("GET /checkforupdate2 0"); empty when none
    // comes within the hang guard.
    std::string ReadLine(int guardMs = 20000)
    {
        std::string line;
        char c = 0;
        while (true) {
            pollfd ready{m_output, POLLIN, 0};
            // The guard restarts for each byte, and a timeout or end of file returns whatever part
            // of the line has arrived.
            if (::poll(&ready, 1, guardMs) <= 0 || ::read(m_output, &c, 1) != 1) {
                return line;
            }
            if (c == '\n') {
                return line;
            }
            line += c;
        }
    }
    // True when no further request line is waiting.
    bool NothingMore()
    {
        pollfd ready{m_output, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 0;
    }

private:
    TempDir m_dir;
    std::string m_ca;
    std::string m_url;
    int m_port = 0;
    pid_t m_pid = 0;
    int m_output = -1;
};

}  // namespace tavorin::test
