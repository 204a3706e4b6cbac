#pragma once
// The tables as an independent dBASE implementation reads them: Debian's
// python3-dbf (installed by scripts/setup) run through dbf_python.py, its
// findings compared field by field with ours.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/dbf/dbf_file.h"

namespace kelro::dbftest {

// Debian's interpreter, where python3-dbf lives (not one on PATH that may
// have been installed beside it).
inline const char* DebianPython = "/usr/bin/python3";

// python3-dbf loaded once for a test process: dbf_python.py serve, which
// answers one request after another over a socket (a run of the script for
// each look would load the interpreter and its modules each time, which
// costs more than most tests). A forked child (other_process.h) starts one
// of its own the first time it asks; one that fails to answer is ended and
// the next request starts another.
class PythonDbfServer {
public:
    static PythonDbfServer& OfThisProcess()
    {
        static PythonDbfServer server;
        if (server.owner_ != ::getpid())
            server.Forget();  // its parent's, inherited by fork
        return server;
    }
    ~PythonDbfServer() { Stop(); }
    PythonDbfServer(const PythonDbfServer&) = delete;
    PythonDbfServer& operator=(const PythonDbfServer&) = delete;

    // What the mode printed, parsed; on failure empty, and error says why.
    QJsonObject Run(const QStringList& request, std::string& error)
    {
        const std::lock_guard<std::mutex> one(mutex_);
        const std::string failed = "python3-dbf failed (is it installed? scripts/setup installs it): ";
        if (fd_ < 0 && !Start(error))
            return {};
        QJsonArray words;
        for (const QString& w : request)
            words.append(w);
        const QByteArray line = QJsonDocument(words).toJson(QJsonDocument::Compact) + "\n";
        QByteArray answer;
        if (!Send(line) || !Receive(answer)) {
            Stop();
            error = failed + "it ended or did not answer within a minute";
            return {};
        }
        QJsonParseError parse{};
        const QJsonObject said = QJsonDocument::fromJson(answer, &parse).object();
        if (parse.error != QJsonParseError::NoError) {
            Stop();
            error = failed + "its answer is no JSON: " + parse.errorString().toStdString();
            return {};
        }
        if (said.contains("error")) {
            error = failed + said["error"].toString().toStdString();
            return {};
        }
        const QJsonDocument doc = QJsonDocument::fromJson(said["out"].toString().toUtf8(), &parse);
        if (parse.error != QJsonParseError::NoError) {
            error = "python3-dbf printed no JSON: " + parse.errorString().toStdString();
            return {};
        }
        return doc.object();
    }

private:
    PythonDbfServer() = default;

    bool Start(std::string& error)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            error = std::string("python3-dbf cannot be started: no socket: ") + std::strerror(errno);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        // Nothing else of the test's: a pipe a test waits on to end, or a
        // lock, must not outlive the test's own copy of it in the server.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        const std::string script = KELRO_SOURCE_DIR "/tests/support/dbf_python.py";
        char* argv[] = {const_cast<char*>(DebianPython), const_cast<char*>(script.c_str()),
                        const_cast<char*>("serve"), nullptr};
        const int spawned = ::posix_spawn(&pid_, DebianPython, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (spawned != 0) {
            ::close(ends[0]);
            pid_ = -1;
            error = std::string("python3-dbf cannot be started: ") + std::strerror(spawned);
            return false;
        }
        fd_ = ends[0];
        owner_ = ::getpid();
        return true;
    }

