#pragma once
// The tables as an independent dBASE implementation reads them: Debian's
// python3-dbf (installed by scripts/setup) run through dbf_python.py, its
// findings compared field by field with ours.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cmath>
#include <string>
#include <vector>

#include "platform/dbf/dbf_file.h"

namespace kelro::dbftest {

// Debian's interpreter, where python3-dbf lives (not one on PATH that may
// have been installed beside it).
inline const char* DebianPython = "/usr/bin/python3";

// Runs dbf_python.py on one table or more; on failure the JSON is empty and
// error says why.
inline QJsonObject RunPythonDbf(const QString& mode, const std::vector<std::string>& paths, std::string& error)
{
    QStringList arguments{QStringLiteral(KELRO_SOURCE_DIR "/tests/support/dbf_python.py"), mode};
    for (const std::string& path : paths)
        arguments << QString::fromStdString(path);
    QProcess p;
    p.start(DebianPython, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = "python3-dbf failed (is it installed? scripts/setup installs it): " +
                p.readAllStandardError().toStdString();
        return {};
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = "python3-dbf printed no JSON: " + parse.errorString().toStdString();
        return {};
    }
    return doc.object();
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
