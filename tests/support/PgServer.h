#pragma once
// A PostgreSQL server of the tests' own: Debian's initdb and pg_ctl in a
// folder under /tmp, listening only on a Unix socket there (no TCP port).
// Started once per test process at the first test that wants it; a
// guardian process stops it and removes the folder when the test process
// ends, however it ends (a crash too: the guardian sees its pipe close).
// The server refuses to run as root: as root it runs as "nobody", in a
// folder owned by that user. Where it cannot run the tests skip, saying why
// (VT_PG_OR_SKIP).
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/Postgres.h"
#include "platform/Error.h"

namespace vt::test {

class PgServer {
public:
    // The server of this process, started on first use; null with `why`
    // when PostgreSQL cannot run here.
    static PgServer* Get(std::string& why)
    {
        static std::unique_ptr<PgServer> server;
        static std::string failed;
        if (!server && failed.empty()) {
            auto s = std::unique_ptr<PgServer>(new PgServer);
            failed = s->Start();
            if (failed.empty())
                server = std::move(s);
        }
        why = failed;
        return server.get();
    }

    ~PgServer()
    {
        // Closing the pipe wakes the guardian, which stops the server and
        // removes the folder; it is waited for, so nothing is left after.
        if (guardPipe_ >= 0)
            close(guardPipe_);
        if (guardian_ > 0)
            waitpid(guardian_, nullptr, 0);
    }

    // The address of database `db` on this server, as `user`.
    std::string Uri(const std::string& db, const std::string& user = "postgres") const
    {
        return "postgresql:///" + db + "?host=" + dir_ + "/sock&user=" + user;
    }

    // A new empty database, and its address.
    std::string NewDatabase()
    {
        static std::atomic<int> n{0};
        const std::string name = "vt_" + std::to_string(getpid()) + "_" + std::to_string(++n);
        PgConnection admin(Uri("postgres"));
        admin.Exec("CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0");
        return Uri(name);
    }

    // Runs SQL statements as the server's superuser on database `db`.
    void Admin(const std::string& db, const std::string& sql)
    {
        PgConnection admin(Uri(db));
        admin.Script(sql);
    }

    const std::string& Folder() const { return dir_; }

private:
    PgServer() = default;

    // Runs `args` (a program of the server's bin folder first) as the
    // server's user, output to `log`; its exit status.
    int Run(const std::vector<std::string>& args, const std::string& log) const
    {
        const pid_t pid = fork();
        if (pid < 0)
            return -1;
        if (pid == 0) {
            if (getuid() == 0) {
                setgroups(0, nullptr);
                if (setgid(gid_) != 0 || setuid(uid_) != 0)
                    _exit(126);
            }
            if (chdir(dir_.c_str()) != 0)
                _exit(126);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            // The server keeps nothing of the test process open (a pipe
            // a test reads to its end, the guardian's).
            close_range(3, ~0U, 0);
            std::vector<char*> argv;
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    static std::string Tail(const std::string& file)
    {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        std::string t = s.str();
        return t.size() > 600 ? t.substr(t.size() - 600) : t;
    }

    // "" when the server runs, else why not.
    std::string Start()
    {
        std::vector<std::string> found;
        if (DIR* d = opendir("/usr/lib/postgresql")) {
            while (dirent* e = readdir(d)) {
                const std::string bin = std::string("/usr/lib/postgresql/") + e->d_name + "/bin/";
                if (e->d_name[0] != '.' && access((bin + "pg_ctl").c_str(), X_OK) == 0 &&
                    access((bin + "initdb").c_str(), X_OK) == 0)
                    found.push_back(bin);
            }
            closedir(d);
        }
        if (found.empty())
            return "PostgreSQL non installato (pacchetto postgresql): test saltato";
        std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        bin_ = found.back();
        if (getuid() == 0) {
            const passwd* pw = getpwnam("nobody");
            if (!pw)
                return "nessun utente \"nobody\" per far girare PostgreSQL (che rifiuta root): test saltato";
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
        } else {
            uid_ = getuid();
            gid_ = getgid();
        }
        char tmpl[] = "/tmp/vt-pg-XXXXXX";
        if (!mkdtemp(tmpl))
            return "cartella temporanea non creata";
        dir_ = tmpl;
        if (getuid() == 0 && chown(dir_.c_str(), uid_, gid_) != 0)
            return "cartella del server non data all'utente nobody";
        chmod(dir_.c_str(), 0755);
        // The guardian first: from here on, whatever happens, it cleans up.
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0)
            return "pipe non creata";
        guardian_ = fork();
        if (guardian_ == 0) {
            close(p[1]);
            char c;
            while (read(p[0], &c, 1) != 0) {
            }
            Run({bin_ + "pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"}, "/dev/null");
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            _exit(0);
        }
        close(p[0]);
        guardPipe_ = p[1];
        if (guardian_ < 0)
            return "processo di guardia non avviato";
        const std::string log = dir_ + "/server.log";
        if (Run({bin_ + "initdb", "-D", dir_ + "/data", "-U", "postgres", "-A", "trust", "-E", "UTF8", "--no-locale",
                 "--no-sync"},
                dir_ + "/initdb.log") != 0)
            return "initdb non riuscito: test saltato\n" + Tail(dir_ + "/initdb.log");
        // The superuser of the tests gets in freely; any other role needs
        // its password, for the tests of the password's question.
        if (Run({"/bin/sh", "-c",
                 "printf 'local all postgres trust\\nlocal all all scram-sha-256\\n' > data/pg_hba.conf"},
                "/dev/null") != 0)
            return "pg_hba.conf non scritto";
        if (Run({"/bin/mkdir", dir_ + "/sock"}, "/dev/null") != 0)
            return "cartella del socket non creata";
        if (Run({bin_ + "pg_ctl", "-D", dir_ + "/data", "-l", log, "-w", "-t", "120", "-o",
                 "-c listen_addresses= -k " + dir_ + "/sock -c fsync=off -c max_connections=40", "start"},
                dir_ + "/pg_ctl.log") != 0)
            return "PostgreSQL non avviato: test saltato\n" + Tail(log);
        return {};
    }

    std::string bin_, dir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    pid_t guardian_ = -1;
    int guardPipe_ = -1;
};

} // namespace vt::test

// Declares `uri`, a new empty database on the tests' server, or skips the
// test with the reason the server cannot run.
#define VT_PG_OR_SKIP(uri)                                                                       \
    std::string uri##_why;                                                                       \
    vt::test::PgServer* uri##_server = vt::test::PgServer::Get(uri##_why);                       \
    if (!uri##_server)                                                                           \
        GTEST_SKIP() << uri##_why;                                                               \
    const std::string uri = uri##_server->NewDatabase()