    bool Send(const QByteArray& line)
    {
        for (qsizetype done = 0; done < line.size();) {
            const ssize_t n = ::send(fd_, line.constData() + done, size_t(line.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // One line; a minute at most (a guard against a test that would hang,
    // as a run of its own was given).
    bool Receive(QByteArray& line)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            if (const qsizetype at = pending_.indexOf('\n'); at >= 0) {
                line = pending_.left(at);
                pending_.remove(0, at + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(std::max<int64_t>(left.count(), 0)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            char buf[65536];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            pending_.append(buf, n);
        }
    }

    void Stop()
    {
        if (owner_ != ::getpid())
            return Forget();
        if (fd_ >= 0)
            ::close(fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        fd_ = -1;
        pid_ = -1;
        pending_.clear();
    }

    // A server of another process (the parent's): this one's copy of its
    // socket closed, and nothing else done to it.
    void Forget()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        pid_ = -1;
        owner_ = ::getpid();
        pending_.clear();
    }

    pid_t owner_ = 0;
    pid_t pid_ = -1;
    int fd_ = -1;
    QByteArray pending_;
    std::mutex mutex_;
};

// Runs dbf_python.py on one table or more; on failure the JSON is empty and
// error says why.
inline QJsonObject RunPythonDbf(const QString& mode, const std::vector<std::string>& paths, std::string& error)
{
    QStringList request{mode};
    for (const std::string& path : paths)
        request << QString::fromStdString(path);
    return PythonDbfServer::OfThisProcess().Run(request, error);
}

inline QJsonObject RunPythonDbf(const QString& mode, const std::string& path, std::string& error)
{
    return RunPythonDbf(mode, std::vector<std::string>{path}, error);
}

// The records not deleted of each table as python3-dbfread reads them (to
// the end mark, whatever the count says), each its values joined by "|";
// error says why where it cannot read them.
inline std::vector<std::vector<std::string>> RowsAsDbfreadReadsThem(const std::vector<std::string>& paths,
                                                                   std::string& error)
{
    std::vector<std::vector<std::string>> out;
    const QJsonArray tables = RunPythonDbf("dbfread", paths, error)["tables"].toArray();
    for (const QJsonValue& t : tables) {
        std::vector<std::string>& rows = out.emplace_back();
        for (const QJsonValue& r : t.toObject()["records"].toArray()) {
            std::string row;
            for (const QJsonValue& v : r.toArray())
                row += (row.empty() ? "" : "|") +
                       (v.isString() ? v.toString().toStdString() : v.isDouble() ? std::to_string(v.toDouble()) : "");
            rows.push_back(row);
        }
    }
    return out;
}

// Every difference between our reading of the table at path and python's
// dump of it (fields, then every record, deleted ones too).
inline std::vector<std::string> CompareWithPython(const std::string& path, const QJsonObject& dump)
{
    std::vector<std::string> out;
    auto file = TDbfFile::Open(path, TDbfShare::Shared);
    const TDbfStructure& s = *file->Structure();
    const QJsonArray fields = dump["fields"].toArray();
    if (size_t(fields.size()) != s.FieldCount())
        out.push_back("field count " + std::to_string(fields.size()) + " vs ours " + std::to_string(s.FieldCount()));
    for (size_t i = 0; i < std::min<size_t>(fields.size(), s.FieldCount()); ++i) {
        const QJsonArray f = fields[int(i)].toArray();
        const TDbfFieldDef& d = s.Field(i);
        if (f[0].toString().toStdString() != d.Name || f[1].toString().toStdString() != std::string(1, char(d.Type)) ||
            f[2].toInt() != d.Width || f[3].toInt() != d.Decimals)
            out.push_back("field " + std::to_string(i + 1) + " " + d.Name + " is defined differently");
    }
    const QJsonArray records = dump["records"].toArray();
    if (size_t(records.size()) != file->RecordCount())
        out.push_back("record count " + std::to_string(records.size()) + " vs ours " +
                      std::to_string(file->RecordCount()));
    for (uint32_t r = 0; r < std::min<uint32_t>(records.size(), file->RecordCount()); ++r) {
        const QJsonObject rec = records[int(r)].toObject();
        const TDbfRecord ours(file->Structure(), file->Record(r));
        const std::string where = "record " + std::to_string(r + 1) + " ";
        if (rec["deleted"].toBool() != ours.Deleted())
            out.push_back(where + "deletion mark differs");
        const QJsonArray values = rec["values"].toArray();
        for (size_t i = 0; i < std::min<size_t>(values.size(), s.FieldCount()); ++i) {
            const QJsonValue v = values[int(i)];
            const TDbfFieldDef& d = s.Field(i);
            bool same = false;
            switch (d.Type) {
            case TDbfFieldType::Character:
                same = v.toString().toStdString() == ours.GetString(i);
                break;
            case TDbfFieldType::Numeric:
                same = v.isNull() ? ours.IsBlank(i) : (!ours.IsBlank(i) || v.toDouble() == 0) &&
                                                          std::abs(v.toDouble() - ours.GetNumber(i)) < 1e-9;
                break;
            case TDbfFieldType::Date: {
                const TStDate date = ours.GetDate(i);
                std::string text;
                if (date != BadDate) {
                    int dd, mm, yy;
                    StDateToDMY(date, dd, mm, yy);
                    char buf[9];
                    std::snprintf(buf, sizeof buf, "%04d%02d%02d", yy, mm, dd);
                    text = buf;
                }
                same = v.isNull() ? date == BadDate : v.toString().toStdString() == text;
                break;
            }
            case TDbfFieldType::Logical:
                same = v.isNull() ? ours.IsBlank(i) : (!ours.IsBlank(i) && v.toBool() == ours.GetBool(i));
                break;
            }
            if (!same)
                out.push_back(where + d.Name + ": python reads " +
                              QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString() +
                              ", we read \"" + ours.GetString(i) + "\"");
        }
    }
    return out;
}

// The differences of CompareWithPython for each of the tables, each line
// led by the table's path; python3-dbf reads them all in one run.
inline std::vector<std::string> DifferencesFromPython(const std::vector<std::string>& paths)
{
    std::string error;
    const QJsonArray dumps = RunPythonDbf("dumps", paths, error)["tables"].toArray();
    if (!error.empty())
        return {error};
    if (size_t(dumps.size()) != paths.size())
        return {"python3-dbf read " + std::to_string(dumps.size()) + " of " + std::to_string(paths.size()) + " tables"};
    std::vector<std::string> out;
    for (size_t i = 0; i < paths.size(); ++i)
        for (const std::string& difference : CompareWithPython(paths[i], dumps[int(i)].toObject()))
            out.push_back(paths[i] + ": " + difference);
    return out;
}

} // namespace kelro::dbftest
